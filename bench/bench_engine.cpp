// vandrel-bench-engine: the port engine against plain system-call loops on the same kind of
// pseudo-terminal, in one process. Receiving: a TComm whose queue is dispatched from poll() on
// Handle().EventFd(), as the window does, against a poll() + read() loop of 2048-byte reads.
// Sending: 65535-byte blocks through WriteCommData against a write() loop. Every byte is checked
// in order. The last line is the summary:
//   engine rx_ratio=<ours/baseline MB/s> tx_ratio=<...> rx_cpu_ratio=<ours/baseline CPU s per MB>
//   ok=<1|0>
//
// Each round runs ours and the plain loop side by side, for receiving and then for sending,
// ours first in even rounds and second in odd ones: --rounds pairs of each (25 by default).
// Each figure is the median of the per-pair ratios: load on the shared machine that comes and
// goes tends to hit both runs of a pair alike, and a pair it hit unevenly is an outlier the
// median sets aside. Many short pairs keep both runs of a pair close in time. Even so, the
// plain loop against itself gave medians of 0.94 to 1.06 on a busy 2-core machine: that is
// the resolution of these figures there.
//
// Options: --mib N (bytes per run, 16 MiB by default), --rounds N, --only TEXT (run only the
// cases whose name contains TEXT, for profiling; no summary).

#include "bench_pty.h"
#include "byte_stream.h"
#include "serial/comm.h"
#include "stall_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t BlockSize = 65535;
constexpr size_t ReadSize = 2048;
constexpr size_t SendPiece = 64 * 1024;

// ---- Clocks ----

double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TResult {
    double Wall = 0; // s
    double Cpu = 0; // s, whole process
    bool Ok = false;
    double MBps(size_t bytes) const { return static_cast<double>(bytes) / 1e6 / Wall; }
    double CpuPerMB(size_t bytes) const { return Cpu / (static_cast<double>(bytes) / 1e6); }
};

class TStopwatch {
public:
    TStopwatch()
        : FWall(std::chrono::steady_clock::now())
        , FCpu(ProcessCpuSeconds())
    {
    }
    TResult Stop(bool ok) const
    {
        std::chrono::duration<double> wall = std::chrono::steady_clock::now() - FWall;
        return { wall.count(), ProcessCpuSeconds() - FCpu, ok };
    }

private:
    std::chrono::steady_clock::time_point FWall;
    double FCpu;
};

// The far side of a receiving run: the stream into the pty master.
void SendStream(int master, size_t total, std::atomic<bool>& ok)
{
    std::vector<uint8_t> piece(SendPiece);
    for (uint64_t pos = 0; pos < total && ok; pos += SendPiece) {
        size_t n = std::min<size_t>(SendPiece, total - pos);
        FillStream(pos, piece.data(), n);
        if (!WriteAll(master, piece.data(), n))
            ok = false;
    }
}

// The far side of a sending run: drains the pty master, checking the stream, and reports each
// MiB through `Progress` (an eventfd) so the sending side can pace itself.
struct TDrain {
    std::atomic<uint64_t> Received = 0;
    std::atomic<bool> Ok = true;
    int Progress = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~TDrain() { close(Progress); }

    void Run(int master, size_t total)
    {
        TVerifier verifier;
        std::vector<uint8_t> buffer(SendPiece);
        while (verifier.Position() < total && Ok) {
            ssize_t n = read(master, buffer.data(), buffer.size());
            if (n > 0) {
                uint64_t before = verifier.Position();
                verifier.Check(buffer.data(), static_cast<size_t>(n));
                Received = verifier.Position();
                uint64_t one = 1;
                if ((before >> 20) != (verifier.Position() >> 20))
                    (void)!write(Progress, &one, sizeof one);
            } else if ((n < 0 && errno != EAGAIN && errno != EINTR) || n == 0
                || !WaitFd(master, POLLIN)) {
                Ok = false;
            }
        }
        Ok = Ok && verifier.Ok();
    }
};

// ---- The four runs ----

void BinaryLine(TComm& comm, const std::string& name)
{
    comm.SetCommName(name);
    // XON/XOFF would take 0x11 and 0x13 out of a binary stream.
    comm.SetOutx_XonXoffFlow(false);
    comm.SetInx_XonXoffFlow(false);
}

