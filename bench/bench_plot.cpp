// The plot's figures, each against a baseline in the same run, in interleaved pairs:
// - parse: 4-field numeric lines in 64 KiB blocks through the plot's feed, against a plain loop
//   that splits the same bytes on commas and calls std::from_chars;
// - draw: a 1000 x 400 view of 4 series of 1 M points into a QImage, against 4 polylines of
//   1000 points into the same image;
// - live: 4-field lines at a steady rate through a pseudo-terminal into the real window with the
//   plot open: frames painted per second, the event loop's longest stall, and every line a point;
// - memory: bytes per point after 10 M points in 4 series (the process's resident growth);
// - text: 70-character text lines as fast as the window reads, with the plot open against
//   without it.
//
// Usage: vandrel-bench-plot [live seconds, default 20] [memory|parse|draw|live|text ...]
// Naming parts runs only those, for profiling one of them; the last line needs all.

#include "app/plot/plot_controller.h"
#include "app/plot/plot_feed.h"
#include "app/plot/plot_store.h"
#include "app/plot/plot_view.h"
#include "app/plot/plot_window.h"
#include "app/ports/port_controller.h"
#include "app/receive/receive_controller.h"
#include "app/window/frm_main.h"
#include "bench_pty.h"
#include "support/form_controls.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An odd count, so the median is a round that was really measured. The live and memory parts run
// once.
constexpr int Rounds = 5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Seconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// Lines like "12.345,-0.25,1000,3.5e-3", the numbers varying from line to line.
std::string NumericLines(size_t bytes, size_t& lines)
{
    std::string text;
    // The loop stops at the first line that passes `bytes`, and a line is at most 25 characters,
    // so the spare 64 bytes prevent a reallocation.
    text.reserve(bytes + 64);
    lines = 0;
    char line[96];
    while (text.size() < bytes) {
        const int n = std::snprintf(line, sizeof line, "%d.%03d,-0.%02d,%d,%.1fe-3\n",
            int(lines % 97), int(lines % 1000), int(lines % 100), 1000 + int(lines % 13),
            double(lines % 50) / 10);
        text.append(line, size_t(n));
        ++lines;
    }
    return text;
}

constexpr size_t Block = 64 * 1024;

// Each round begins with the plot's "Clear", as a user's next run would; the store's first fill,
// into fresh memory, is the warm-up.
double ParseOurs(TPlotFeed& feed, const TPlotStore& store, const std::string& text, size_t lines)
{
    feed.Clear();
    QElapsedTimer clock;
    clock.start();
    for (size_t at = 0; at < text.size(); at += Block)
        feed.Feed(std::string_view(text).substr(at, Block), int64_t(at));
    const double s = Seconds(clock);
    if (store.PointCount() != int64_t(lines * 4))
        std::fprintf(stderr, "parse: %lld points for %zu lines\n",
            static_cast<long long>(store.PointCount()), lines);
    return s;
}

double ParseBaseline(const std::string& text, size_t lines)
{
    QElapsedTimer clock;
    clock.start();
    double sum = 0;
    size_t values = 0;
    for (size_t at = 0; at < text.size(); at += Block) {
        const char* p = text.data() + at;
        const char* const end = text.data() + std::min(text.size(), at + Block);
        // Each field ends at a comma, a newline or the end of the block. Nothing is carried over
        // to the next block, which keeps this loop as cheap as possible.
        while (p < end) {
            const char* q = p;
            while (q < end && *q != ',' && *q != '\n')
                ++q;
            double v = 0;
            if (std::from_chars(p, q, v).ec == std::errc()) {
                sum += v;
                ++values;
            }
            p = q + 1;
        }
    }
    const double s = Seconds(clock);
    // Blocks cut lines, so a few fields split in two; the count only keeps the loop alive.
    if (values < lines * 4 - text.size() / Block * 2 || sum == 0)
        std::fprintf(stderr, "baseline: %zu values\n", values);
    return s;
}

struct TParse {
    double MLinesPerS = 0;
    // The plain loop's time over ours, so higher is better: 0.5 means the feed takes twice as
    // long. MeasureDraw returns the opposite, our time over the baseline's.
    double Ratio = 0;
};

