#include "app/plot/plot_feed.h"
#include "app/plot/plot_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies a series out by index, with bounds far wider than the indexes used here, so the caller
// can look at points by position.
std::vector<TPlotPoint> All(const TPlotStore& store, int series)
{
    std::vector<TPlotPoint> points;
    store.ForEach(series, TPlotXMode::Index, -1e18, 1e18,
        [&](const TPlotPoint& point) { points.push_back(point); });
    return points;
}

// The envelope worked out point by point, to hold the store's run summaries against.
std::vector<TPlotColumn> PlainEnvelope(
    const std::vector<TPlotPoint>& points, TPlotXMode mode, double x0, double x1, int count)
{
    std::vector<TPlotColumn> columns(static_cast<size_t>(count));
    const double width = (x1 - x0) / count;
    for (const TPlotPoint& p : points) {
        const double x = double(mode == TPlotXMode::Time ? p.Time : p.Index);
        // The range is half open: a point exactly at x1 belongs to no column.
        if (x < x0 || x >= x1)
            continue;
        // With x0 = 0, x1 = 10 and 5 columns the width is 2, so x = 4 lands in column 2. The cap
        // is for an x just below x1 whose quotient rounds up to count.
        int c = std::min(count - 1, int((x - x0) / width));
        // The store puts a point on a column edge in the column it starts.
        while (c + 1 < count && x >= x0 + width * (c + 1))
            ++c;
        // The opposite correction, for a quotient that rounding pushed into the column after the
        // right one.
        while (c > 0 && x < x0 + width * c)
            --c;
        TPlotColumn& column = columns[size_t(c)];
        if (!column.Any) {
            // The first point sets all four values, so Min and Max need no sentinel. First and
            // Last rely on the points coming in stored order.
            column = { true, p.Y, p.Y, p.Y, p.Y };
            continue;
        }
        column.Last = p.Y;
        column.Min = std::min(column.Min, p.Y);
        column.Max = std::max(column.Max, p.Y);
    }
    return columns;
}

void ExpectSameColumns(const std::vector<TPlotColumn>& a, const std::vector<TPlotColumn>& b)
{
    // A size mismatch leaves this helper here, before the loop could index past the end of the
    // shorter vector.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Any, b[i].Any) << "column " << i;
        if (!a[i].Any || !b[i].Any)
            continue;
        EXPECT_EQ(a[i].First, b[i].First) << "column " << i;
        EXPECT_EQ(a[i].Last, b[i].Last) << "column " << i;
        EXPECT_EQ(a[i].Min, b[i].Min) << "column " << i;
        EXPECT_EQ(a[i].Max, b[i].Max) << "column " << i;
    }
}

// The store's envelope against the point-by-point one, over ranges that start before the
// points, lie inside them and are narrower than a point's gap, at column counts of 1 to 1000.
void ExpectEnvelopesMatch(const TPlotStore& store, int series)
{
    const std::vector<TPlotPoint> points = All(store, series);
    std::vector<TPlotColumn> columns;
    for (const TPlotXMode mode : { TPlotXMode::Time, TPlotXMode::Index }) {
        int64_t first = 0;
        int64_t last = 0;
        ASSERT_TRUE(store.Range(series, mode, first, last));
        const double span = double(last - first);
        const double ranges[][2] = { { double(first) - span / 10, double(last) + 1 },
            { double(first) + span / 3, double(first) + span / 2 },
            { double(first) + span * 0.7, double(first) + span * 0.70001 } };
        for (const auto& range : ranges) {
            for (const int count : { 1, 7, 1000 }) {
                store.Envelope(series, mode, range[0], range[1], count, columns);
                ExpectSameColumns(columns, PlainEnvelope(points, mode, range[0], range[1], count));
            }
        }
    }
}

