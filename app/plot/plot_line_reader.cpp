/*
 * Turns received bytes into points in a caller's batch. The splitter hands each line to the
 * numbers-only parse or, through ReadLine, to the full parser; both leave values in FLine, which
 * Store dates and gives series numbers. Names and numbers outlast a batch, which lists only the
 * series first met in it, so batches must be applied in the order they were read.
 */
#include "app/plot/plot_line_reader.h"

#include <algorithm>
#include <cmath>

void TPlotBatch::Clear()
{
    NewSeries.clear();
    Points.clear();
    Lines = 0;
    WithoutNumbers = 0;
    LongLines = 0;
    DroppedValues = 0;
}

TPlotLineReader::TPlotLineReader()
{
    // The place cache holds zeros until Reset fills it with -1, and 0 is a valid series number.
    Reset();
}

void TPlotLineReader::Read(std::string_view bytes, int64_t timeUs, TPlotBatch& out)
{
    const uint64_t longBefore = FSplitter.LongLines();
    FSplitter.Feed(
        bytes, timeUs,
        [this, &out](const char* from, const char* end, int64_t at) {
            const char* lineEnd
                = FParser.ParseNumbersOnly(from, end, TPlotLineSplitter::MaxLength, FLine);
            if (lineEnd) {
                ++out.Lines;
                Store(at, out);
            }
            return lineEnd;
        },
        [this, &out](std::string_view line, int64_t at) { ReadLine(line, at, out); });
    out.LongLines += FSplitter.LongLines() - longBefore;
}

void TPlotLineReader::ReadLine(std::string_view line, int64_t timeUs, TPlotBatch& out)
{
    ++out.Lines;
    const TPlotLineParser::TKind kind = FParser.Parse(line, FLine);
    if (kind != TPlotLineParser::TKind::Values) {
        ++out.WithoutNumbers;
        return;
    }
    Store(timeUs, out);
}

void TPlotLineReader::Store(int64_t timeUs, TPlotBatch& out)
{
    if (FLine.StampMs) {
        timeUs = std::llround(*FLine.StampMs * 1000.0);
    } else {
        // With a block at 5000 and the last line also at 5000, this line gets min(5001, 6000) =
        // 5001; later ones climb to 6000 and then share it. If the clock stepped back, a line
        // moves forward by 1000 at most.
        timeUs = std::max(timeUs, std::min(FLastUs + 1, timeUs + MaxNudgeUs));
        FLastUs = timeUs;
    }
    for (size_t i = 0; i < FLine.Values.size(); ++i) {
        const int series = SeriesOf(FLine.Values[i], i, out);
        if (series >= 0)
            out.Points.push_back({ timeUs, FLine.Values[i].Value, series });
    }
}

int TPlotLineReader::SeriesOf(const TPlotValue& value, size_t index, TPlotBatch& out)
{
    if (value.Key.empty()) {
        const size_t place = size_t(value.Place);
        // A series refused for want of room leaves -1 here, so its later values reach SeriesFor
        // again and are counted as dropped too.
        if (place < FPlaceSeries.size() && FPlaceSeries[place] >= 0)
            return FPlaceSeries[place];
        const int series = SeriesFor(std::to_string(place + 1), out);
        if (place < FPlaceSeries.size())
            FPlaceSeries[place] = series;
        return series;
    }
    // The cached number is a guess from an earlier line, so the name must still match: this line
    // may bring other keys or another order.
    if (index < FKeySeries.size() && FKeySeries[index] >= 0
        && FNames[size_t(FKeySeries[index])] == value.Key)
        return FKeySeries[index];
    const int series = SeriesFor(value.Key, out);
    if (index < size_t(MaxSeries)) {
        if (FKeySeries.size() <= index)
            FKeySeries.resize(index + 1, -1);
        FKeySeries[index] = series;
    }
    return series;
}

// The series named `name`, made if there is room; -1 (and the value counted as dropped) when
// MaxSeries are taken.
int TPlotLineReader::SeriesFor(std::string_view name, TPlotBatch& out)
{
    const auto known = std::find(FNames.begin(), FNames.end(), name);
    if (known != FNames.end())
        return int(known - FNames.begin());
    if (FNames.size() >= size_t(MaxSeries)) {
        ++out.DroppedValues;
        return -1;
    }
    FNames.emplace_back(name);
    out.NewSeries.emplace_back(name);
    return int(FNames.size() - 1);
}

void TPlotLineReader::Reset()
{
    FSplitter.Reset();
    FParser.Reset();
    FNames.clear();
    FPlaceSeries.fill(-1);
    FKeySeries.clear();
    FLastUs = INT64_MIN + 1;
}
