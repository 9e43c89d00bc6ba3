// Drives the real window on the offscreen platform with a port open on a pseudo-terminal that is
// fed as fast as the window reads, and measures text lines, and random bytes in hex and in text
// display, with "Auto Clear" on and off: throughput until the last byte is counted in "Rx:", the
// longest stall of the event loop while data flows, peak memory per MB received, and the peak
// memory growth while the hex pane without auto clear is saved. Each case runs Rounds times, the
// rounds interleaved (every case once, then every case again), and each figure is the median of
// its case's runs (the stall: the longest of all), so a moment of load on a shared machine does
// not decide a figure. Then the same text and hex cases with the continuous log on (its file
// checked byte for byte) and with timestamps on, each run in pairs interleaved with its plain
// case, so both meet the same machine; and terminal mode on a shell-like coloured stream with
// CR-rewritten progress lines (ansi_text_clear), paired with text_clear; plain text with five
// highlight rules on (rules_text_clear), paired with text_clear; hex beside text in rows of 16
// with offsets (hexascii_clear), paired with hex_clear; and the shell-like stream in terminal
// mode without auto clear (ansi_text_noclear), for its memory per MB received, paired with
// text_noclear.
//
// Usage: vandrel-bench-display [MiB per case, default 16]
// With VANDREL_BENCH_PANEL=1 the window shows its side panel, lamps live.

#include "ansi_stream.h"
#include "app/dialogs/dialogs.h"
#include "app/highlight/highlight_controller.h"
#include "app/log/log_controller.h"
#include "app/ports/port_controller.h"
#include "app/receive/receive_controller.h"
#include "app/receive/receive_decoder.h"
#include "app/window/frm_main.h"
#include "bench_pty.h"
#include "support/form_controls.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct TRun {
    double MBps = 0;
    double MaxStallMs = 0;
    double RssMbPerMb = 0;
    double SaveMbPerMb = 0;
    bool Ok = false;
    bool LogOk = true; // the log file equals the bytes sent (cases without a log: true)
};

// What a case feeds and how the pane shows it.
struct TCase {
    const char* Name;
    bool Random;
    bool Hex;
    bool AutoClear;
    bool Log = false;
    bool Stamps = false;
    bool Terminal = false; // a shell-like coloured stream in terminal mode
    int HexRows = 0; // hex beside text, in rows of so many bytes
    bool Rules = false; // five highlight rules on
};

constexpr TCase Cases[] = {
    { "text_clear", false, false, true },
    { "hex_clear", true, true, true },
    { "text_noclear", false, false, false },
    { "hex_noclear", true, true, false },
    { "binary_text", true, false, true },
    { "binary_noclear", true, false, false },
};
constexpr int Rounds = 5;
constexpr int HexNoClear = 3;
constexpr int TextClear = 0;
constexpr int HexClear = 1;

// Measured against the plain case of the same display, in interleaved pairs.
constexpr TCase SessionCases[] = {
    { "log_text_clear", false, false, true, true, false },
    { "log_hex_clear", true, true, true, true, false },
    { "ts_text_clear", false, false, true, false, true },
    { "ts_hex_clear", true, true, true, false, true },
    { "ansi_text_clear", false, false, true, false, false, true },
    { "rules_text_clear", false, false, true, false, false, false, 0, true },
    { "hexascii_clear", true, true, true, false, false, false, 16 },
    { "ansi_text_noclear", false, false, false, false, false, true },
};
constexpr int TextNoClear = 2;
constexpr int SessionBase[]
    = { TextClear, HexClear, TextClear, HexClear, TextClear, TextClear, HexClear, TextNoClear };
constexpr int AnsiNoClear = 7;
constexpr int Pairs = 3;

const TCase& CaseAt(int which)
{
    const int plain = int(std::size(Cases));
    return which < plain ? Cases[which] : SessionCases[which - plain];
}

// Length of the pane's text once every byte of `data` is shown in display `c`.
qsizetype ShownLength(const TCase& c, const QByteArray& data)
{
    if (c.Hex)
        return 3 * data.size();
    TReceiveTextDecoder decoder;
    return decoder.Decode(data).size() + decoder.Flush().size();
}

// Peak memory growth in MB while the window saves its pane, in a folder removed afterwards.
double SavePeakMb(TFrmMain& window, TFormControls& ui)
{
    QTemporaryDir folder;
    ui.edPath->setText(folder.path() + QLatin1Char('/'));
    ResetPeakRss();
    const long rssBefore = ProcStatusKb("VmRSS");
    window.Button8Click();
    return (ProcStatusKb("VmHWM") - rssBefore) / 1024.0;
}

// Waits for the window to close the log once the port's last blocks are in, then compares.
bool LoggedExactly(const QString& path, const QByteArray& sent)
{
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(path).size() < sent.size() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QFile file(path);
    const bool same = file.open(QIODevice::ReadOnly) && file.readAll() == sent;
    if (!same)
        std::fprintf(stderr, "the log %s differs from the %lld bytes sent\n", qPrintable(path),
            static_cast<long long>(sent.size()));
    return same;
}

