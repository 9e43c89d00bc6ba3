// Sends a large generated text file with the real window's "Send File" through a pseudo-terminal
// whose other side a thread drains, and measures the longest stall of the window's event loop,
// the peak memory growth above idle, and whether every byte arrived as converted. The baseline,
// in interleaved pairs, is a plain loop on one thread that reads the file, converts it the same
// way and writes it to the same kind of pseudo-terminal.
//
// Usage: vandrel-bench-send-file [MiB, default 1024] [pairs, default 1]

#include "app/dialogs/dialogs.h"
#include "app/ports/port_controller.h"
#include "app/send/file/send_convert.h"
#include "app/window/frm_main.h"
#include "bench_pty.h"
#include "support/form_controls.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// FNV-1a over a stream of pieces.
struct THash {
    uint64_t Value = 0xcbf29ce484222325ull;
    void Add(const char* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Value = (Value ^ uint8_t(data[i])) * 0x100000001b3ull;
    }
};

struct TExpected {
    qint64 Bytes = 0;
    uint64_t Hash = 0;
};

// Lines of 70 printable characters ended by LF alone, so the send adds a CR to each; written a
// piece at a time, with the converted stream's length and hash.
TExpected GenerateFile(const QString& path, qint64 size)
{
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return {};
    TSendConverter converter;
    THash hash;
    TExpected expected;
    QByteArray piece, converted;
    for (qint64 at = 0; at < size;) {
        piece.resize(0);
        while (piece.size() < (1 << 20) && at + piece.size() < size) {
            const qint64 column = (at + piece.size()) % 71;
            piece.append(
                column == 70 ? '\n' : char('!' + ((at + piece.size()) / 71 + column) % 94));
        }
        std::fwrite(piece.constData(), 1, size_t(piece.size()), file);
        at += piece.size();
        converted.resize(0);
        converter.Feed(piece, converted);
        hash.Add(converted.constData(), size_t(converted.size()));
        expected.Bytes += converted.size();
    }
    converted.resize(0);
    converter.Finish(converted);
    hash.Add(converted.constData(), size_t(converted.size()));
    expected.Bytes += converted.size();
    expected.Hash = hash.Value;
    std::fclose(file);
    return expected;
}