TParse MeasureParse()
{
    size_t lines = 0;
    const std::string text = NumericLines(64u << 20, lines);
    TPlotStore store;
    store.SetPointLimit(TPlotStore::MaxPointLimit);
    TPlotFeed feed(store);
    const double fresh = double(lines) / ParseOurs(feed, store, text, lines) / 1e6;
    const auto ours = [&] { return ParseOurs(feed, store, text, lines); };
    std::vector<double> rates, ratios;
    for (int r = 0; r < Rounds; ++r) {
        // Alternating which goes first, so neither always meets a warm cache.
        const bool oursFirst = r % 2 == 0;
        const double a = oursFirst ? ours() : ParseBaseline(text, lines);
        const double b = oursFirst ? ParseBaseline(text, lines) : ours();
        const double our = oursFirst ? a : b, base = oursFirst ? b : a;
        rates.push_back(double(lines) / our / 1e6);
        ratios.push_back(base / our);
    }
    std::printf("parse: %zu lines of 4 fields, %.2f M lines/s, %.2f of the plain loop "
                "(the first fill, into fresh memory: %.2f M lines/s)\n",
        lines, Median(rates), Median(ratios), fresh);
    return { Median(rates), Median(ratios) };
}

// Compares a frame of 4 million stored points with a frame of 4000 ready-made ones. The result is
// our time over the baseline's, so lower is better.
double MeasureDraw()
{
    TPlotStore store;
    store.SetPointLimit(TPlotStore::MaxPointLimit);
    for (int s = 0; s < 4; ++s) {
        const int series = store.SeriesFor(std::to_string(s + 1));
        for (int i = 0; i < 1'000'000; ++i)
            // The baseline's curves, each from a million points with a little noise.
            store.Append(series, int64_t(i) * 100, std::sin(i * 1e-5 * (s + 1)) + (i % 7) * 0.01);
    }
    TPlotView view(store);
    view.resize(1000, 400);
    view.SetSpan(TPlotSpan::All, 0);
    QImage image(1000, 400, QImage::Format_ARGB32_Premultiplied);
    std::vector<QPolygonF> lines(4);
    for (int s = 0; s < 4; ++s) {
        for (int x = 0; x < 1000; ++x)
            lines[size_t(s)] << QPointF(x + 0.5, 200 + 150 * std::sin(x * 0.01 * (s + 1)));
    }
    // render paints at once into the image, so no event loop is needed and the whole cost falls
    // inside the timed call.
    const auto ours = [&] { view.render(&image); };
    const auto baseline = [&] {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int s = 0; s < 4; ++s) {
            painter.setPen(QPen(TPlotView::SeriesColor(s), 1));
            painter.drawPolyline(lines[size_t(s)]);
        }
    };
    constexpr int Frames = 20;
    // Returns the mean of 20 frames, which evens out single slow ones. Both contenders draw into
    // the same image.
    const auto time = [&](const auto& draw) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Frames; ++i)
            draw();
        return Seconds(clock) / Frames;
    };
    std::vector<double> ratios, oursMs, baseMs;
    for (int r = 0; r < Rounds; ++r) {
        const double a = r % 2 ? time(baseline) : time(ours);
        const double b = r % 2 ? time(ours) : time(baseline);
        const double our = r % 2 ? b : a, base = r % 2 ? a : b;
        oursMs.push_back(our * 1000);
        baseMs.push_back(base * 1000);
        ratios.push_back(our / base);
    }
    std::printf("draw: 4 x 1 M points in %.2f ms a frame, 4 x 1000 points %.2f ms: ratio %.2f\n",
        Median(oursMs), Median(baseMs), Median(ratios));
    return Median(ratios);
}

// Divides the growth in resident memory by the points the store really holds, not by the lines
// fed, so the figure stays right whatever the store keeps.
double MeasureMemory()
{
    const long before = ProcStatusKb("VmRSS");
    TPlotStore store;
    TPlotFeed feed(store);
    constexpr int64_t Lines = 2'500'000;
    std::string block;
    char line[96];
    for (int64_t i = 0; i < Lines; ++i) {
        const int n = std::snprintf(line, sizeof line, "%lld,%.3f,-%lld,%de-2\n",
            static_cast<long long>(i % 1000), double(i % 777) / 7, static_cast<long long>(i % 31),
            int(i % 89));
        block.append(line, size_t(n));
        // The text is made and fed in pieces of little more than 64 KiB. Building all 2.5 million
        // lines first would add their text to the resident size being measured.
        if (block.size() > Block) {
            feed.Feed(block, i * 25);
            block.clear();
        }
    }
    // The loop feeds only blocks that have grown past the limit, so the rest is still waiting
    // here.
    feed.Feed(block, Lines * 25);
    const long after = ProcStatusKb("VmRSS");
    const double measured = (after - before) * 1024.0 / double(store.PointCount());
    std::printf("memory: %lld points in %d series, resident +%.1f MB = %.2f bytes a point "
                "(the store counts %.2f)\n",
        static_cast<long long>(store.PointCount()), store.SeriesCount(), (after - before) / 1024.0,
        measured, double(store.BytesUsed()) / double(store.PointCount()));
    return measured;
}

