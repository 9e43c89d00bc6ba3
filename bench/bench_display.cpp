// Drives the real window on the offscreen platform with a port open on a pseudo-terminal that is
// fed as fast as the window reads, and measures text and hex display with "Auto Clear" on and
// off: throughput until the last byte is counted in "Rx:", the longest stall of the event loop
// while data flows, and peak memory per MB received.
//
// Usage: vandrel-bench-display [MiB per case, default 16]
// With VANDREL_BENCH_PANEL=1 the window shows its side panel, lamps live.

#include "app/window/dialogs.h"
#include "app/window/frm_main.h"
#include "support/form_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class TSilentDialogs : public TDialogs {
public:
    void MessageBox(QWidget*, const QString& caption, const QString& text, TMessageIcon,
        const QString&) override
    {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
    QString OpenFileName(QWidget*) override { return {}; }
    QString ExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
};

long ProcStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

void ResetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Printable lines of 70 characters ended by CR LF, or pseudo-random bytes.
QByteArray MakeFeed(bool hex, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < size; ++i) {
        if (hex) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            data[i] = char(state);
        } else {
            const qsizetype column = i % 72;
            data[i] = column == 70 ? '\r'
                : column == 71     ? '\n'
                                   : char('!' + (i / 72 + column) % 94);
        }
    }
    return data;
}

struct TRun {
    double MBps = 0;
    double MaxStallMs = 0;
    double RssMbPerMb = 0;
    bool Ok = false;
};

int OpenMaster(QString& slave)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    char name[128] = {};
    ptsname_r(master, name, sizeof name);
    slave = QString::fromLocal8Bit(name);
    termios raw {};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    return master;
}

void Feed(int master, const QByteArray& data, std::atomic<bool>& stop)
{
    qsizetype done = 0;
    while (done < data.size() && !stop) {
        const ssize_t n = ::write(master, data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "feeding the pseudo-terminal failed after %lld bytes: %s\n",
                static_cast<long long>(done), std::strerror(errno));
            return;
        }
    }
}

TRun Measure(bool hex, bool autoClear, qsizetype bytes)
{
    TSilentDialogs dialogs;
    TFrmMain window(dialogs);
    // VANDREL_BENCH_PANEL=1: the side panel shown, its lamps read while data flows.
    if (const char* panel = std::getenv("VANDREL_BENCH_PANEL"); panel && *panel == '1')
        window.SetPanelShown(true);
    window.show();
    QString slave;
    const int master = OpenMaster(slave);
    if (master < 0)
        return {};
    TFormControls ui(window);
    ui.ComboBox1->addItem(slave);
    ui.ComboBox1->setCurrentIndex(ui.ComboBox1->count() - 1);
    window.ComboBox1Change();
    // Random bytes hold XON and XOFF, which the line discipline would take for itself.
    window.SetFlowControl(TFlowControl::None);
    ui.cbRecHex->setChecked(hex);
    ui.cbAutoClean->setChecked(autoClear);
    window.btnSwitchClick();
    QCoreApplication::processEvents();

    const QByteArray data = MakeFeed(hex, bytes);
    ResetPeakRss();
    const long rssBefore = ProcStatusKb("VmRSS");
    std::atomic<bool> stop = false;
    QElapsedTimer clock, sinceBeat;
    clock.start();
    std::thread feeder(Feed, master, std::cref(data), std::ref(stop));

    // A heartbeat: the longest gap between two of its ticks beyond its interval is a stall.
    constexpr int BeatMs = 5;
    double maxStall = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        maxStall = std::max(maxStall, sinceBeat.nsecsElapsed() / 1e6 - BeatMs);
        sinceBeat.restart();
        if (window.RXNum() >= bytes || clock.elapsed() > 600000)
            loop.quit();
    });
    sinceBeat.start();
    beat.start(BeatMs);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const long rssPeak = ProcStatusKb("VmHWM");

    stop = true;
    window.btnSwitchClick();
    ::close(master);
    feeder.join();
    TRun run;
    // Everything counted, and without auto clear everything in the pane as well.
    const qsizetype shownLength = hex ? 3 * bytes : bytes / 72 * 71 + bytes % 72;
    run.Ok = window.RXNum() == bytes && (autoClear || ui.Memo1->TextLength() == shownLength);
    run.MBps = bytes / 1e6 / seconds;
    run.MaxStallMs = maxStall;
    run.RssMbPerMb = (rssPeak - rssBefore) / 1024.0 / (bytes / 1e6);
    std::printf(
        "%-5s %-8s %8.1f MB in %6.2f s = %7.2f MB/s, max stall %6.1f ms, peak RSS +%7.1f MB "
        "(%.2f MB per MB)%s\n",
        hex ? "hex" : "text", autoClear ? "clear" : "noclear", bytes / 1e6, seconds, run.MBps,
        run.MaxStallMs, (rssPeak - rssBefore) / 1024.0, run.RssMbPerMb,
        run.Ok ? "" : " INCOMPLETE");
    std::fflush(stdout);
    return run;
}

// Each case runs in a process of its own, so memory one case freed cannot hide another's growth.
TRun RunCase(const char* self, int which, long mib)
{
    const QString command
        = QStringLiteral("%1 %2 --case %3").arg(QString::fromLocal8Bit(self)).arg(mib).arg(which);
    FILE* child = popen(command.toLocal8Bit().constData(), "r");
    TRun run;
    char line[512];
    while (child && std::fgets(line, sizeof line, child)) {
        int ok = 0;
        if (std::sscanf(
                line, "result %lf %lf %lf %d", &run.MBps, &run.MaxStallMs, &run.RssMbPerMb, &ok)
            == 4)
            run.Ok = ok != 0;
        else
            std::fputs(line, stdout);
    }
    if (child && pclose(child) != 0)
        run.Ok = false;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 16;
    if (argc > 3 && std::strcmp(argv[2], "--case") == 0) {
        const int which = std::atoi(argv[3]);
        QApplication app(argc, argv);
        const TRun run = Measure(which & 1, (which & 2) == 0, qsizetype(mib) << 20);
        std::printf(
            "result %f %f %f %d\n", run.MBps, run.MaxStallMs, run.RssMbPerMb, run.Ok ? 1 : 0);
        return 0;
    }
    const TRun textClear = RunCase(argv[0], 0, mib);
    const TRun hexClear = RunCase(argv[0], 1, mib);
    const TRun textNoClear = RunCase(argv[0], 2, mib);
    const TRun hexNoClear = RunCase(argv[0], 3, mib);
    const double stall = std::max({ textClear.MaxStallMs, hexClear.MaxStallMs,
        textNoClear.MaxStallMs, hexNoClear.MaxStallMs });
    const bool ok = textClear.Ok && hexClear.Ok && textNoClear.Ok && hexNoClear.Ok;
    if (!ok)
        std::printf("some case did not receive and show every byte\n");
    std::printf("display text_clear=%.2f hex_clear=%.2f text_noclear=%.2f hex_noclear=%.2f "
                "max_stall_ms=%.1f noclear_rss_mb_per_mb=%.2f\n",
        textClear.MBps, hexClear.MBps, textNoClear.MBps, hexNoClear.MBps, stall,
        hexNoClear.RssMbPerMb);
    return ok ? 0 : 1;
}
