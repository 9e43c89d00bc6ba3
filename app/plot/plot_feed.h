#pragma once

// Batches of points into the store, with the counts the plot's status line reports: batches
// read on the plot's reader thread, or lines read here at once (a file's, a benchmark's).
// Standard C++ only; used on the thread that owns the store, the window's.

#include "app/plot/plot_line_reader.h"
#include "app/plot/plot_store.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TPlotFeed {
public:
    explicit TPlotFeed(TPlotStore& store);

    // Reads and stores at once: as TPlotLineReader::Read and ReadLine.
    void Feed(std::string_view bytes, int64_t timeUs);
    void FeedLine(std::string_view line, int64_t timeUs);
    // A new stream begins: a partial line held from the last one is dropped.
    void StartStream() { FReader.StartStream(); }
    // Stores a batch read elsewhere and empties it. One read before the last Clear (of an older
    // generation) is dropped.
    void Apply(TPlotBatch& batch);
    // Empties the store and forgets the partial line, the header, the series and the counts.
    void Clear();
    // Counts up at each Clear: what was received before belongs to the cleared points.
    uint64_t Generation() const { return FGeneration; }
    // Received bytes that were never read: the reader fell behind by its whole hand-over.
    void CountLost(uint64_t bytes);

    uint64_t Lines() const { return FLines; }
    uint64_t LinesWithoutNumbers() const { return FWithoutNumbers; }
    uint64_t LongLines() const { return FLongLines; }
    uint64_t LostBytes() const { return FLostBytes; }
    uint64_t LostBlocks() const { return FLostBlocks; }

private:
    TPlotStore& FStore;
    TPlotLineReader FReader;
    TPlotBatch FBatch;
    std::vector<int> FToStore; // the store's series for each of the readers' series numbers
    uint64_t FGeneration = 0;
    uint64_t FLines = 0;
    uint64_t FWithoutNumbers = 0;
    uint64_t FLongLines = 0;
    uint64_t FLostBytes = 0;
    uint64_t FLostBlocks = 0;
};
