// vandrel-bench-network: receiving through one ser2net (64 KiB buffers) from a pseudo-terminal.
// Ours: a TComm on rfc2217://127.0.0.1:N, its queue dispatched from poll() on Handle().EventFd()
// as the window does. Two baselines on the same ser2net and the same pty: a poll() + read() loop
// on a plain socket to a raw tcp accepter, and the same loop on the telnet accepter ours uses,
// which only undoes IAC doubling and drops every command unanswered. ser2net's telnet path
// alone is slower than its raw one, so the second shows what a client can reach there. The
// three take turns (interleaved rounds, the order rotating), each run carrying its share of the
// total, every byte checked in order. The last line is the summary:
//   network rx_ratio=<ours/raw loop MB/s over all runs>
//           telnet_ratio=<median per round of ours/telnet loop MB/s> ok=<1|0>
//
// Options: --mib N (bytes per side, 256 MiB by default), --rounds N (8 by default).

#include "bench_pty.h"
#include "byte_stream.h"
#include "fakes/ser2net_server.h"
#include "serial/comm.h"
#include "stall_io.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t SendPiece = 64 * 1024;
constexpr size_t ReadSize = 64 * 1024;
constexpr size_t BufferSize = 65536;
constexpr uint8_t Marker = 'm';

// The far side: the stream into the pty master, on a thread of its own.
class TProducer {
public:
    TProducer(int master, size_t total)
        : FThread([this, master, total] { Run(master, total); })
    {
    }
    ~TProducer()
    {
        FStop = true;
        FThread.join();
    }
    bool Ok() const { return FOk; }

private:
    void Run(int master, size_t total)
    {
        std::vector<uint8_t> piece(SendPiece);
        for (uint64_t pos = 0; pos < total && !FStop; pos += SendPiece) {
            size_t n = std::min<size_t>(SendPiece, total - pos);
            FillStream(pos, piece.data(), n);
            if (!WriteAll(master, piece.data(), n)) {
                FOk = false;
                return;
            }
        }
    }

    std::atomic<bool> FStop = false;
    std::atomic<bool> FOk = true;
    std::thread FThread;
};

// Waits until ser2net has the pty open: a byte sent from the network side reaches the master.
// Until then the master reads EIO (no slave open), so it is polled in short steps.
bool DeviceOpen(int master, const std::function<void()>& sendMarker)
{
    sendMarker();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        uint8_t byte = 0;
        if (read(master, &byte, 1) == 1)
            return byte == Marker;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ser2net frees the device some time after a client leaves; a connection that comes sooner is
// turned away ("Port's device already in use"). So each run connects until one gets through.
template <typename TConnect> bool Connected(const TConnect& connect)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StallMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (connect())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct TRun {
    double Seconds = 0;
    bool Ok = false;
};

bool StartComm(TComm& comm, int master)
{
    try {
        comm.StartComm();
    } catch (const ECommsError&) {
        return false;
    }
    if (DeviceOpen(master, [&] { comm.WriteCommData(&Marker, 1); }))
        return true;
    comm.StopComm();
    // A turned-away connection may have brought ser2net's "in use" text: it is no part of the
    // stream.
    comm.DispatchMessages();
    return false;
}

TRun ReceiveThroughComm(const TBenchPty& pty, const std::string& name, size_t total)
{
    TComm comm;
    comm.SetOutx_XonXoffFlow(false);
    comm.SetInx_XonXoffFlow(false);
    comm.SetCommName(name);
    if (!Connected([&] { return StartComm(comm, pty.Master()); }))
        return {};
    TVerifier verifier;
    comm.OnReceiveData = [&](TComm&, const void* data, uint16_t n) { verifier.Check(data, n); };
    auto start = std::chrono::steady_clock::now();
    TProducer producer(pty.Master(), total);
    while (verifier.Position() < total) {
        if (!WaitFd(comm.Handle().EventFd(), POLLIN))
            break;
        comm.DispatchMessages();
    }
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    comm.StopComm();
    return { wall.count(), verifier.Position() == total && verifier.Ok() && producer.Ok() };
}

// A socket to 127.0.0.1:port whose far end has the pty open, or -1.
int ConnectLoopback(uint16_t port, int master)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to ser2net");
    if (DeviceOpen(master, [&] { (void)!write(fd, &Marker, 1); }))
        return fd;
    close(fd);
    return -1;
}