// The write blocks while the terminal's buffer is full, so the reader sets the pace. Short writes
// go on from where they stopped, EINTR is retried, and other errors end the call without a report.
// `stop` is looked at between writes.
void WriteAll(int fd, const char* data, size_t size, std::atomic<bool>& stop)
{
    while (size > 0 && !stop) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

// The window with a pseudo-terminal open and, when `plot`, the plot window shown.
struct TLiveWindow {
    TSilentDialogs Dialogs;
    TFrmMain Window { Dialogs };
    TFormControls Ui { Window };
    TBenchPty Pty;
    int Master = Pty.Master();

    explicit TLiveWindow(bool plot)
    {
        Window.show();
        Window.Port().SetPortName(QString::fromStdString(Pty.SlaveName()));
        Window.Line().SetFlowControl(TFlowControl::None);
        Window.Port().Switch();
        if (plot)
            Window.Plot().Open();
        QCoreApplication::processEvents();
    }
    ~TLiveWindow() { Window.Port().Switch(); }
};

// Runs the event loop until `done`, with a heartbeat whose longest late tick is the stall.
double RunUntil(const std::function<bool()>& done, int limitMs)
{
    constexpr int BeatMs = 5;
    double maxStall = 0;
    QElapsedTimer clock, sinceBeat;
    clock.start();
    QTimer beat;
    // A coarse timer may fire late by design, and that lateness would be read as a stall.
    beat.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // A beat that comes after 12 ms counts as a stall of 7 ms, since 5 ms of the gap are
        // expected.
        maxStall = std::max(maxStall, double(sinceBeat.nsecsElapsed()) / 1e6 - BeatMs);
        sinceBeat.restart();
        // The condition is tested only on a beat, so the end is noticed up to about 5 ms late.
        // Reaching the limit ends the loop in the same way, which is why MeasureLive compares the
        // counts afterwards.
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    sinceBeat.start();
    beat.start(BeatMs);
    loop.exec();
    return maxStall;
}

struct TLive {
    double Fps = 0;
    double MaxStallMs = 0;
    bool Ok = false;
};

// Feeds 40,000 lines a second from a thread while this one runs the event loop. Twenty seconds
// make 800,000 lines and 3.2 million points.
TLive MeasureLive(int seconds)
{
    constexpr int LinesPerSecond = 40'000;
    constexpr int TickMs = 10;
    TLiveWindow live(true);
    TPlotController& plot = live.Window.Plot();
    const int64_t lines = int64_t(LinesPerSecond) * seconds;
    std::atomic<bool> stop = false;
    std::thread feeder([&] {
        // Paced by the clock: each tick writes what is due by then.
        const auto start = std::chrono::steady_clock::now();
        int64_t sent = 0;
        std::string chunk;
        char line[96];
        while (sent < lines && !stop) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            // Working from the elapsed time keeps the average rate when a sleep runs long: a
            // normal 10 ms tick owes 400 lines, one of 25 ms owes 1000.
            const int64_t due = std::min(
                lines, int64_t(std::chrono::duration<double>(elapsed).count() * LinesPerSecond));
            chunk.clear();
            for (; sent < due; ++sent) {
                const int n = std::snprintf(line, sizeof line, "%lld.%03d,-0.25,%d,3.5e-3\n",
                    static_cast<long long>(sent % 100), int(sent % 1000), int(sent % 2000));
                chunk.append(line, size_t(n));
            }
            WriteAll(live.Master, chunk.data(), chunk.size(), stop);
            std::this_thread::sleep_for(std::chrono::milliseconds(TickMs));
        }
    });
    // Frames painted while the window was opening are already in this count and are subtracted
    // below.
    const int64_t framesBefore = plot.Window()->View().Frames();
    QElapsedTimer clock;
    clock.start();
    TLive result;
    result.MaxStallMs
        = RunUntil([&] { return plot.Feed().Lines() >= uint64_t(lines); }, (seconds + 30) * 1000);
    const double elapsed = Seconds(clock);
    // After a normal end the feeder has sent all its lines. After the time limit this flag is what
    // ends its loops, so it must be set before the join.
    stop = true;
    feeder.join();
    result.Fps = double(plot.Window()->View().Frames() - framesBefore) / elapsed;
    // Both counts must match exactly: a lost line lowers them, and a damaged one can leave fewer
    // than four points.
    result.Ok = plot.Store().PointCount() == lines * 4 && plot.Feed().Lines() == uint64_t(lines);
    std::printf("live: %lld lines in %.1f s, %lld points, %.1f frames/s, max stall %.1f ms%s\n",
        static_cast<long long>(lines), elapsed, static_cast<long long>(plot.Store().PointCount()),
        result.Fps, result.MaxStallMs, result.Ok ? "" : " LINES LOST");
    return result;
}