// Rules of the kinds people write: words, numbers, a bracketed prefix.
std::vector<THighlightRule> BenchRules()
{
    std::vector<THighlightRule> rules;
    for (const char* pattern :
        { "ERROR|FAIL", "\\bWARN\\w*", "\\d+\\.\\d+", "id=\\w+", "^\\[[^]]*\\]" })
        rules.push_back({ true, THighlightRule::TKind::Regex, QString::fromLatin1(pattern),
            QColor(0xC0, 0, 0), QColor(0xFF, 0xE0, 0x60) });
    return rules;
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

TRun Measure(const TCase& c, qsizetype bytes)
{
    TSilentDialogs dialogs;
    TFrmMain window(dialogs);
    // VANDREL_BENCH_PANEL=1: the side panel shown, its lamps read while data flows.
    if (const char* panel = std::getenv("VANDREL_BENCH_PANEL"); panel && *panel == '1')
        window.SetPanelShown(true);
    window.show();
    TBenchPty pty;
    TFormControls ui(window);
    window.Port().SetPortName(QString::fromStdString(pty.SlaveName()));
    // Random bytes hold XON and XOFF, which the line discipline would take for itself.
    window.Line().SetFlowControl(TFlowControl::None);
    ui.cbRecHex->setChecked(c.Hex);
    ui.cbAutoClean->setChecked(c.AutoClear);
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("bench.log"));
    if (c.Log) {
        window.Log().SetLogPath(logPath);
        window.Log().SetLogging(true);
    }
    window.Receive().SetTimestamps(c.Stamps);
    window.Receive().SetTerminal(c.Terminal);
    window.Receive().SetHexRows({ c.HexRows, c.HexRows != 0 });
    if (c.Rules)
        window.Highlights().SetRules(BenchRules());
    window.Port().Switch();
    QCoreApplication::processEvents();

    const QByteArray data = c.Terminal ? AnsiFeed(bytes) : MakeFeed(c.Random, bytes);
    // Not decoded for terminal mode: the freed decoding would leave room in the heap that the
    // pane then takes without the process growing, hiding its memory.
    const qsizetype shownLength = c.Terminal ? 0 : ShownLength(c, data);
    ResetPeakRss();
    const long rssBefore = ProcStatusKb("VmRSS");
    std::atomic<bool> stop = false;
    QElapsedTimer clock, sinceBeat;
    clock.start();
    std::thread feeder(Feed, pty.Master(), std::cref(data), std::ref(stop));

    // A heartbeat: the longest gap between two of its ticks beyond its interval is a stall.
    constexpr int BeatMs = 5;
    double maxStall = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        maxStall = std::max(maxStall, sinceBeat.nsecsElapsed() / 1e6 - BeatMs);
        sinceBeat.restart();
        if (window.Receive().RXNum() >= bytes || clock.elapsed() > 600000)
            loop.quit();
    });
    sinceBeat.start();
    beat.start(BeatMs);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const long rssPeak = ProcStatusKb("VmHWM");

    stop = true;
    window.Port().Switch();
    pty.CloseMaster();
    feeder.join();
    QCoreApplication::processEvents();
    TRun run;
    // Everything counted, and without auto clear everything in the pane as well (terminal mode
    // rewrites lines, so its length is not the decoded one).
    run.Ok = window.Receive().RXNum() == bytes
        && (c.AutoClear || c.Terminal || ui.Memo1->TextLength() == shownLength);
    if (c.Log)
        run.LogOk = LoggedExactly(logPath, data);
    run.MBps = bytes / 1e6 / seconds;
    run.MaxStallMs = maxStall;
    run.RssMbPerMb = (rssPeak - rssBefore) / 1024.0 / (bytes / 1e6);
    const double saveMb = c.AutoClear ? 0 : SavePeakMb(window, ui);
    run.SaveMbPerMb = saveMb / (bytes / 1e6);
    std::printf("%-14s %8.1f MB in %6.2f s = %7.2f MB/s, max stall %6.1f ms, peak RSS +%7.1f MB "
                "(%.2f MB per MB), save peak +%.1f MB%s\n",
        c.Name, bytes / 1e6, seconds, run.MBps, run.MaxStallMs, (rssPeak - rssBefore) / 1024.0,
        run.RssMbPerMb, saveMb, run.Ok ? "" : " INCOMPLETE");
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
        int logOk = 0;
        if (std::sscanf(line, "result %lf %lf %lf %lf %d %d", &run.MBps, &run.MaxStallMs,
                &run.RssMbPerMb, &run.SaveMbPerMb, &ok, &logOk)
            == 6) {
            run.Ok = ok != 0;
            run.LogOk = logOk != 0;
        } else {
            std::fputs(line, stdout);
        }
    }
    if (child && pclose(child) != 0)
        run.Ok = false;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median run of a case's rounds, with the longest stall of any and Ok only if all were.
