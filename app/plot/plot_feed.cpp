/*
 * Turns text into stored points: lines read here fill a batch that goes through the same Apply as
 * batches read elsewhere, which maps series numbers to the store's and adds up the counts.
 */
#include "app/plot/plot_feed.h"

static_assert(TPlotLineReader::MaxSeries == TPlotStore::MaxSeries);

TPlotFeed::TPlotFeed(TPlotStore& store)
    : FStore(store)
{
}

void TPlotFeed::Feed(std::string_view bytes, int64_t timeUs)
{
    FBatch.Generation = FGeneration;
    FReader.Read(bytes, timeUs, FBatch);
    Apply(FBatch);
}

void TPlotFeed::FeedLine(std::string_view line, int64_t timeUs)
{
    FBatch.Generation = FGeneration;
    FReader.ReadLine(line, timeUs, FBatch);
    Apply(FBatch);
}

void TPlotFeed::Apply(TPlotBatch& batch)
{
    // After a Clear, an older batch's series numbers would index an emptied FToStore.
    if (batch.Generation == FGeneration) {
        // Names go in before the points that index them: with two entries present, the first new
        // name becomes number 2.
        for (const std::string& name : batch.NewSeries)
            FToStore.push_back(FStore.SeriesFor(name));
        for (const TPlotBatchPoint& point : batch.Points) {
            const int series = FToStore[size_t(point.Series)];
            // A negative entry keeps its place, so later numbers still match; its points are
            // skipped.
            if (series >= 0)
                FStore.Append(series, point.Time, point.Y);
        }
        FStore.CountDroppedValues(batch.DroppedValues);
        FLines += batch.Lines;
        FWithoutNumbers += batch.WithoutNumbers;
        FLongLines += batch.LongLines;
    }
    batch.Clear();
}

void TPlotFeed::Clear()
{
    FStore.Clear();
    FReader.Reset();
    FToStore.clear();
    ++FGeneration;
    FLines = 0;
    FWithoutNumbers = 0;
    FLongLines = 0;
    FLostBytes = 0;
    FLostBlocks = 0;
}

void TPlotFeed::CountLost(uint64_t bytes)
{
    FLostBytes += bytes;
    ++FLostBlocks;
}
