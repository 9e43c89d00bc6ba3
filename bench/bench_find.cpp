// Drives the real window's find bar on the offscreen platform over a pane filled through the
// window's receive handler with "Auto Clear" off: 70-character text lines in text display, and
// random bytes in hex display. Times a "Next" step, a "Previous" step (each searches, counts all
// matches and selects) and a count alone, for a needle found a few times and for one found
// nowhere. The baseline, timed in interleaved pairs with the count, is a plain std::search
// counting the same needle in a contiguous copy of the received bytes (the exact bytes for text,
// the bytes the hex needle spells for hex).
//
// Usage: vandrel-bench-find [MiB per pane, default 16] [rounds, default 9]
// The last line: find text_next_ms=… text_prev_ms=… text_count_ms=… text_base_ms=… (medians)
// and the same for hex and for the needle found nowhere, then ok=1 when every count was right.

#include "app/ports/port_events.h"
#include "app/receive/find/find_bar.h"
#include "app/receive/find/pane_search.h"
#include "app/window/frm_main.h"
#include "support/form_controls.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Markers = 5;

// The display benchmark's feed with `marker` put `Markers` times at spread places.
QByteArray MarkedFeed(bool random, qsizetype size, const QByteArray& marker)
{
    QByteArray data = MakeFeed(random, size);
    for (int m = 0; m < Markers; ++m)
        data.replace(size / Markers * m + 72 * 3 + 5, marker.size(), marker);
    return data;
}

qsizetype BaselineCount(const QByteArray& data, const QByteArray& needle)
{
    qsizetype count = 0;
    for (auto at = data.begin();; ++at) {
        at = std::search(at, data.end(), needle.begin(), needle.end());
        if (at == data.end())
            return count;
        ++count;
    }
}

double Ms(const std::function<void()>& run)
{
    QElapsedTimer clock;
    clock.start();
    run();
    return clock.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct TFigures {
    double Next = 0, Previous = 0, Count = 0, Base = 0;
    bool Ok = true;
};

struct TCase {
    const char* Name;
    bool Hex;
    QByteArray Marker; // put in the received bytes
    QString Needle; // typed in the find bar
    QByteArray BaseNeedle; // counted by the baseline
    qsizetype Expected; // matches of the needle in the pane
};

TFigures Measure(const TCase& c, qsizetype bytes, int rounds)
{
    TSilentDialogs dialogs;
    TFrmMain window(dialogs);
    window.show();
    TFormControls ui(window);
    ui.cbAutoClean->setChecked(false);
    ui.cbRecHex->setChecked(c.Hex);
    const QByteArray data = MarkedFeed(c.Hex, bytes, c.Marker);
    constexpr qsizetype Block = 2048;
    for (qsizetype at = 0; at < data.size(); at += Block)
        emit window.Events().Received(
            QByteArrayView(data).sliced(at, std::min(Block, data.size() - at)), TStampClock::now());
    QCoreApplication::processEvents();

    auto* bar = window.findChild<TFindBar*>();
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("edFind"));
    auto* countLabel = window.findChild<QLabel*>(QStringLiteral("lblFindCount"));
    bar->Open();
    field->setText(c.Needle);
    const TPaneSearch search(c.Needle, false);
    TFigures figures;
    std::vector<double> next, previous, count, base;
    for (int round = 0; round < rounds; ++round) {
        qsizetype baseCount = 0;
        TPaneSearch::TCount found;
        base.push_back(Ms([&] { baseCount = BaselineCount(data, c.BaseNeedle); }));
        count.push_back(Ms([&] { found = search.Count(ui.Memo1->Content(), 0); }));
        next.push_back(Ms([&] { bar->FindNext(); }));
        previous.push_back(Ms([&] { bar->FindPrevious(); }));
        const bool shown = c.Expected == 0
            ? countLabel->text() == QStringLiteral("No matches")
            : countLabel->text().endsWith(QStringLiteral(" of %1").arg(c.Expected));
        figures.Ok = figures.Ok && found.Total == c.Expected && baseCount == c.Expected && shown;
    }
    figures.Next = Median(next);
    figures.Previous = Median(previous);
    figures.Count = Median(count);
    figures.Base = Median(base);
    std::printf("%-12s pane %7.1f M units: next %6.1f ms, previous %6.1f ms, count %6.1f ms, "
                "std::search %6.1f ms (%.2fx)%s\n",
        c.Name, ui.Memo1->TextLength() / 1e6, figures.Next, figures.Previous, figures.Count,
        figures.Base, figures.Count / std::max(figures.Base, 1e-3), figures.Ok ? "" : " WRONG");
    std::fflush(stdout);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 16;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    QApplication app(argc, argv);
    const QByteArray hexMarker("\xDE\xAD\xBE\xEF", 4);
    const TCase cases[] = {
        { "text", false, "Needle-42", QStringLiteral("needle-42"), "Needle-42", Markers },
        { "hex", true, hexMarker, QStringLiteral("de ad be ef"), hexMarker, Markers },
        { "text_none", false, "", QStringLiteral("no such thing"), "no such thing", 0 },
        { "hex_none", true, "", QStringLiteral("ab cd ef 01 23"), "\xAB\xCD\xEF\x01\x23", 0 },
    };
    std::string last = "find";
    bool ok = true;
    for (const TCase& c : cases) {
        const TFigures f = Measure(c, qsizetype(mib) << 20, rounds);
        char figures[256];
        std::snprintf(figures, sizeof figures,
            " %s_next_ms=%.1f %s_prev_ms=%.1f %s_count_ms=%.1f %s_base_ms=%.1f", c.Name, f.Next,
            c.Name, f.Previous, c.Name, f.Count, c.Name, f.Base);
        last += figures;
        ok = ok && f.Ok;
    }
    std::printf("%s ok=%d\n", last.c_str(), ok ? 1 : 0);
    return ok ? 0 : 1;
}
