#pragma once

// Received bytes into plotted points: lines cut, read and stored, with the counts the plot's
// status line reports. Standard C++ only; used on the window's thread.

#include "app/plot/plot_line_parser.h"
#include "app/plot/plot_store.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class TPlotFeed {
public:
    static constexpr int64_t MaxNudgeUs = 1000;

    explicit TPlotFeed(TPlotStore& store);

    // Bytes read at `timeUs` (microseconds since the epoch); a line's time is its first byte's
    // block's. Lines read together are one microsecond apart (up to MaxNudgeUs past their
    // block's time), so each keeps a time of its own: a reader block holds many lines.
    void Feed(std::string_view bytes, int64_t timeUs);
    // One whole line at `timeUs`, as a file's lines are plotted.
    void FeedLine(std::string_view line, int64_t timeUs);
    // A new stream begins: a partial line held from the last one is dropped.
    void StartStream() { FSplitter.Reset(); }
    // Empties the store and forgets the partial line, the header and the counts.
    void Clear();

    uint64_t Lines() const { return FLines; }
    uint64_t LinesWithoutNumbers() const { return FWithoutNumbers; }
    uint64_t LongLines() const { return FSplitter.LongLines() - FLongLinesBefore; }

private:
    // Stores FLine's values, read from a line at `timeUs`.
    void Store(int64_t timeUs);
    int SeriesOf(const TPlotValue& value, size_t index);
    void ForgetSeries();

    TPlotStore& FStore;
    TPlotLineSplitter FSplitter;
    TPlotLineParser FParser;
    TPlotLine FLine;
    // Series found for a place without a header, and for the k-th key of the line before: most
    // lines repeat the one before, so the store's names are compared only on a miss.
    std::array<int, 64> FPlaceSeries {};
    std::vector<int> FKeySeries;
    uint64_t FLines = 0;
    uint64_t FWithoutNumbers = 0;
    uint64_t FLongLinesBefore = 0;
    int64_t FLastUs = INT64_MIN + 1; // the last line's time, stamps of tagged lines aside
};
