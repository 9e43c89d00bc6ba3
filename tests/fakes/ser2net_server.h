#pragma once
// A real ser2net for the network tests, run only with a config file of our own: each port is
// an accepter on 127.0.0.1 at a port picked free at start, connected to a pseudo-terminal the
// test holds. Readiness is read from /proc/net/tcp (a probing connection would make ser2net
// open and reconfigure the device). The server is killed by its process id on every way out,
// and by the kernel should the test process die first.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct TSer2netPort {
    std::string Device; // the pseudo-terminal's slave path
    bool Rfc2217 = true; // false: a raw TCP accepter
};

class TSer2netServer {
public:
    // True when the ser2net program is installed; the tests skip without it.
    static bool Installed();

    // Starts ser2net and waits until every accepter listens; throws std::runtime_error (with
    // ser2net's output) when it does not. `bufferSize` > 0 sets both of its buffer sizes.
    explicit TSer2netServer(const std::vector<TSer2netPort>& ports, size_t bufferSize = 0);
    ~TSer2netServer();
    TSer2netServer(const TSer2netServer&) = delete;
    TSer2netServer& operator=(const TSer2netServer&) = delete;

    uint16_t Port(size_t index) const { return FPorts.at(index); }
    // The port name a TComm opens: rfc2217:// or tcp://127.0.0.1:N.
    std::string Name(size_t index) const;
    // Kills the server at once (SIGKILL) and reaps it.
    void Kill();
    std::string Log() const;

private:
    bool Launch(const std::vector<TSer2netPort>& ports, size_t bufferSize);
    void WriteConfig(const std::vector<TSer2netPort>& ports, size_t bufferSize);
    bool AllListening() const;
    void Stop(int signal);

    std::string FDir;
    std::vector<uint16_t> FPorts;
    std::vector<bool> FRfc2217;
    pid_t FPid = -1;
};

// Whether 127.0.0.1:port is in LISTEN state, per /proc/net/tcp.
bool LoopbackListening(uint16_t port);
// A loopback port nobody listens on at the moment of asking.
uint16_t FreeLoopbackPort();
