// The plot's parts below the window: axis ticks, the CSV rows, a file's stamps, and the view's
// drawing of many points per pixel column and its readout.

#include "app/plot/plot_axis.h"
#include "app/plot/plot_csv.h"
#include "app/plot/plot_feed.h"
#include "app/plot/plot_file.h"
#include "app/plot/plot_runs.h"
#include "app/plot/plot_view.h"

#include <QDateTime>
#include <QImage>
#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Writes every series of the store, in store order, and joins the pieces handed to the writer. The
// writer keeps returning true, so a stop by the writer cannot occur here and WritePlotCsv has to
// report success.
std::string Csv(const TPlotStore& store, const TPlotCsvRange& range = {})
{
    std::vector<int> series;
    for (int s = 0; s < store.SeriesCount(); ++s)
        series.push_back(s);
    std::string text;
    EXPECT_TRUE(WritePlotCsv(store, series, range, [&](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

// Microseconds since the epoch for a local clock time on one fixed day. Starting from local time
// makes the expected labels and rows the same in whatever time zone the tests run.
int64_t LocalUs(int h, int m, int s, int ms)
{
    return QDateTime(QDate(2026, 3, 4), QTime(h, m, s, ms)).toMSecsSinceEpoch() * 1000;
}

} // namespace

TEST(PlotAxis, NumberTicksFallOnRoundSteps)
{
    const struct {
        double Lo, Hi;
        int Most;
        QStringList Labels;
    } cases[] = {
        { 0, 10, 5, { "0", "2", "4", "6", "8", "10" } },
        { -0.35, 0.35, 4, { "-0.2", "0", "0.2" } },
        { 997, 1003.5, 3, { "1000" } },
        { 1e6, 5e6, 2, { "2e+06", "4e+06" } },
        { 1, 1, 5, {} },
        { 2, 1, 5, {} },
    };
    for (const auto& c : cases) {
        QStringList labels;
        for (const TPlotTick& tick : NumberTicks(c.Lo, c.Hi, c.Most))
            labels << tick.Label;
        EXPECT_EQ(labels, c.Labels) << c.Lo << ".." << c.Hi;
    }
}

// Steps follow clock units, and the label shows as much as the step needs: milliseconds at half a
// second, no seconds at a quarter of an hour. For 31 minutes and 3 ticks, 10.3 minutes goes up to
// 15, which leaves 12:00 and 12:15.
TEST(PlotAxis, TimeTicksFallOnTheLocalClock)
{
    const auto labels = [](double lo, double hi, int most) {
        QStringList texts;
        for (const TPlotTick& tick : TimeTicks(lo, hi, most))
            texts << tick.Label;
        return texts;
    };
    EXPECT_EQ(labels(LocalUs(12, 0, 0, 100), LocalUs(12, 0, 3, 0), 4),
        QStringList({ "12:00:01", "12:00:02", "12:00:03" }));
    EXPECT_EQ(labels(LocalUs(12, 0, 0, 0), LocalUs(12, 0, 0, 500), 2),
        QStringList({ "12:00:00.000", "12:00:00.500" }));
    EXPECT_EQ(
        labels(LocalUs(11, 58, 0, 0), LocalUs(12, 29, 0, 0), 3), QStringList({ "12:00", "12:15" }));
}

TEST(PlotCsv, OneRowPerLineWithEmptyCellsAndExactValues)
{
    TPlotStore store;
    TPlotFeed feed(store);
    // The 123 microseconds show that a row's time keeps all six decimals, past the milliseconds
    // QDateTime holds.
    const int64_t t = LocalUs(9, 30, 5, 0) + 123;
    // Lines of one block are a microsecond apart; each gives a row of its own.
    feed.Feed("a=0.1, b=1e-300\na=-3.25 b=4\n", t);
    // Only b has a value at this time, so the cell of a stays empty in the last row.
    feed.Feed("b=2\n", t + 1'000'000);
    EXPECT_EQ(Csv(store),
        "time,a,b\r\n"
        "2026-03-04T09:30:05.000123,0.1,1e-300\r\n"
        "2026-03-04T09:30:05.000124,-3.25,4\r\n"
        "2026-03-04T09:30:06.000123,,2\r\n");
    // The visible range only, by index.
    TPlotCsvRange range;
    range.Mode = TPlotXMode::Index;
    range.X0 = 1;
    // Both ends belong to the range: from 1 to 1 still gives the row of index 1.
    range.X1 = 1;
    EXPECT_EQ(Csv(store, range), "time,a,b\r\n2026-03-04T09:30:05.000124,-3.25,4\r\n");
    // A field holding a comma or a quote is put in quotes, and each quote inside it is doubled.
    EXPECT_EQ(CsvField("x,\"y\""), "\"x,\"\"y\"\"\"");
}

TEST(PlotCsv, LineNumbersAndAStopByTheWriter)
{
    TPlotStore store;
    TPlotFeed feed(store);
    feed.FeedLine("1 2", 1);
    feed.FeedLine("3 4", 2);
    TPlotCsvRange range;
    range.LineNumbers = true;
    EXPECT_EQ(Csv(store, range), "line,1,2\r\n1,1,2\r\n2,3,4\r\n");
    int pieces = 0;
    // The second call returns false, so the export must report failure and not call the writer a
    // third time.
    EXPECT_FALSE(
        WritePlotCsv(store, { 0, 1 }, range, [&](std::string_view) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
}

TEST(PlotFile, StampsAtLineStartsAreRead)
{
    const struct {
        const char* Line;
        // 0 is a real stamp, midnight, so a missing one needs a value outside the day.
        int64_t Us; // -1: no stamp
    } cases[] = {
        { "00:00:00.000 1", 0 },
        { "23:59:59.999 x", ((23 * 60 + 59) * 60 + 59) * 1'000'000LL + 999'000 },
        { "12:34:56.789 ", ((12 * 60 + 34) * 60 + 56) * 1'000'000LL + 789'000 },
        { "12:34:56.789", -1 },
        { "24:00:00.000 1", -1 },
        { "12:60:00.000 1", -1 },
        { "1:34:56.789 1", -1 },
        { "12:34:56,789 1", -1 },
    };
    for (const auto& c : cases) {
        const std::optional<int64_t> us = LineStampUs(c.Line);
        EXPECT_EQ(us.value_or(-1), c.Us) << c.Line;
    }
}

// Values 0 .. 10 over the image's height: the row each falls in, held inside the image.
TEST(PlotRuns, ValuesFallInTheirRowsAndStayInside)
{
    QImage image(8, 10, QImage::Format_RGB32);
    // The row is the distance from the top value, rounded down: 9.95 gives 0.05, row 0, and 0.5
    // gives 9.5, row 9. The value 0 would give row 10, one past the image, and is held at 9.
    const TPlotRuns runs(image, 0xffff0000, 0, 10, 10);
    // Converting a NaN or a double beyond int's range to int is undefined in C++, so such values
    // must be dealt with before the conversion.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double Y;
        int Row;
    } cases[] = { { 10, 0 }, { 9.95, 0 }, { 9, 1 }, { 5, 5 }, { 0.5, 9 }, { 0, 9 }, { 20, 0 },
        { -3, 9 }, { 1e300, 0 }, { -1e300, 9 }, { nan, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(runs.Row(c.Y), c.Row) << c.Y;
}

// A run sets exactly its column's pixels from its top row to its bottom row; at a device pixel
// ratio of 2 a column is two pixels wide and a run at least two rows high.
TEST(PlotRuns, RunsSetTheirColumnsPixelsOnly)
{
    const QRgb red = 0xffff0000, white = 0xffffffff;
    const struct {
        double Ratio;
        // The column counts logical pixels, while the rows are device pixels: at ratio 2, column 3
        // covers x 6 and 7, and row 4 is widened to rows 4 and 5. On the last row, 19, there is no
        // room below, so the run stays one row high.
        int Column, Top, Bottom;
        QRect Set; // in device pixels
    } cases[] = {
        { 1, 2, 3, 5, QRect(2, 3, 1, 3) },
        { 1, 0, 0, 0, QRect(0, 0, 1, 1) },
        { 1, 7, 9, 9, QRect(7, 9, 1, 1) },
        { 2, 3, 4, 4, QRect(6, 4, 2, 2) },
        { 2, 7, 2, 19, QRect(14, 2, 2, 18) },
        { 2, 0, 19, 19, QRect(0, 19, 2, 1) },
    };
    for (const auto& c : cases) {
        QImage image(int(8 * c.Ratio), int(10 * c.Ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(c.Ratio);
        image.fill(white);
        TPlotRuns(image, red, 0, 10, 10 * c.Ratio).Fill(c.Column, c.Top, c.Bottom);
        // Every pixel is compared, so a run spilling into a neighbouring column or row fails as
        // well as one too short.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                EXPECT_EQ(image.pixel(x, y), c.Set.contains(x, y) ? red : white)
                    << "ratio " << c.Ratio << " column " << c.Column << " at " << x << "," << y;
            }
        }
    }
}

class PlotViewTest : public ::testing::Test {
protected:
    // Declared before the view, which is built on it, so the store is also destroyed after the
    // view.
    TPlotStore FStore;
    TPlotView FView { FStore };
    void SetUp() override
    {
        FView.resize(464, 234); // a 400 x 200 plot area
        FView.SetXMode(TPlotXMode::Index);
        FView.SetSpan(TPlotSpan::All, 0);
    }
    // Rows of the plot area where column `x` has the series' colour.
    std::vector<int> ColouredRows(const QImage& image, int x, int series)
    {
        std::vector<int> rows;
        const QRect area = FView.PlotArea();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // The match is exact, so a pixel blended with the background does not count. Widget
            // coordinates are used as image coordinates, which needs a grab at a device pixel
            // ratio of 1.
            if (image.pixelColor(x, y) == TPlotView::SeriesColor(series))
                rows.push_back(y);
        }
        return rows;
    }
};

// A million points in 400 columns: each column spans its lowest to highest value, so a single
// spike among them still shows.
TEST_F(PlotViewTest, EachColumnDrawsItsLowestToHighest)
{
    const int s = FStore.SeriesFor("a");
    // Each column gets about 2500 points alternating between 0 and 10, and a single point of 100
    // falls in column 240.
    for (int i = 0; i < 1'000'000; ++i)
        FStore.Append(s, i, i == 600'000 ? 100.0 : (i % 2) * 10.0);
    const QImage image = FView.grab().toImage();
    const QRect area = FView.PlotArea();
    // The values run from 0 to 100, and the view adds 5 percent of that at each end.
    EXPECT_EQ(FView.Y0(), -5);
    EXPECT_EQ(FView.Y1(), 105);
    const int spike = area.left() + int(600'000.0 / (FView.X1() - FView.X0()) * area.width());
    const std::vector<int> rows = ColouredRows(image, spike, s);
    ASSERT_FALSE(rows.empty());
    // 100 lies 5 of 110 units below the top, about 9 of the 200 rows; the bound allows 11.
    EXPECT_LE(rows.front(), area.top() + area.height() * 6 / 110 + 1) << "the spike";
    const std::vector<int> plain = ColouredRows(image, area.left() + 100, s);
    ASSERT_FALSE(plain.empty());
    // QRect::bottom() is the last row inside, so the lower edge is one more. With Y0 at -5, the
    // value 10 is 15 units above that edge and 0 is 5 units above it.
    const double row10 = area.bottom() + 1 - 15.0 / 110 * area.height();
    const double row0 = area.bottom() + 1 - 5.0 / 110 * area.height();
    EXPECT_NEAR(plain.front(), row10, 1.5);
    EXPECT_NEAR(plain.back(), row0, 1.5);
    EXPECT_GE(int(plain.size()), int(row0 - row10)) << "a solid run from 0 to 10";
}

TEST_F(PlotViewTest, HiddenSeriesAreNotDrawnAndTheReadoutNamesTheNearestPoint)
{
    const int a = FStore.SeriesFor("a");
    const int b = FStore.SeriesFor("b");
    for (int i = 0; i < 5; ++i) {
        FStore.Append(a, i, i * 1.5);
        FStore.Append(b, i, 100 - i);
    }
    (void)FView.grab();
    const QRect area = FView.PlotArea();
    // Turns an index into a widget x through the view's current range, so the tests need not know
    // its margins.
    const auto xOf = [&](double index) {
        return area.left() + int((index - FView.X0()) / (FView.X1() - FView.X0()) * area.width());
    };
    EXPECT_EQ(
        FView.Readout(QPoint(xOf(2.2), area.center().y())), QStringList({ "2", "a: 3", "b: 98" }));
    EXPECT_TRUE(FView.Readout(QPoint(area.left() - 5, area.center().y())).isEmpty());

    FView.SetHidden(b, true);
    const QImage image = FView.grab().toImage();
    EXPECT_TRUE(ColouredRows(image, xOf(2), b).empty());
    EXPECT_FALSE(ColouredRows(image, xOf(2), a).empty());
    // The values of a end at 6, and 5 percent of 6 is 0.3; with b still counted the top would be
    // above 100.
    EXPECT_DOUBLE_EQ(FView.Y1(), 6.3) << "Y fits the shown series only";
    // 3.9 is nearest to index 4, and the hidden series is left out of the readout too.
    EXPECT_EQ(FView.Readout(QPoint(xOf(3.9), area.center().y())), QStringList({ "4", "a: 6" }));
}