// What a plain client on the telnet accepter keeps: IAC IAC is a data byte 255; every other
// command (two bytes, three with an option, or a whole subnegotiation) is dropped unanswered.
class TTelnetStrip {
public:
    // Strips in place; returns the count of data bytes left at the front.
    size_t Strip(uint8_t* data, size_t n)
    {
        size_t out = 0;
        for (size_t i = 0; i < n;) {
            switch (FState) {
            case TState::Data: {
                const auto* iac = static_cast<const uint8_t*>(std::memchr(data + i, Iac, n - i));
                const size_t run = (iac != nullptr ? static_cast<size_t>(iac - data) : n) - i;
                std::memmove(data + out, data + i, run);
                out += run;
                i += run;
                if (iac != nullptr) {
                    FState = TState::Command;
                    ++i;
                }
                break;
            }
            case TState::Command: {
                const uint8_t command = data[i++];
                if (command == Iac)
                    data[out++] = Iac;
                FState = command == Sb                   ? TState::Sub
                    : command >= Will && command <= Dont ? TState::Option
                                                         : TState::Data;
                break;
            }
            case TState::Option:
                ++i;
                FState = TState::Data;
                break;
            case TState::Sub: {
                const auto* iac = static_cast<const uint8_t*>(std::memchr(data + i, Iac, n - i));
                i = iac != nullptr ? static_cast<size_t>(iac - data) + 1 : n;
                if (iac != nullptr)
                    FState = TState::SubIac;
                break;
            }
            case TState::SubIac:
                FState = data[i++] == Se ? TState::Data : TState::Sub;
                break;
            }
        }
        return out;
    }

private:
    static constexpr uint8_t Iac = 255, Sb = 250, Se = 240, Will = 251, Dont = 254;
    enum class TState { Data, Command, Option, Sub, SubIac };
    TState FState = TState::Data;
};

// A plain read loop on a socket to `port`; with `telnet`, through TTelnetStrip.
TRun ReceiveThroughSocket(const TBenchPty& pty, uint16_t port, size_t total, bool telnet)
{
    int fd = -1;
    if (!Connected([&] { return (fd = ConnectLoopback(port, pty.Master())) >= 0; }))
        return {};
    TVerifier verifier;
    TTelnetStrip strip;
    std::vector<uint8_t> buffer(ReadSize);
    auto start = std::chrono::steady_clock::now();
    {
        TProducer producer(pty.Master(), total);
        while (verifier.Position() < total && WaitFd(fd, POLLIN)) {
            ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            size_t kept = static_cast<size_t>(n);
            if (telnet)
                kept = strip.Strip(buffer.data(), kept);
            verifier.Check(buffer.data(), kept);
        }
    }
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    close(fd);
    return { wall.count(), verifier.Position() == total && verifier.Ok() };
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

size_t Option(int argc, char** argv, const char* name, size_t fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::strtoull(argv[i + 1], nullptr, 10);
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t total = Option(argc, argv, "--mib", 256) << 20;
    const size_t rounds = std::max<size_t>(1, Option(argc, argv, "--rounds", 8));
    const size_t share = total / rounds;
    if (!TSer2netServer::Installed()) {
        std::printf("ser2net is not installed\nnetwork rx_ratio=0 telnet_ratio=0 ok=0\n");
        return 1;
    }
    TBenchPty pty(O_NONBLOCK);
    TSer2netServer server({ { pty.SlaveName(), true }, { pty.SlaveName(), false } }, BufferSize);
    std::printf("%zu MiB per side in %zu rounds of %zu MiB\n", total >> 20, rounds, share >> 20);
    double ours = 0, raw = 0;
    std::vector<double> rxRatios, telnetRatios;
    bool ok = true;
    for (size_t round = 0; round < rounds; ++round) {
        // 0: ours, 1: the loop on the telnet accepter, 2: the loop on the raw one.
        TRun runs[3];
        for (size_t k = 0; k < 3; ++k) {
            const size_t which = (round + k) % 3;
            runs[which] = which == 0 ? ReceiveThroughComm(pty, server.Name(0), share)
                : which == 1         ? ReceiveThroughSocket(pty, server.Port(0), share, true)
                                     : ReceiveThroughSocket(pty, server.Port(1), share, false);
        }
        double rate[3];
        for (size_t k = 0; k < 3; ++k) {
            ok = ok && runs[k].Ok;
            rate[k] = runs[k].Seconds > 0 ? static_cast<double>(share) / 1e6 / runs[k].Seconds : 0;
        }
        ours += runs[0].Seconds;
        raw += runs[2].Seconds;
        rxRatios.push_back(rate[2] > 0 ? rate[0] / rate[2] : 0);
        telnetRatios.push_back(rate[1] > 0 ? rate[0] / rate[1] : 0);
        std::printf("round %zu: TComm rfc2217 %7.1f MB/s%s  telnet loop %7.1f MB/s%s  socket tcp "
                    "%7.1f MB/s%s\n",
            round + 1, rate[0], runs[0].Ok ? "" : " FAILED", rate[1], runs[1].Ok ? "" : " FAILED",
            rate[2], runs[2].Ok ? "" : " FAILED");
        std::fflush(stdout);
    }
    std::printf("medians per round: ours/raw loop %.3f  ours/telnet loop %.3f\n", Median(rxRatios),
        Median(telnetRatios));
    const double ratio = ours > 0 ? raw / ours : 0;
    std::printf(
        "network rx_ratio=%.3f telnet_ratio=%.3f ok=%d\n", ratio, Median(telnetRatios), ok ? 1 : 0);
    return ok ? 0 : 1;
}