// Reads the master side until `expected` bytes came or `stop`; hashes what came.
class TDrain {
public:
    TDrain(int master, qint64 expected)
        : FThread([this, master, expected] { Run(master, expected); })
    {
    }
    ~TDrain()
    {
        FStop = true;
        FThread.join();
    }
    bool Done() const { return FDone.load(); }
    qint64 Got() const { return FGot.load(); }
    uint64_t Hash() const { return FHash.Value; } // once Done()

private:
    void Run(int master, qint64 expected)
    {
        std::vector<char> buffer(1 << 16);
        while (FGot.load() < expected && !FStop) {
            pollfd fd { master, POLLIN, 0 };
            if (poll(&fd, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer.data(), buffer.size());
            if (n > 0) {
                FHash.Add(buffer.data(), size_t(n));
                FGot += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
        }
        FDone = true;
    }

    std::atomic<qint64> FGot = 0;
    std::atomic<bool> FStop = false, FDone = false;
    THash FHash;
    std::thread FThread;
};

struct TRun {
    double MBps = 0;
    double MaxStallMs = 0;
    double MaxBusyMs = 0;
    double RssGrowthMb = 0;
    bool Ok = false;
};

void PrintRun(const char* what, const TRun& run)
{
    std::printf("%-6s %8.1f MB/s, peak RSS +%7.1f MB", what, run.MBps, run.RssGrowthMb);
    std::printf(", max stall %7.1f ms (its own work %6.1f ms)", run.MaxStallMs, run.MaxBusyMs);
    std::printf("%s\n", run.Ok ? "" : " INCOMPLETE");
    std::fflush(stdout);
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct TBeats {
    double MaxStallMs = 0; // the longest gap between two ticks beyond the interval
    double MaxBusyMs = 0; // the most CPU time the window's thread spent within one gap
    double Seconds = 0;
};

// Runs the event loop with a heartbeat until `done` holds or `limitMs` passed. A gap with little
// CPU time of the window's thread in it is the machine's load, not the window's work.
TBeats Heartbeat(const std::function<bool()>& done, qint64 limitMs)
{
    constexpr int BeatMs = 5;
    TBeats beats;
    QElapsedTimer clock, sinceBeat;
    double cpuAtBeat = ThreadCpuMs();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double stall = sinceBeat.nsecsElapsed() / 1e6 - BeatMs;
        const double cpu = ThreadCpuMs();
        if (stall > 50 && getenv("VANDREL_BENCH_STALLS"))
            std::printf("stall %.1f ms (busy %.1f ms) at %.3f s\n", stall, cpu - cpuAtBeat,
                clock.nsecsElapsed() / 1e9);
        beats.MaxStallMs = std::max(beats.MaxStallMs, stall);
        beats.MaxBusyMs = std::max(beats.MaxBusyMs, cpu - cpuAtBeat);
        cpuAtBeat = cpu;
        sinceBeat.restart();
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    clock.start();
    sinceBeat.start();
    beat.start(BeatMs);
    loop.exec();
    beats.Seconds = clock.nsecsElapsed() / 1e9;
    return beats;
}

TRun MeasureWindow(const QString& path, const TExpected& expected)
{
    TSilentDialogs dialogs;
    TFrmMain window(dialogs);
    window.show();
    TBenchPty pty;
    TFormControls ui(window);
    window.Port().SetPortName(QString::fromStdString(pty.SlaveName()));
    window.Port().Switch();
    ui.edSendFile->setText(path);
    QCoreApplication::processEvents();

    ResetPeakRss();
    const long rssBefore = ProcStatusKb("VmRSS");
    TRun run;
    {
        TDrain drain(pty.Master(), expected.Bytes);
        QTimer::singleShot(0, &window, [&] { ui.Button4->click(); });
        const TBeats send = Heartbeat([&] { return drain.Done(); }, 1800000);
        run.RssGrowthMb = (ProcStatusKb("VmHWM") - rssBefore) / 1024.0;
        run.Ok = drain.Done() && drain.Got() == expected.Bytes && drain.Hash() == expected.Hash
            && window.Send().TxCount() == expected.Bytes;
        run.MBps = expected.Bytes / 1e6 / send.Seconds;
        run.MaxStallMs = send.MaxStallMs;
        run.MaxBusyMs = send.MaxBusyMs;
    }
    window.Port().Switch();
    return run;
}

// Reads the file, converts it and writes it to `slave`, all on the calling thread.
void CopyConverted(int file, int slave)
{
    TSendConverter converter;
    std::vector<char> piece(1 << 16);
    QByteArray out;
    auto writeAll = [&] {
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = ::write(slave, out.constData() + done, size_t(out.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR)
                return;
        }
    };
    for (ssize_t n; (n = ::read(file, piece.data(), piece.size())) > 0 && !converter.Cut();) {
        out.resize(0);
        converter.Feed(QByteArrayView(piece.data(), n), out);
        writeAll();
    }
    out.resize(0);
    converter.Finish(out);
    writeAll();
}

// The baseline: the copy runs on a thread of its own while this thread runs the same heartbeat,
// so its stall is what the machine's load alone does to an event loop while the bytes flow.
TRun MeasurePlain(const QString& path, const TExpected& expected)
{
    const TBenchPty pty;
    const int file = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    const int slave = pty.OpenSlave();
    ResetPeakRss();
    const long rssBefore = ProcStatusKb("VmRSS");
    TRun run;
    {
        TDrain drain(pty.Master(), expected.Bytes);
        std::thread copy(CopyConverted, file, slave);
        const TBeats beats = Heartbeat([&] { return drain.Done(); }, 1800000);
        copy.join();
        run.Ok = drain.Got() == expected.Bytes && drain.Hash() == expected.Hash;
        run.MBps = expected.Bytes / 1e6 / beats.Seconds;
        run.MaxStallMs = beats.MaxStallMs;
        run.MaxBusyMs = beats.MaxBusyMs;
        run.RssGrowthMb = (ProcStatusKb("VmHWM") - rssBefore) / 1024.0;
    }
    ::close(file);
    ::close(slave);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const long mib = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 1024;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("send.txt"));
    const TExpected expected = GenerateFile(path, qint64(mib) << 20);
    if (expected.Bytes == 0) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("file %ld MiB, %lld bytes to send\n", mib, static_cast<long long>(expected.Bytes));
    TRun worst;
    worst.Ok = true;
    std::vector<double> ratios;
    double baseline = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const TRun window = MeasureWindow(path, expected);
        PrintRun("window", window);
        const TRun plain = MeasurePlain(path, expected);
        PrintRun("plain", plain);
        worst.MaxStallMs = std::max(worst.MaxStallMs, window.MaxStallMs);
        worst.MaxBusyMs = std::max(worst.MaxBusyMs, window.MaxBusyMs);
        baseline = std::max(baseline, plain.MaxStallMs);
        worst.RssGrowthMb = std::max(worst.RssGrowthMb, window.RssGrowthMb);
        worst.Ok = worst.Ok && window.Ok && plain.Ok;
        if (plain.MBps > 0)
            ratios.push_back(window.MBps / plain.MBps);
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    std::printf("send_file mib=%ld max_stall_ms=%.1f max_busy_ms=%.1f baseline_stall_ms=%.1f "
                "rss_growth_mb=%.1f rate_ratio=%.2f ok=%d\n",
        mib, worst.MaxStallMs, worst.MaxBusyMs, baseline, worst.RssGrowthMb, ratio,
        worst.Ok ? 1 : 0);
    return worst.Ok ? 0 : 1;
}