TRun Summary(const std::vector<TRun>& runs)
{
    std::vector<double> mbps, rss, save;
    TRun summary;
    summary.Ok = !runs.empty();
    for (const TRun& run : runs) {
        mbps.push_back(run.MBps);
        rss.push_back(run.RssMbPerMb);
        save.push_back(run.SaveMbPerMb);
        summary.MaxStallMs = std::max(summary.MaxStallMs, run.MaxStallMs);
        summary.Ok = summary.Ok && run.Ok;
    }
    summary.MBps = Median(mbps);
    summary.RssMbPerMb = Median(rss);
    summary.SaveMbPerMb = Median(save);
    return summary;
}

struct TSessionFigures {
    double MBps[std::size(SessionCases)] = {};
    double RssMbPerMb[std::size(SessionCases)] = {};
    bool Ok = true;
    bool LogOk = true;
};

// Each session case in Pairs pairs with its plain case, the pairs of all cases interleaved; the
// figure is the median, and each pair's ratio to its plain run is printed beside it.
TSessionFigures RunSessionCases(const char* self, long mib)
{
    TSessionFigures figures;
    std::vector<double> variant[std::size(SessionCases)], ratio[std::size(SessionCases)],
        rss[std::size(SessionCases)];
    for (int pair = 0; pair < Pairs; ++pair)
        for (std::size_t i = 0; i < std::size(SessionCases); ++i) {
            const TRun plain = RunCase(self, SessionBase[i], mib);
            const TRun run = RunCase(self, int(std::size(Cases) + i), mib);
            figures.Ok = figures.Ok && plain.Ok && run.Ok;
            figures.LogOk = figures.LogOk && run.LogOk;
            variant[i].push_back(run.MBps);
            rss[i].push_back(run.RssMbPerMb);
            ratio[i].push_back(plain.MBps > 0 ? run.MBps / plain.MBps : 0);
        }
    for (std::size_t i = 0; i < std::size(SessionCases); ++i) {
        figures.MBps[i] = Median(variant[i]);
        figures.RssMbPerMb[i] = Median(rss[i]);
        std::printf("%-14s median %7.2f MB/s, %.2f of %s in the same pairs, peak RSS %.2f MB per "
                    "MB\n",
            SessionCases[i].Name, figures.MBps[i], Median(ratio[i]), Cases[SessionBase[i]].Name,
            figures.RssMbPerMb[i]);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 16;
    if (argc > 3 && std::strcmp(argv[2], "--case") == 0) {
        const int which = std::atoi(argv[3]);
        if (which < 0 || which >= int(std::size(Cases) + std::size(SessionCases)))
            return 2;
        QApplication app(argc, argv);
        const TRun run = Measure(CaseAt(which), qsizetype(mib) << 20);
        std::printf("result %f %f %f %f %d %d\n", run.MBps, run.MaxStallMs, run.RssMbPerMb,
            run.SaveMbPerMb, run.Ok ? 1 : 0, run.LogOk ? 1 : 0);
        return 0;
    }
    std::vector<TRun> rounds[std::size(Cases)];
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t i = 0; i < std::size(Cases); ++i)
            rounds[i].push_back(RunCase(argv[0], int(i), mib));
    TRun runs[std::size(Cases)];
    double stall = 0;
    bool ok = true;
    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        runs[i] = Summary(rounds[i]);
        stall = std::max(stall, runs[i].MaxStallMs);
        ok = ok && runs[i].Ok;
        const auto [least, most] = std::minmax_element(rounds[i].begin(), rounds[i].end(),
            [](const TRun& a, const TRun& b) { return a.MBps < b.MBps; });
        std::printf("%-14s median %7.2f MB/s over %d runs (%.2f to %.2f)\n", Cases[i].Name,
            runs[i].MBps, Rounds, least->MBps, most->MBps);
    }
    const TSessionFigures session = RunSessionCases(argv[0], mib);
    ok = ok && session.Ok;
    if (!ok)
        std::printf("some case did not receive and show every byte\n");
    std::printf("display");
    for (std::size_t i = 0; i < std::size(Cases); ++i)
        std::printf(" %s=%.2f", Cases[i].Name, runs[i].MBps);
    // noclear_rss_mb_per_mb has always been the hex case's figure; the name is kept for scripts.
    std::printf(" max_stall_ms=%.1f noclear_rss_mb_per_mb=%.2f hex_noclear_rss_mb_per_mb=%.2f "
                "save_peak_mb_per_mb=%.2f",
        stall, runs[HexNoClear].RssMbPerMb, runs[HexNoClear].RssMbPerMb,
        runs[HexNoClear].SaveMbPerMb);
    std::printf(" log_ok=%d", session.LogOk ? 1 : 0);
    for (std::size_t i = 0; i < std::size(SessionCases); ++i)
        std::printf(" %s=%.2f", SessionCases[i].Name, session.MBps[i]);
    std::printf(" ansi_noclear_rss_mb_per_mb=%.2f", session.RssMbPerMb[AnsiNoClear]);
    std::printf("\n");
    return ok && session.LogOk ? 0 : 1;
}