TResult ReceiveBaseline(size_t total)
{
    TBenchPty pty(O_NONBLOCK);
    int slave = pty.OpenSlave(O_NONBLOCK);
    TVerifier verifier;
    std::atomic<bool> ok = true;
    std::vector<uint8_t> buffer(ReadSize);
    TStopwatch watch;
    std::thread sender(SendStream, pty.Master(), total, std::ref(ok));
    while (verifier.Position() < total && ok) {
        if (!WaitFd(slave, POLLIN)) {
            ok = false;
            break;
        }
        ssize_t n = read(slave, buffer.data(), ReadSize);
        if (n > 0)
            verifier.Check(buffer.data(), static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            ok = false;
    }
    TResult result = watch.Stop(ok && verifier.Ok());
    sender.join();
    close(slave);
    return result;
}

TResult ReceiveEngine(size_t total)
{
    TBenchPty pty(O_NONBLOCK);
    TComm comm;
    BinaryLine(comm, pty.SlaveName());
    TVerifier verifier;
    bool hangup = false;
    comm.OnReceiveData = [&](TComm&, const void* buffer, uint16_t n) { verifier.Check(buffer, n); };
    comm.OnRequestHangup = [&](TComm&) { hangup = true; };
    comm.StartComm();
    std::atomic<bool> ok = true;
    TStopwatch watch;
    std::thread sender(SendStream, pty.Master(), total, std::ref(ok));
    while (verifier.Position() < total && ok && !hangup) {
        if (!WaitFd(comm.Handle().EventFd(), POLLIN))
            ok = false;
        comm.DispatchMessages();
    }
    TResult result = watch.Stop(ok && !hangup && verifier.Ok());
    ok = false; // a failed run must not leave the sender waiting
    sender.join();
    comm.StopComm();
    return result;
}

TResult SendBaseline(size_t total)
{
    TBenchPty pty(O_NONBLOCK);
    int slave = pty.OpenSlave(O_NONBLOCK);
    TDrain drain;
    std::vector<uint8_t> block(BlockSize);
    TStopwatch watch;
    std::thread reader(&TDrain::Run, &drain, pty.Master(), total);
    for (uint64_t pos = 0; pos < total && drain.Ok; pos += BlockSize) {
        size_t n = std::min<size_t>(BlockSize, total - pos);
        FillStream(pos, block.data(), n);
        if (!WriteAll(slave, block.data(), n))
            drain.Ok = false;
    }
    reader.join();
    TResult result = watch.Stop(drain.Ok && drain.Received == total);
    close(slave);
    return result;
}

// Waits until the far side has `until` bytes, dispatching the component's messages (its
// empty notices) meanwhile, as the window would.
bool WaitForDrain(TComm& comm, TDrain& drain, uint64_t until)
{
    while (drain.Received < until && drain.Ok) {
        pollfd fds[2] = { { drain.Progress, POLLIN, 0 }, { comm.Handle().EventFd(), POLLIN, 0 } };
        if (poll(fds, 2, StallMs) <= 0)
            return false;
        uint64_t count;
        (void)!read(drain.Progress, &count, sizeof count);
        comm.DispatchMessages();
    }
    return drain.Ok;
}

// Hands blocks over until `Window` bytes are on their way, then waits for half of them.
bool HandOver(TComm& comm, TDrain& drain, size_t total, bool& hangup)
{
    constexpr uint64_t Window = 8u << 20;
    std::vector<uint8_t> block(BlockSize);
    for (uint64_t pos = 0; pos < total && !hangup;) {
        if (pos - drain.Received >= Window && !WaitForDrain(comm, drain, pos - Window / 2))
            return false;
        size_t n = std::min<size_t>(BlockSize, total - pos);
        FillStream(pos, block.data(), n);
        if (!comm.WriteCommData(block.data(), static_cast<uint16_t>(n)))
            return false;
        pos += n;
    }
    return !hangup;
}

TResult SendEngine(size_t total)
{
    TBenchPty pty(O_NONBLOCK);
    TComm comm;
    BinaryLine(comm, pty.SlaveName());
    bool hangup = false;
    comm.OnRequestHangup = [&](TComm&) { hangup = true; };
    comm.StartComm();
    TDrain drain;
    TStopwatch watch;
    std::thread reader(&TDrain::Run, &drain, pty.Master(), total);
    if (!HandOver(comm, drain, total, hangup))
        drain.Ok = false;
    reader.join();
    TResult result = watch.Stop(drain.Ok && drain.Received == total && !hangup);
    comm.StopComm();
    comm.DispatchMessages();
    return result;
}

// ---- Reporting ----

// One comparison: our run and the plain one right beside it, so that a moment of load on the
// shared machine hits both sides of the pair.
struct TPair {
    const char* Name;
    TResult (*Ours)(size_t);
    TResult (*Plain)(size_t);
    std::vector<double> Ratios; // ours / plain, MB/s
    std::vector<double> CpuRatios; // ours / plain, CPU s per MB
    bool Ok = true;
};

void Report(const char* name, const TResult& r, size_t total)
{
    std::printf("%-14s %8.1f MB/s  wall %6.3f s  cpu %6.3f s  %7.4f cpu s/MB  %s\n", name,
        r.MBps(total), r.Wall, r.Cpu, r.CpuPerMB(total), r.Ok ? "ok" : "FAILED");
    std::fflush(stdout);
}

// `plainFirst` swaps the order within the pair: alternated from round to round, it cancels
// what the first run of a pair gains or loses by its place (a plain-against-plain run of this
// benchmark showed the first run some 4 % slower).
void RunPair(TPair& pair, size_t total, bool plainFirst)
{
    const std::string name = pair.Name;
    TResult ours, plain;
    auto runOurs = [&] {
        ours = pair.Ours(total);
        Report((name + " engine").c_str(), ours, total);
    };
    auto runPlain = [&] {
        plain = pair.Plain(total);
        Report((name + " baseline").c_str(), plain, total);
    };
    if (plainFirst) {
        runPlain();
        runOurs();
    } else {
        runOurs();
        runPlain();
    }
    pair.Ratios.push_back(ours.MBps(total) / plain.MBps(total));
    pair.CpuRatios.push_back(ours.CpuPerMB(total) / plain.CpuPerMB(total));
    pair.Ok = pair.Ok && ours.Ok && plain.Ok;
    std::printf("%-14s ratio %.3f  cpu ratio %.3f\n", (name + " pair").c_str(), pair.Ratios.back(),
        pair.CpuRatios.back());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Summarize(const TPair& pair)
{
    auto [low, high] = std::minmax_element(pair.Ratios.begin(), pair.Ratios.end());
    auto [cpuLow, cpuHigh] = std::minmax_element(pair.CpuRatios.begin(), pair.CpuRatios.end());
    std::printf("%s: median ratio %.3f (%.3f..%.3f), median cpu ratio %.3f (%.3f..%.3f), %zu "
                "pairs\n",
        pair.Name, Median(pair.Ratios), *low, *high, Median(pair.CpuRatios), *cpuLow, *cpuHigh,
        pair.Ratios.size());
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
    const size_t total = Option(argc, argv, "--mib", 16) << 20;
    const size_t rounds = std::max<size_t>(1, Option(argc, argv, "--rounds", 25));
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    if (only) {
        const std::pair<const char*, TResult (*)(size_t)> cases[]
            = { { "rx engine", ReceiveEngine }, { "rx baseline", ReceiveBaseline },
                  { "tx engine", SendEngine }, { "tx baseline", SendBaseline } };
        for (size_t round = 0; round < rounds; ++round) {
            for (auto [name, run] : cases) {
                if (std::strstr(name, only))
                    Report(name, run(total), total);
            }
        }
        return 0;
    }
    TPair pairs[] = { { "rx", ReceiveEngine, ReceiveBaseline, {}, {} },
        { "tx", SendEngine, SendBaseline, {}, {} } };
    std::printf("%zu MiB per run, %zu rounds of interleaved pairs\n", total >> 20, rounds);
    for (size_t round = 0; round < rounds; ++round) {
        for (TPair& pair : pairs)
            RunPair(pair, total, round % 2 == 1);
    }
    for (const TPair& pair : pairs)
        Summarize(pair);
    const bool ok = pairs[0].Ok && pairs[1].Ok;
    std::printf("engine rx_ratio=%.3f tx_ratio=%.3f rx_cpu_ratio=%.3f ok=%d\n",
        Median(pairs[0].Ratios), Median(pairs[1].Ratios), Median(pairs[0].CpuRatios), ok ? 1 : 0);
    return ok ? 0 : 1;
}
