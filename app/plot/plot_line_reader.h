#pragma once

// Received bytes into batches of points: lines cut and read, each value given its series by
// name, with the counts the plot's status line reports. The store is not touched here, so this
// can run on a thread of its own; TPlotFeed stores the batches. Standard C++ only; one thread at
// a time.

#include "app/plot/plot_line_parser.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPlotBatchPoint {
    int64_t Time = 0;
    double Y = 0;
    int Series = 0; // the reader's series number, in the order NewSeries named them
};

// What some lines gave. Kept between uses: its vectors keep their room.
struct TPlotBatch {
    uint64_t Generation = 0; // the feed's generation the bytes were received in
    std::vector<std::string> NewSeries; // series first met in these lines, numbered on
    std::vector<TPlotBatchPoint> Points;
    uint64_t Lines = 0;
    uint64_t WithoutNumbers = 0;
    uint64_t LongLines = 0;
    int64_t DroppedValues = 0; // values of series past TPlotStore::MaxSeries

    void Clear();
};

class TPlotLineReader {
public:
    static constexpr int64_t MaxNudgeUs = 1000;
    static constexpr int MaxSeries = 32; // as the store holds

    TPlotLineReader();

    // Bytes read at `timeUs` (microseconds since the epoch); a line's time is its first byte's
    // block's. Lines read together are one microsecond apart (up to MaxNudgeUs past their
    // block's time), so each keeps a time of its own: a reader block holds many lines.
    void Read(std::string_view bytes, int64_t timeUs, TPlotBatch& out);
    // One whole line at `timeUs`, as a file's lines are plotted.
    void ReadLine(std::string_view line, int64_t timeUs, TPlotBatch& out);
    // A new stream begins: a partial line held from the last one is dropped.
    void StartStream() { FSplitter.Reset(); }
    // Bytes were lost before the next ones: the line they cut is dropped up to its end, uncounted.
    void Resync() { FSplitter.Resync(); }
    // As new: no partial line, header, series or line time (the store was cleared).
    void Reset();

private:
    void Store(int64_t timeUs, TPlotBatch& out);
    int SeriesOf(const TPlotValue& value, size_t index, TPlotBatch& out);
    int SeriesFor(std::string_view name, TPlotBatch& out);

    TPlotLineSplitter FSplitter;
    TPlotLineParser FParser;
    TPlotLine FLine;
    std::vector<std::string> FNames; // the series named so far, at most MaxSeries
    // Series found for a place without a header, and for the k-th key of the line before: most
    // lines repeat the one before, so the names are compared only on a miss.
    std::array<int, 64> FPlaceSeries {};
    std::vector<int> FKeySeries;
    int64_t FLastUs = INT64_MIN + 1; // the last line's time, stamps of tagged lines aside
};