TEST(PlotStore, EnvelopeMatchesPointByPoint)
{
    // Irregular times with gaps past a chunk's time span, some repeated times, the oldest
    // dropped part way into a chunk.
    std::mt19937_64 random(7);
    TPlotStore store;
    store.SetPointLimit(TPlotStore::MinPointLimit);
    const int series = store.SeriesFor("a");
    int64_t time = 1'700'000'000'000'000;
    for (int i = 0; i < 130'013; ++i) {
        const uint64_t step = random() % 100;
        time += step == 0 ? 5'000'000'000 : int64_t(step % 7 == 0 ? 0 : step * 1000);
        store.Append(series, time, double(int64_t(random() % 2001) - 1000) / 8);
    }
    ASSERT_EQ(store.PointCount(), TPlotStore::MinPointLimit);
    const std::vector<TPlotPoint> points = All(store, series);
    ASSERT_EQ(int64_t(points.size()), TPlotStore::MinPointLimit);
    EXPECT_EQ(points.front().Index, 30'013);

    ExpectEnvelopesMatch(store, series);
}

// Chunks emptied by Clear and by the point limit are filled again: nothing of what they held
// may show through, in the points or in their summaries.
TEST(PlotStore, RecycledChunksShowOnlyTheirNewPoints)
{
    TPlotStore store;
    store.SetPointLimit(TPlotStore::MinPointLimit);
    const int old = store.SeriesFor("old");
    for (int i = 0; i < 90'000; ++i)
        store.Append(old, int64_t(i) * 10, 1e6 + i);
    const size_t full = store.BytesUsed();
    store.Clear();
    EXPECT_EQ(store.PointCount(), 0);
    EXPECT_LE(store.BytesUsed(), full);

    // Two series take turns in the recycled chunks, then the limit recycles their oldest.
    const int a = store.SeriesFor("a");
    const int b = store.SeriesFor("b");
    EXPECT_EQ(a, 0);
    std::mt19937_64 random(11);
    int64_t time = 5;
    for (int i = 0; i < 150'001; ++i) {
        time += int64_t(random() % 3);
        store.Append(i % 3 ? a : b, time, double(int64_t(random() % 401) - 200));
    }
    EXPECT_EQ(store.PointCount(), TPlotStore::MinPointLimit);
    for (const int s : { a, b }) {
        for (const TPlotPoint& point : All(store, s))
            ASSERT_LE(std::abs(point.Y), 200) << "a point of the cleared series showed";
        ExpectEnvelopesMatch(store, s);
    }
    // What a lower limit cannot use is given back.
    TPlotStore big;
    big.SetPointLimit(2'000'000);
    const int c = big.SeriesFor("c");
    for (int i = 0; i < 2'000'000; ++i)
        big.Append(c, i, i);
    big.Clear();
    const size_t kept = big.BytesUsed();
    big.SetPointLimit(TPlotStore::MinPointLimit);
    EXPECT_LT(big.BytesUsed() * 10, kept);
}

// Columns of every width about the summaries' block sizes (8, 64, 512, 4096 points) and the
// chunks' (8192), their edges falling anywhere in a block or on a point, over times at a steady
// rate (where edges are found by arithmetic) and in bursts (where they are searched).
TEST(PlotStore, EnvelopeMatchesPointByPointAtEveryColumnWidth)
{
    std::mt19937_64 random(11);
    for (const bool steady : { true, false }) {
        TPlotStore store;
        const int series = store.SeriesFor("a");
        int64_t time = 1'000'000;
        for (int i = 0; i < 40'000; ++i) {
            // Bursts: runs of points a microsecond apart, then a pause.
            time += steady ? 10 : (random() % 16 == 0 ? 5000 : 1);
            store.Append(series, time, double(int64_t(random() % 20001) - 10000));
        }
        const std::vector<TPlotPoint> points = All(store, series);
        std::vector<TPlotColumn> columns;
        for (const TPlotXMode mode : { TPlotXMode::Time, TPlotXMode::Index }) {
            int64_t first = 0;
            int64_t last = 0;
            ASSERT_TRUE(store.Range(series, mode, first, last));
            const double perPoint = double(last - first) / double(points.size() - 1);
            for (const double width : { 1.0, 5.5, 8.0, 9.0, 63.25, 64.0, 65.0, 100.0, 511.0, 513.0,
                     1082.25, 4095.5, 4097.0, 9000.0, 20'000.0 }) {
                // An edge on a point's X, and one between points.
                for (const double offset : { 0.0, 0.37 }) {
                    const double x0 = double(first) + (offset + 3) * perPoint;
                    const int count = std::min(1000, int(double(points.size()) / width));
                    const double x1 = x0 + width * perPoint * count;
                    store.Envelope(series, mode, x0, x1, count, columns);
                    SCOPED_TRACE(testing::Message()
                        << (steady ? "steady" : "bursts") << " mode " << int(mode) << " width "
                        << width << " offset " << offset);
                    ExpectSameColumns(columns, PlainEnvelope(points, mode, x0, x1, count));
                }
            }
        }
    }
}

// A line's own stamp may put points far out in time; views reaching past every X there is.
// Times a multiple of 4096 apart, which doubles hold exactly out there, as the plain envelope
// needs.
TEST(PlotStore, EnvelopeOfPointsFarOutInTime)
{
    std::mt19937_64 random(5);
    for (const double base : { -4e18, 4e18 }) {
        TPlotStore store;
        const int series = store.SeriesFor("a");
        for (int i = 0; i < 20'000; ++i)
            store.Append(series, int64_t(base) + i * 4096, double(random() % 1000));
        const std::vector<TPlotPoint> points = All(store, series);
        int64_t first = 0;
        int64_t last = 0;
        ASSERT_TRUE(store.Range(series, TPlotXMode::Time, first, last));
        const double views[][2]
            = { { double(first), double(last) + 1 }, { -1e300, 1e300 }, { -1e19, 1e19 } };
        std::vector<TPlotColumn> columns;
        for (const auto& view : views) {
            for (const int count : { 7, 100 }) {
                store.Envelope(series, TPlotXMode::Time, view[0], view[1], count, columns);
                SCOPED_TRACE(testing::Message()
                    << base << ": " << view[0] << ".." << view[1] << " in " << count);
                ExpectSameColumns(
                    columns, PlainEnvelope(points, TPlotXMode::Time, view[0], view[1], count));
            }
        }
    }
}

TEST(PlotStore, NearestAndOrder)
{
    TPlotStore store;
    const int s = store.SeriesFor("x");
    store.Append(s, 100, 1);
    store.Append(s, 200, 2);
    store.Append(s, 150, 3); // earlier than the last: kept at the last time
    TPlotPoint point;
    // The stored times are 100, 200, 200, so 140 is nearest to the first. Had the third point kept
    // 150, it would have won.
    ASSERT_TRUE(store.Nearest(s, TPlotXMode::Time, 140, point));
    EXPECT_EQ(point.Y, 1);
    // Past the end the last point is found, and of the two at time 200 it is the later one.
    ASSERT_TRUE(store.Nearest(s, TPlotXMode::Time, 1000, point));
    EXPECT_EQ(point.Time, 200);
    EXPECT_EQ(point.Y, 3);
    ASSERT_TRUE(store.Nearest(s, TPlotXMode::Index, 0.6, point));
    EXPECT_EQ(point.Y, 2);
    ASSERT_TRUE(store.Nearest(s, TPlotXMode::Index, -5, point));
    EXPECT_EQ(point.Y, 1);
}

TEST(PlotStore, PointLimitDropsTheOldestAcrossSeries)
{
    TPlotStore store;
    const int a = store.SeriesFor("a");
    const int b = store.SeriesFor("b");
    for (int i = 0; i < 60'000; ++i) {
        store.Append(a, i, i);
        store.Append(b, i, -i);
    }
    EXPECT_EQ(store.PointCount(), 120'000);
    // Lowering the limit trims at once, without waiting for the next append: 120,000 points become
    // 100,000.
    store.SetPointLimit(1); // clamped to the lowest limit
    EXPECT_EQ(store.PointLimit(), TPlotStore::MinPointLimit);
    EXPECT_EQ(store.PointCount(), TPlotStore::MinPointLimit);
    EXPECT_EQ(store.DroppedPoints(), 20'000);
    EXPECT_EQ(store.Size(a) + store.Size(b), TPlotStore::MinPointLimit);
    // The oldest went: what is left of each series is its newest part.
    EXPECT_EQ(All(store, a).back().Y, 59'999);
    EXPECT_EQ(All(store, b).back().Y, -59'999);
    // Dropping does not renumber: the last index stays 59,999, so the first one left is 60,000
    // less the size.
    EXPECT_EQ(All(store, a).front().Index, 60'000 - store.Size(a));
    // Only 20,000 points went in total, so neither series can have lost more than that; the exact
    // split is left open.
    EXPECT_GE(store.Size(a), 40'000);
    EXPECT_GE(store.Size(b), 40'000);
    store.SetPointLimit(TPlotStore::MaxPointLimit + 1);
    EXPECT_EQ(store.PointLimit(), TPlotStore::MaxPointLimit);
    store.Clear();
    EXPECT_EQ(store.PointCount(), 0);
    EXPECT_EQ(store.SeriesCount(), 0);
}

TEST(PlotStore, BytesPerPointStayUnderSixteen)
{
    TPlotStore store;
    const int series[] = { store.SeriesFor("1"), store.SeriesFor("2"), store.SeriesFor("3"),
        store.SeriesFor("4") };
    for (int64_t i = 0; i < 1'000'000; ++i) {
        for (const int s : series)
            store.Append(s, i * 25, double(i));
    }
    // An 8-byte time and an 8-byte value would by themselves take 16 bytes a point, so the bound
    // leaves no room for overhead on top of plain storage.
    EXPECT_LE(double(store.BytesUsed()) / double(store.PointCount()), 16.0);
}

TEST(PlotFeed, ThousandKeysGiveThirtyTwoSeries)
{
    TPlotStore store;
    TPlotFeed feed(store);
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    feed.Feed(text, 5);
    EXPECT_EQ(store.SeriesCount(), TPlotStore::MaxSeries);
    // Values for keys that got no series are counted as dropped, while their lines still count as
    // lines.
    EXPECT_EQ(store.DroppedValues(), 1000 - TPlotStore::MaxSeries);
    EXPECT_EQ(store.Name(31), "key31");
    EXPECT_EQ(feed.Lines(), 1000u);
}

TEST(PlotFeed, LinesIntoSeriesWithTheirTimes)
{
    TPlotStore store;
    TPlotFeed feed(store);
    // The header names the two columns and counts as a line without numbers. The unfinished "3,"
    // waits for the next block, where it becomes "3,4".
    feed.Feed("t,v\n1,2\n3,", 10);
    feed.Feed("4\nno numbers\n>t:7:5\n", 20);
    feed.Feed("5\n", 30);
    EXPECT_EQ(feed.Lines(), 6u);
    EXPECT_EQ(feed.LinesWithoutNumbers(), 2u);
    ASSERT_EQ(store.SeriesCount(), 3);
    EXPECT_EQ(store.Name(0), "t");
    EXPECT_EQ(store.Name(1), "v");
    EXPECT_EQ(store.Name(2), "1");
    const std::vector<TPlotPoint> t = All(store, 0);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].Time, 10);
    // The line began in the first block; a line read with the one before is a microsecond after.
    EXPECT_EQ(t[1].Time, 11);
    EXPECT_EQ(t[2].Time, 7000); // its own stamp, in microseconds
    EXPECT_EQ(t[2].Y, 5);
    // Time order holds within a series: 30 is kept here although series t already reached 7000.
    EXPECT_EQ(All(store, 2).at(0).Time, 30);
    feed.Clear();
    EXPECT_EQ(store.PointCount(), 0);
    EXPECT_EQ(feed.Lines(), 0u);
}

} // namespace
