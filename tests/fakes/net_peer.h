#pragma once
// The far end of a network port for the tests, on the loopback interface only: a listener at a
// port the kernel picks, and a scripted RFC 2217 server that runs on a thread of its own,
// answers the way the test says, records what it was sent and sends what the test gives it.

#include "serial/platform/net/net_device.h"
#include "serial/platform/net/telnet_parser.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

class TLoopbackListener {
public:
    // Listens on 127.0.0.1 (AF_INET) or ::1 (AF_INET6); throws std::runtime_error when that
    // address is missing.
    explicit TLoopbackListener(int family = AF_INET, int backlog = 4);
    ~TLoopbackListener();
    TLoopbackListener(const TLoopbackListener&) = delete;
    TLoopbackListener& operator=(const TLoopbackListener&) = delete;

    uint16_t Port() const { return FPort; }
    // One accepted connection (blocking descriptor), or -1 when none came within `limit`.
    int Accept(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int FFd = -1;
    uint16_t FPort = 0;
};

// Sends all bytes on a blocking socket; false when it fails.
bool SendAll(int fd, const std::vector<uint8_t>& bytes);
// Reads until `n` bytes came, the peer closed or `limit` ran out.
std::vector<uint8_t> ReceiveBytes(
    int fd, size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));

struct TComPortScript {
    bool AcceptComPort = true;
    // ser2net on a pty leaves these unanswered.
    bool AnswerDtrRts = false;
    bool AnswerRate = true;
    bool AnswerFlow = true; // SET-CONTROL's flow-control values
    // The rate the server says it set; 0 repeats the one asked for.
    uint32_t RateReply = 0;
    // Sent, before the reply, in answer to each SET-BAUDRATE.
    std::vector<uint8_t> DataBeforeRateReply;
    // Read pace: at most this many bytes per millisecond (0: as fast as they come).
    size_t BytesPerMs = 0;
    int ReceiveBufferSize = 0; // SO_RCVBUF of the accepted socket, 0 for the default
};

class TComPortPeer {
public:
    explicit TComPortPeer(TComPortScript script = {});
    // Closes the connection and ends the thread.
    ~TComPortPeer();
    TComPortPeer(const TComPortPeer&) = delete;
    TComPortPeer& operator=(const TComPortPeer&) = delete;

    std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(FListener.Port()); }
    // Sends raw wire bytes (commands or escaped data) to the client.
    void Send(const std::vector<uint8_t>& wire);
    // Closes the connection from this end.
    void Close();

    // Waits until `condition` holds over what was received; false after 10 s.
    bool WaitFor(const std::function<bool(const TComPortPeer&)>& condition);
    // Read under the peer's lock, inside WaitFor's condition or after it.
    const std::vector<uint8_t>& Data() const { return FData; }
    // COM-PORT-OPTION payloads received, in order.
    const std::vector<std::vector<uint8_t>>& Commands() const { return FCommands; }
    size_t CountCommand(uint8_t command) const;

private:
    void Run();
    bool Serve(int fd);
    void Handle(const TTelnetEvent& event, std::vector<uint8_t>& answer);
    void Answer(const std::vector<uint8_t>& payload, std::vector<uint8_t>& answer);

    TComPortScript FScript;
    TLoopbackListener FListener;
    int FFd = -1;
    int FWake[2] = { -1, -1 }; // a pipe that ends the thread's wait
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::mutex FSendLock;
    std::vector<uint8_t> FData;
    std::vector<std::vector<uint8_t>> FCommands;
    TTelnetParser FParser;
    std::thread FThread;
};

// A peer that asks for our signature over and over while it reads at a crawl into a small
// buffer, so that our answers pile up; against Limits() they soon cross the bound.
class TFloodingPeer {
public:
    TFloodingPeer();
    // Closes the connection, then waits for the requests to end.
    ~TFloodingPeer();

    std::string Name() const { return FPeer.Name(); }
    // Our side's: a small send buffer and a low bound on the answers waiting beside it.
    static TNetLimits Limits();
    // Once the connection is up: the requests go on a thread of their own.
    void Flood();

private:
    TComPortPeer FPeer;
    std::thread FFlood;
};