// Text lines as fast as the window reads them: MB/s until "Rx:" has counted them all.
double TextMBps(bool plot, const QByteArray& data)
{
    TLiveWindow live(plot);
    std::atomic<bool> stop = false;
    QElapsedTimer clock;
    clock.start();
    std::thread feeder([&] { WriteAll(live.Master, data.constData(), size_t(data.size()), stop); });
    RunUntil([&] { return live.Window.Receive().RXNum() >= data.size(); }, 600'000);
    const double seconds = Seconds(clock);
    stop = true;
    feeder.join();
    if (plot) {
        const TPlotFeed& feed = live.Window.Plot().Feed();
        std::printf("text: the plot had read %llu lines by then, %llu bytes not plotted\n",
            static_cast<unsigned long long>(feed.Lines()),
            static_cast<unsigned long long>(feed.LostBytes()));
    }
    return double(data.size()) / 1e6 / seconds;
}

// Each round sends the same 16 MiB through two fresh windows, one with the plot and one without,
// swapping which goes first. A result of 0.9 means the open plot costs a tenth of the speed.
double MeasureTextWithPlot()
{
    const QByteArray data = MakeFeed(false, 16 << 20);
    std::vector<double> ratios;
    for (int r = 0; r < Rounds; ++r) {
        const bool plotFirst = r % 2 == 0;
        const double a = TextMBps(plotFirst, data);
        const double b = TextMBps(!plotFirst, data);
        const double with = plotFirst ? a : b, without = plotFirst ? b : a;
        std::printf("text: %.1f MB/s with the plot, %.1f without\n", with, without);
        std::fflush(stdout);
        ratios.push_back(with / without);
    }
    return Median(ratios);
}

} // namespace

int main(int argc, char** argv)
{
    // Replaces any platform set in the environment, so the drawing is offscreen on every run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int liveSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // Names are looked for from the second argument on, because the first is the seconds: "5 live
    // draw" runs two parts, while "5" alone runs them all.
    const auto wanted = [argc, argv](const char* part) {
        if (argc <= 2)
            return true;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], part) == 0)
                return true;
        }
        return false;
    };
    // Named parts run in this fixed order, whatever order they were given in, and exit with 0
    // because no limits are checked.
    if (argc > 2) {
        if (wanted("memory"))
            MeasureMemory();
        if (wanted("parse"))
            MeasureParse();
        if (wanted("draw"))
            MeasureDraw();
        if (wanted("live"))
            MeasureLive(liveSeconds);
        if (wanted("text"))
            std::printf("text_with_plot_ratio=%.2f\n", MeasureTextWithPlot());
        return 0;
    }
    // Memory is measured first. After the other parts, the heap could reuse pages they had freed,
    // and the resident size would grow by less than the points take.
    const double bytesPerPoint = MeasureMemory();
    const TParse parse = MeasureParse();
    const double draw = MeasureDraw();
    const TLive live = MeasureLive(liveSeconds);
    const double text = MeasureTextWithPlot();
    // Parse ratio, line rate, frame rate and text ratio must reach their limits, while draw ratio,
    // stall and bytes per point must stay under theirs. One miss makes the exit code 1.
    const bool ok = parse.Ratio >= 0.5 && parse.MLinesPerS >= 2 && draw <= 3 && live.Fps >= 30
        && live.MaxStallMs < 100 && live.Ok && bytesPerPoint <= 16 && text >= 0.9;
    std::printf("plot parse_mlines_s=%.2f parse_ratio=%.2f draw_ratio=%.2f live_fps=%.1f "
                "live_max_stall_ms=%.1f bytes_per_point=%.2f text_with_plot_ratio=%.2f ok=%d\n",
        parse.MLinesPerS, parse.Ratio, draw, live.Fps, live.MaxStallMs, bytesPerPoint, text,
        ok ? 1 : 0);
    return ok ? 0 : 1;
}
