#pragma once
// The network device: a TCP connection to a serial-port server, raw or with Telnet and RFC
// 2217 port control. Opened by OpenNetDevice (comm_device.h rules: null with an errno).
//
// Locks, always taken in this order: the receive lock (socket reads, the Telnet parser and
// option state, bytes held for the reader), the send lock (socket writes and the bytes a full
// socket left over, so that no two threads' Telnet sequences mix), the state lock (what the
// server reported; its condition wakes a thread waiting for replies). No code takes a lock while
// holding one that comes later, and no lock is held across a blocking call: poll() on the socket
// runs under the receive lock alone with a slice of at most PumpSliceMs, and the condition wait
// releases the state lock, which is the last. So no cycle of waits can form.
//
// Bounds: bytes the socket has not taken (answers to a peer that floods requests without
// reading) may reach PendingLimit; past it the connection counts as lost (EPROTO). Data that
// comes while the open negotiates is held up to HeldLimit; past it the open fails (ENOBUFS).

#include "serial/platform/comm_device.h"
#include "serial/platform/net/net_com_port.h"
#include "serial/platform/net/net_connect.h"
#include "serial/platform/net/telnet_options.h"
#include "serial/platform/net/telnet_parser.h"
#include "serial/platform/shared_timeouts.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct TNetLimits {
    // Connecting, and the server's answer to the COM-PORT-OPTION offer.
    std::chrono::milliseconds Connect { 5000 };
    // Replies every server sends (rate, data size, parity, stop size, flow control).
    std::chrono::milliseconds Reply { 3000 };
    // Replies a server may leave out (DTR and RTS on a device without modem lines, 1.5 stop
    // bits): the open must not stall on them.
    std::chrono::milliseconds OptionalReply { 250 };
    TNetResolver Resolve = SystemResolve;
    // SO_SNDBUF of the connection; 0 leaves the system's (the tests make it small to meet a
    // full socket).
    int SendBuffer = 0;
    // Readable when the open is abandoned: it ends with ECANCELED (-1: never).
    int CancelFd = -1;
    size_t PendingLimit = 256 * 1024;
    size_t HeldLimit = 1024 * 1024;
};

class TNetDevice : public TCommDevice {
public:
    // Takes ownership of a connected non-blocking socket.
    TNetDevice(int fd, TNetProtocol protocol, TNetLimits limits);
    ~TNetDevice() override;
    TNetDevice(const TNetDevice&) = delete;
    TNetDevice& operator=(const TNetDevice&) = delete;

    // Negotiates the Telnet options and line-state reports (RFC 2217 only). 0, or
    // EPROTONOSUPPORT when the server refuses COM-PORT-OPTION, ETIME when it does not answer
    // within the connect limit, or why the connection failed.
    int Start();

    int Fd() const override { return FFd; }
    int SetupComm(uint32_t inQueue, uint32_t outQueue) override;
    void Purge(uint32_t flags) override;
    int GetCommState(TDCB& dcb) override;
    int SetCommState(const TDCB& dcb) override;
    int SetCommTimeouts(const TCommTimeouts& timeouts) override;
    TCommTimeouts ReadTimeouts() const override { return FTimeouts.Get(); }
    uint32_t ReadTimeoutsChanges() const override { return FTimeouts.Changes(); }
    bool IgnoreNull() const override { return FIgnoreNull.load(std::memory_order_relaxed); }
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* data, size_t size) override;
    int LineEventPeriodMs() const override;
    int SampleLineEvents(uint32_t mask, uint32_t& fired) override;
    int ClearCommError(uint32_t& errors) override;
    int GetCommModemStatus(uint32_t& status) override;
    // Break on or off (SET-CONTROL); EOPNOTSUPP on a raw connection.
    int SetBreak(bool on) override;
    void ThreadsRunning() override { FThreadsRunning.store(true); }
    bool TakeSettingsOutcome(int& error, uint32_t& unconfirmed) override;

private:
    using TClock = std::chrono::steady_clock;

    // Receive lock held: reads the socket once and decodes it in place. Data bytes, 0 at the
    // end of the stream, -errno (-EAGAIN when nothing or only commands came).
    ssize_t Receive(uint8_t* buffer, size_t size);
    void HandleEvents();
    // User-interface thread: waits until `done` holds (tested under the state lock) or
    // `deadline`; reads the socket itself while the reader has not started. False on time-out
    // or a failed connection (`error`).
    bool WaitUntil(const std::function<bool()>& done, TClock::time_point deadline, int& error);
    void PumpOnce(TClock::time_point deadline);
    bool PendingOutput();
    void PingIfHeld();
    int AwaitReplies(const TComPortItems& required, const TComPortItems& optional,
        const std::array<uint64_t, ComPortItemCount>& before);
    // State lock held: the reader takes the outcome of these replies later.
    void ExpectReplies(const TComPortItems& required, const TComPortItems& optional,
        const std::array<uint64_t, ComPortItemCount>& before);
    void FailConnection(int error);

    // Queues a whole Telnet sequence and sends what the socket takes; 0 or errno.
    int Send(const std::vector<uint8_t>& wire);
    // Send lock held: sends what earlier calls left over; 0, EAGAIN while some remains, or
    // errno.
    int Flush();
    ssize_t WriteTelnet(const uint8_t* data, size_t size);

    const int FFd;
    const TNetProtocol FProtocol;
    const TNetLimits FLimits;

    std::mutex FReceiveLock;
    TTelnetParser FParser;
    TTelnetOptions FOptions;
    std::vector<TTelnetEvent> FEvents;
    std::vector<uint8_t> FReplies; // answers the received commands call for
    std::vector<uint8_t> FHeld; // data the user-interface thread read before the reader ran
    size_t FHeldOffset = 0;
    int FReceiveEnd = 0; // 0 while open; -1 after the end of the stream; else errno
    std::atomic<bool> FReaderStarted = false;
    std::atomic<bool> FThreadsRunning = false;
    std::atomic<bool> FBinaryOut = false;

    std::mutex FSendLock;
    std::vector<uint8_t> FPending;
    size_t FPendingOffset = 0;
    std::vector<uint8_t> FWire; // the writer's encoding buffer

    std::mutex FStateLock;
    std::condition_variable FStateChanged;
    TComPortState FState;
    bool FComPortSettled = false;
    bool FComPortAccepted = false;
    int FLost = 0; // why the connection ended, once it has
    // Replies a settings change on the running port waits for; the reader reports the outcome.
    struct TExpected {
        bool Waiting = false;
        bool Required = false;
        uint64_t Before = 0;
        TClock::time_point Deadline {};
    };
    std::array<TExpected, ComPortItemCount> FExpected {};
    bool FOutcomeDue = false;
    TComPortItems FUnconfirmed;
    // Set without the receive lock (by a sender over the bound): the reader ends on it.
    std::atomic<int> FFailed = 0;

    // The thread that opens the port, then the user-interface thread.
    TDCB FLastDcb;
    bool FSentDcb = false;

    TSharedTimeouts FTimeouts;
    std::atomic<bool> FIgnoreNull = false;
};

// Connects to a network port name (net_connect.h) and starts the device. Null with `error`:
// EINVAL for a malformed name, ENXIO for an unknown host, the connect error, or Start's.
std::unique_ptr<TCommDevice> OpenNetDevice(
    const std::string& name, int& error, const TNetLimits& limits = {});
