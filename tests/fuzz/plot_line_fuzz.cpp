// Feeds arbitrary bytes to the plot's line splitter, parser and store, in two cuts, and checks
// that both cuts give the same points, every value is finite, no line passes the bound, and the
// one-pass reading of plain number lines reads each line it takes as the general one does.

#include "app/plot/plot_feed.h"
#include "app/plot/plot_line_parser.h"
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
    return 0;
}
