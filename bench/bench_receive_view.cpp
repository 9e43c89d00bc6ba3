// Throughput of the receive pane alone (no port, no engine): received blocks of 2048 bytes are
// decoded or shown as hex as the window does and appended, with and without auto clear, with
// the event loop run after every block (the pane paints at most once a frame) and every 16 ms.
// Also the cost of one full repaint. Prints MB/s of received data and, for hex display without auto
// clear, resident memory per MB received. Then terminal mode: a shell-like coloured stream with
// CR-rewritten progress lines (ansi_text), in interleaved pairs with plain text display of the
// same bytes as its baseline, and the memory per MB of the coloured stream without auto clear.
//
// Usage: vandrel-bench-receive-view [MB for the growing cases, default 16]

#include "ansi_stream.h"
#include "app/receive/pane/receive_view.h"
#include "app/receive/receive_decoder.h"
#include "app/receive/terminal/terminal_feed.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr qsizetype BlockBytes = 2048;
constexpr qsizetype AutoClearRows = 50;

QByteArray TextData(qsizetype bytes)
{
    QByteArray data;
    data.reserve(bytes + 80);
    for (int line = 0; data.size() < bytes; ++line) {
        for (int i = 0; i < 70; ++i)
            data += char(' ' + (line + i) % 95);
        data += "\r\n";
    }
    data.truncate(bytes);
    return data;
}

QByteArray RandomData(qsizetype bytes)
{
    std::mt19937 random(1);
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& b : data)
        b = char(random());
    return data;
}

double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

struct TResult {
    double MBps;
    double RssMiBPerMB;
};

TResult Run(TReceiveView& view, const QByteArray& data, bool hex, bool autoClear, bool eventsEach,
    bool terminal = false)
{
    view.Clear();
    QCoreApplication::processEvents();
    const double rssBefore = ResidentMiB();
    TReceiveTextDecoder decoder;
    TDecodedText text;
    TTerminalFeed feed(view);
    QElapsedTimer timer;
    timer.start();
    qint64 lastPaint = 0;
    for (qsizetype pos = 0; pos < data.size(); pos += BlockBytes) {
        const QByteArrayView block
            = QByteArrayView(data).sliced(pos, std::min(BlockBytes, data.size() - pos));
        if (autoClear && view.DisplayedRowCount() > AutoClearRows)
            view.Clear();
        if (hex) {
            view.AppendHex(block);
        } else if (terminal) {
            feed.Receive(block, {}, false);
        } else {
            decoder.Decode(block, text);
            view.AppendDecoded(text);
        }
        if (eventsEach) {
            QCoreApplication::processEvents();
        } else if (timer.elapsed() - lastPaint >= 16) {
            QCoreApplication::processEvents();
            lastPaint = timer.elapsed();
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double mb = double(data.size()) / 1e6;
    return { mb / seconds, (ResidentMiB() - rssBefore) / mb };
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same coloured bytes in plain text display and in terminal mode, pair by pair.
void RunTerminalCases(TReceiveView& view)
{
    constexpr int Pairs = 5;
    const QByteArray ansi = AnsiFeed(16'000'000);
    std::vector<double> plain, terminal, ratio;
    for (int pair = 0; pair < Pairs; ++pair) {
        const TResult p = Run(view, ansi, false, true, false);
        const TResult t = Run(view, ansi, false, true, false, true);
        plain.push_back(p.MBps);
        terminal.push_back(t.MBps);
        ratio.push_back(t.MBps / p.MBps);
    }
    view.Clear();
    QCoreApplication::processEvents();
    const TResult grow = Run(view, AnsiFeed(16'000'000), false, false, false, true);
    std::printf("terminal ansi_text_clear=%.1f plain_text_clear_same_bytes=%.1f ratio=%.2f "
                "ansi_text_noclear=%.1f ansi_noclear_rss_mb_per_mb=%.2f\n",
        Median(terminal), Median(plain), Median(ratio), grow.MBps, grow.RssMiBPerMB);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const qsizetype growMB = argc > 1 ? std::atoi(argv[1]) : 16;

    TReceiveView view;
    QFont font(u"SimSun"_qs);
    font.setFamilies(
        { u"SimSun"_qs, u"NSimSun"_qs, u"WenQuanYi Micro Hei"_qs, u"Noto Sans CJK SC"_qs });
    font.setPixelSize(12);
    view.setFont(font);
    view.resize(531, 307);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;

    const QByteArray textClear = TextData(32'000'000);
    const QByteArray hexClear = RandomData(16'000'000);
    const QByteArray textGrow = TextData(growMB * 1'000'000);
    const QByteArray hexGrow = RandomData(growMB * 1'000'000);
    for (const bool eventsEach : { true, false }) {
        // Hex without auto clear first, so its memory is measured on a fresh heap.
        const TResult hn = Run(view, hexGrow, true, false, eventsEach);
        const TResult tc = Run(view, textClear, false, true, eventsEach);
        const TResult hc = Run(view, hexClear, true, true, eventsEach);
        const TResult tn = Run(view, textGrow, false, false, eventsEach);
        std::printf("%s text_clear=%.1f hex_clear=%.1f text_noclear=%.1f hex_noclear=%.1f "
                    "hex_noclear_rss_mb_per_mb=%.2f\n",
            eventsEach ? "events-each-block" : "events-every-16ms", tc.MBps, hc.MBps, tn.MBps,
            hn.MBps, hn.RssMiBPerMB);
        std::fflush(stdout);
    }
    RunTerminalCases(view);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 500; ++i)
        view.viewport()->repaint();
    std::printf(
        "full repaint of the hex pane: %.2f ms\n", double(timer.nsecsElapsed()) / 1e6 / 500);
    return 0;
}
