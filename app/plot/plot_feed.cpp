/*
 * Turns received bytes into points in the store. Lines holding only numbers are parsed straight
 * from the splitter's bytes, and FeedLine takes the lines handed over whole. Both paths fill FLine
 * and end in Store, which settles the time and finds each value's series through small caches.
 */
#include "app/plot/plot_feed.h"

#include <algorithm>
#include <cmath>
#include <string>

TPlotFeed::TPlotFeed(TPlotStore& store)
    : FStore(store)
{
    ForgetSeries();
}

void TPlotFeed::Feed(std::string_view bytes, int64_t timeUs)
{
    FSplitter.Feed(
        bytes, timeUs,
        [this](const char* from, const char* end, int64_t at) {
            const char* lineEnd
                = FParser.ParseNumbersOnly(from, end, TPlotLineSplitter::MaxLength, FLine);
            // A null result counts nothing here, since FeedLine does its own counting.
            if (lineEnd) {
                ++FLines;
                Store(at);
            }
            return lineEnd;
        },
        [this](std::string_view line, int64_t at) { FeedLine(line, at); });
}

void TPlotFeed::FeedLine(std::string_view line, int64_t timeUs)
{
    ++FLines;
    const TPlotLineParser::TKind kind = FParser.Parse(line, FLine);
    if (kind != TPlotLineParser::TKind::Values) {
        ++FWithoutNumbers;
        return;
    }
    Store(timeUs);
}

void TPlotFeed::Store(int64_t timeUs)
{
    if (FLine.StampMs) {
        timeUs = std::llround(*FLine.StampMs * 1000.0);
    } else {
        // Lines of one block share an arrival time, so each is moved 1 us past the last: three
        // lines at 1000 become 1000, 1001 and 1002. The shift stops at MaxNudgeUs. Lines with
        // their own stamp skip this and leave FLastUs alone.
        timeUs = std::max(timeUs, std::min(FLastUs + 1, timeUs + MaxNudgeUs));
        FLastUs = timeUs;
    }
    for (size_t i = 0; i < FLine.Values.size(); ++i) {
        const int series = SeriesOf(FLine.Values[i], i);
        if (series >= 0)
            FStore.Append(series, timeUs, FLine.Values[i].Value);
    }
}

int TPlotFeed::SeriesOf(const TPlotValue& value, size_t index)
{
    if (value.Key.empty()) {
        const size_t place = size_t(value.Place);
        if (place < FPlaceSeries.size() && FPlaceSeries[place] >= 0)
            return FPlaceSeries[place];
        // Values without a key are named by position from one: place 0 is series "1".
        const int series = FStore.SeriesFor(std::to_string(place + 1));
        if (place < FPlaceSeries.size())
            FPlaceSeries[place] = series;
        return series;
    }
    // The key at a position can differ from line to line, so the cached series counts only if its
    // name still matches.
    if (index < FKeySeries.size() && FKeySeries[index] >= 0
        && FStore.Name(FKeySeries[index]) == value.Key)
        return FKeySeries[index];
    const int series = FStore.SeriesFor(value.Key);
    if (index < size_t(TPlotStore::MaxSeries)) {
        if (FKeySeries.size() <= index)
            FKeySeries.resize(index + 1, -1);
        FKeySeries[index] = series;
    }
    return series;
}

void TPlotFeed::ForgetSeries()
{
    FPlaceSeries.fill(-1);
    FKeySeries.clear();
}

void TPlotFeed::Clear()
{
    FStore.Clear();
    FSplitter.Reset();
    FParser.Reset();
    // Place entries are used without a name check, so old ones must not outlive the cleared store.
    ForgetSeries();
    FLines = 0;
    FWithoutNumbers = 0;
    FLongLinesBefore = FSplitter.LongLines();
    FLastUs = INT64_MIN + 1;
}
