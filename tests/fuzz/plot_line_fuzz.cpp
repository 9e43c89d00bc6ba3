// Feeds arbitrary bytes to the plot's line splitter, parser and store, in two cuts, and checks
// that both cuts give the same points, every value is finite, no line passes the bound, the
// one-pass reading of plain number lines reads each line it takes as the general one does, and
// bytes lost at a cut lose only the lines they cut.

#include "app/plot/plot_feed.h"
#include "app/plot/plot_line_parser.h"
#include "app/plot/plot_line_reader.h"
#include "app/plot/plot_store.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<double> Points(std::string_view input, size_t cut)
{
    TPlotStore store;
    TPlotFeed feed(store);
    feed.Feed(input.substr(0, cut), 1);
    feed.Feed(input.substr(cut), 2);
    feed.Feed("\n", 3);
    Check(store.SeriesCount() <= TPlotStore::MaxSeries);
    std::vector<double> values;
    for (int s = 0; s < store.SeriesCount(); ++s) {
        store.ForEach(s, TPlotXMode::Index, -1e300, 1e300, [&](const TPlotPoint& point) {
            Check(std::isfinite(point.Y));
            values.push_back(point.Y);
        });
    }
    Check(int64_t(values.size()) == store.PointCount());
    return values;
}

// Bytes lost at the cut: the reader drops the partial line and the rest of the line the cut
// fell in, which is what reading from the first line end after the cut as a new stream gives.
void CheckResync(std::string_view input, size_t cut)
{
    TPlotLineReader lost, fresh;
    TPlotBatch a, b;
    lost.Read(input.substr(0, cut), 1, a);
    lost.Resync();
    lost.Read(input.substr(cut), 2, a);
    lost.Read("\n", 3, a);
    fresh.Read(input.substr(0, cut), 1, b);
    fresh.StartStream();
    const std::string_view rest = input.substr(cut);
    const size_t lineEnd = rest.find_first_of("\r\n");
    if (lineEnd != std::string_view::npos)
        fresh.Read(rest.substr(lineEnd), 2, b);
    fresh.Read("\n", 3, b);
    Check(a.Lines == b.Lines && a.WithoutNumbers == b.WithoutNumbers);
    Check(a.LongLines == b.LongLines && a.NewSeries == b.NewSeries);
    Check(a.Points.size() == b.Points.size());
    for (size_t i = 0; i < a.Points.size(); ++i) {
        Check(a.Points[i].Series == b.Points[i].Series && a.Points[i].Time == b.Points[i].Time);
        Check(a.Points[i].Y == b.Points[i].Y);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TPlotLineSplitter splitter;
    // Both parsers see every line, so their headers stay the same.
    TPlotLineParser general, onePass;
    splitter.Feed(input, 0, [&](std::string_view line, int64_t) {
        Check(!line.empty() && line.size() <= TPlotLineSplitter::MaxLength);
        TPlotLine out;
        general.Parse(line, out);
        for (const TPlotValue& value : out.Values)
            Check(std::isfinite(value.Value));
        const std::string ended = std::string(line) + "\n";
        TPlotLine fast;
        if (!onePass.ParseNumbersOnly(
                ended.data(), ended.data() + ended.size(), TPlotLineSplitter::MaxLength, fast)) {
            onePass.Parse(line, fast);
        }
        Check(fast.Values.size() == out.Values.size());
        for (size_t i = 0; i < out.Values.size(); ++i) {
            Check(fast.Values[i].Key == out.Values[i].Key);
            Check(fast.Values[i].Place == out.Values[i].Place);
            Check(fast.Values[i].Value == out.Values[i].Value);
        }
    });
    Check(Points(input, size / 2) == Points(input, size / 3));
    CheckResync(input, size / 2);
    return 0;
}
