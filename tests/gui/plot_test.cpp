// The plot window in the running window: lines from a pseudo-terminal become points whatever the
// pane shows, the ways to open it, pause and follow, CSV export, a saved log and its place.

#include "app/plot/plot_controller.h"
#include "app/plot/plot_legend.h"
#include "app/plot/plot_window.h"
#include "app/settings/window_settings.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Gathers the Y values of one series in the order the store hands them out. The upper index of
// 1e18 lies far beyond what these tests feed, so no point is cut off.
std::vector<double> Values(const TPlotStore& store, int series)
{
    std::vector<double> values;
    store.ForEach(series, TPlotXMode::Index, 0, 1e18,
        [&](const TPlotPoint& point) { values.push_back(point.Y); });
    return values;
}

// Reads the names from the legend's boxes, not from the store, so the result can trail the data by
// a frame. Callers wait for the legend before they compare.
QStringList LegendNames(TPlotWindow& plot)
{
    QStringList names;
    for (int s = 0; s < plot.Legend().Count(); ++s)
        names << plot.Legend().Box(s)->text();
    return names;
}

} // namespace

class PlotTest : public WindowTest {
protected:
    TPlotController& Plot() { return Window().Plot(); }
    const TPlotStore& Store() { return Plot().Store(); }
    // Opens the plot as the user would, by the side panel's button.
    TPlotWindow& OpenByButton()
    {
        Window().SetPanelShown(true);
        QTest::mouseClick(Find<QPushButton>("btnPlot"), Qt::LeftButton);
        EXPECT_NE(Plot().Window(), nullptr);
        return *Plot().Window();
    }
    // Waits for at least `count` points over all series together, then demands exactly that
    // number: a point too many fails at once instead of running into the timeout. A line with two
    // numbers counts as two points, so the argument is lines times columns.
    bool WaitForPoints(int64_t count)
    {
        return WaitFor([&] { return Store().PointCount() >= count; })
            && Store().PointCount() == count;
    }
};

TEST_F(PlotTest, LinesFromThePortBecomePointsWhateverThePaneShows)
{
    MakeWindow();
    TPlotWindow& plot = OpenByButton();
    EXPECT_TRUE(plot.isVisible());
    EXPECT_TRUE(plot.isWindow());
    EXPECT_EQ(plot.windowTitle(), QStringLiteral("Vandrel \u2014 Plot"));
    TPtyMaster pty;
    ASSERT_NO_FATAL_FAILURE(OpenPty(pty));
    // The first line holds no number and gives no point, only the series' names. The other two
    // lines hold two numbers each, which makes the 4 points awaited below.
    pty.Write("temp,hum\r\n1.5,40\r\n2.5,41\r\n");
    ASSERT_TRUE(WaitForPoints(4));

    // Hex, Stop Show and clearing the pane change nothing in the plot.
    Ui().cbRecHex->setChecked(true);
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    QTest::mouseClick(Ui().Button6, Qt::LeftButton);
    pty.Write("3.5,42\n");
    ASSERT_TRUE(WaitForPoints(6));
    // Sent bytes shown in the pane are never plotted; the line after them is the barrier.
    Window().Receive().SetShowSent(true);
    // If the echo were plotted, its two numbers could bring the count to 8 before the barrier line
    // does. The wait alone would then pass, so it is the value lists below, free of 99, that
    // settle it.
    Window().Receive().EchoSent("99,99\n");
    pty.Write("4.5,43\n");
    ASSERT_TRUE(WaitForPoints(8));
    ASSERT_EQ(Store().SeriesCount(), 2);
    EXPECT_EQ(Values(Store(), 0), (std::vector<double> { 1.5, 2.5, 3.5, 4.5 }));
    EXPECT_EQ(Values(Store(), 1), (std::vector<double> { 40, 41, 42, 43 }));
    EXPECT_EQ(Plot().Feed().LinesWithoutNumbers(), 1u) << "the header";

    // Within a frame the legend names the series and the view has painted them.
    ASSERT_TRUE(WaitFor([&] { return plot.Legend().Count() == 2; }));
    EXPECT_EQ(LegendNames(plot), QStringList({ "temp", "hum" }));
    EXPECT_GT(plot.View().Frames(), 0);
    EXPECT_TRUE(plot.StatusText().startsWith(QStringLiteral("8 points in 2 series")))
        << plot.StatusText().toStdString();
}

TEST_F(PlotTest, PaneMenuAndShortcutOpenIt)
{
    MakeWindow();
    // The menu is handed over without a parent here, so the test owns it and has to delete it.
    std::unique_ptr<QMenu> menu(Window().CreatePaneMenu(nullptr));
    QAction* item = menu->findChild<QAction*>(QStringLiteral("actPlot"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Plot\u2026"));
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    item->trigger();
    ASSERT_NE(Plot().Window(), nullptr);
    EXPECT_TRUE(Plot().Window()->isVisible());
    // Closing only hides the plot: the controller still returns the same kind of pointer, which is
    // used again right after and after the shortcut.
    Plot().Window()->close();
    EXPECT_FALSE(Plot().Window()->isVisible());

    // The key press stands for a shortcut, and Qt matches shortcuts against the active window.
    // Without the wait the press could come too early and open nothing.
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QTest::keyClick(&Window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Plot().Window()->isVisible());
}

TEST_F(PlotTest, PauseHoldsTheViewWhileDataIsStoredAndFollowReturnsToLive)
{
    MakeWindow();
    TPlotWindow& plot = OpenByButton();
    TPtyMaster pty;
    ASSERT_NO_FATAL_FAILURE(OpenPty(pty));
    // A span of 10 points on the index axis makes the edges of the view plain numbers that can be
    // worked out from the count of lines.
    plot.SetSpan(TPlotSpan::Points, 10);
    plot.View().SetXMode(TPlotXMode::Index);
    pty.Write("1\n2\n3\n");
    ASSERT_TRUE(WaitForPoints(3));
    // The frame is asked for by hand, so that the right edge read below already belongs to these
    // three points and does not depend on when the next frame falls due.
    plot.ShowFrame();
    QTest::mouseClick(Find<QPushButton>("btnPlotPause"), Qt::LeftButton);
    EXPECT_TRUE(plot.View().Paused());
    const double shown = plot.View().X1();
    // Twelve more one-number lines bring the store from 3 to 15 points, which shows that storing
    // goes on during the pause. The frame and repaint after it give the view its chance to move,
    // and it must not take it.
    pty.Write("4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n");
    ASSERT_TRUE(WaitForPoints(15));
    plot.ShowFrame();
    plot.View().repaint();
    EXPECT_EQ(plot.View().X1(), shown);

    QTest::mouseClick(Find<QPushButton>("btnPlotFollow"), Qt::LeftButton);
    plot.View().repaint();
    EXPECT_FALSE(Find<QPushButton>("btnPlotPause")->isChecked());
    // The last 10 points: index 5 to 14, the newest just inside the right edge.
    EXPECT_EQ(plot.View().X0(), 5);
    EXPECT_GT(plot.View().X1(), 14);
    EXPECT_LT(plot.View().X1(), 15);

    // A wheel turn zooms and pauses.
    const QPoint middle = plot.View().PlotArea().center();
    // One notch of an ordinary wheel is an angle of 120. The event is sent, not posted, so it has
    // been handled by the time the checks below read the button and the edges.
    QWheelEvent wheel(middle, plot.View().mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot.View(), &wheel);
    EXPECT_TRUE(Find<QPushButton>("btnPlotPause")->isChecked());
    EXPECT_LT(plot.View().X1() - plot.View().X0(), 10);
}

TEST_F(PlotTest, ExportedCsvHoldsWhatWasFed)
{
    MakeWindow();
    TPlotWindow& plot = OpenByButton();
    TPtyMaster pty;
    ASSERT_NO_FATAL_FAILURE(OpenPty(pty));
    // Three lines with 2, 1 and 2 named numbers make 5 points. They mix ':' and '=' with and
    // without spaces, an exponent, and a line that leaves out one of the series.
    pty.Write("temp: 23.64, hum=41\nhum=42\ntemp:-1e-3 hum=0.1\n");
    ASSERT_TRUE(WaitForPoints(5));
    const QString path = FHome.filePath(QStringLiteral("plot.csv"));
    // The answer of the save dialog is laid down before the action runs, as the export asks for
    // its path while it is triggered.
    FDialogs.NextSaveFile = path;
    Find<QPushButton>("btnPlotExport")->menu()->findChild<QAction*>("actExportAll")->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // A header and three data rows, each ended by CR LF, split into 5 parts; the last part is the
    // empty text after the final line end.
    ASSERT_EQ(rows.size(), 5) << rows.join('|').toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("time,temp,hum"));
    const QRegularExpression time(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6},)"));
    // What follows the time in each row: a series missing from a line leaves its cell empty, as in
    // ",42", and -1e-3 comes out as -0.001.
    const QStringList values = { "23.64,41", ",42", "-0.001,0.1" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(time.match(rows[i + 1]).hasMatch()) << rows[i + 1].toStdString();
        EXPECT_EQ(rows[i + 1].section(',', 1), values[i]);
    }
    EXPECT_EQ(rows[4], QString());
    EXPECT_TRUE(plot.StatusText().contains(QStringLiteral("Exported to ") + path));
}

TEST_F(PlotTest, SavedLogIsPlottedByItsStampsOrLineNumbers)
{
    MakeWindow();
    const QString stamped = FHome.filePath(QStringLiteral("stamped.log"));
    QFile file(stamped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first two lines fill two unnamed columns, and "a=5" starts a series of its own, hence
    // three series. Its index is 2.
    file.write("10:00:00.000 1,2\r\n10:00:00.250 3,4\r\n10:00:01.500 a=5\r\n");
    file.close();
    TPlotWindow* plot = Plot().OpenFile(stamped);
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->windowTitle().endsWith(QStringLiteral("stamped.log")));
    // The file is still being read when the window is returned, so the store may be looked at only
    // after the status says it was read whole.
    ASSERT_TRUE(WaitFor([&] { return plot->StatusText().contains(QStringLiteral("read whole")); }));
    ASSERT_EQ(plot->Store().SeriesCount(), 3);
    int64_t first = 0, last = 0;
    ASSERT_TRUE(plot->Store().Range(0, TPlotXMode::Time, first, last));
    // Times are in microseconds: from 10:00:00.000 to 10:00:00.250 is 250'000. Dividing by 1000
    // below gives the milliseconds QDateTime takes.
    EXPECT_EQ(last - first, 250'000);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(first / 1000).time(), QTime(10, 0));
    ASSERT_TRUE(plot->Store().Range(2, TPlotXMode::Time, first, last));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(first / 1000).time(), QTime(10, 0, 1, 500));
    EXPECT_FALSE(plot->View().LineNumbers());

    const QString plain = FHome.filePath(QStringLiteral("plain.txt"));
    QFile plainFile(plain);
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.write("x y\n5 6\n7 8");
    plainFile.close();
    plot = Plot().OpenFile(plain);
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(WaitFor([&] { return plot->StatusText().contains(QStringLiteral("read whole")); }));
    EXPECT_TRUE(plot->View().LineNumbers());
    ASSERT_TRUE(plot->Store().Range(1, TPlotXMode::Time, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    // The legend follows the store at the next frame.
    EXPECT_TRUE(WaitFor([&] {
        return LegendNames(*plot) == QStringList({ "x", "y" });
    })) << LegendNames(*plot).join(QLatin1Char(',')).toStdString();

    // A file that cannot be opened gives no window but one message box that names it.
    EXPECT_EQ(Plot().OpenFile(FHome.filePath(QStringLiteral("missing.log"))), nullptr);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_TRUE(FDialogs.Boxes[0].Text.contains(QStringLiteral("missing.log")));
}

// The plot goes on collecting while its window is closed, and the reader thread goes with the
// main window while lines are still on their way.
TEST_F(PlotTest, ClosingThePlotOrTheWindowWhileLinesFlow)
{
    MakeWindow();
    TPlotWindow& plot = OpenByButton();
    const QPointer<TPlotWindow> watched(&plot);
    TPtyMaster pty;
    ASSERT_NO_FATAL_FAILURE(OpenPty(pty));
    // Builds 2000 lines "i,-i" counting up from `first`, which is 4000 points a call. Two calls
    // make the 8000 awaited below.
    const auto lines = [](int first) {
        QByteArray text;
        for (int i = first; i < first + 2000; ++i)
            text += QByteArray::number(i) + ',' + QByteArray::number(-i) + "\r\n";
        return text;
    };
    pty.Write(lines(0));
    plot.close();
    pty.Write(lines(2000));
    ASSERT_TRUE(WaitForPoints(8000));
    const std::vector<double> values = Values(Store(), 0);
    // Each value equals its own index only if no line was lost, doubled or reordered while the
    // window was being closed.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], double(i));
    EXPECT_EQ(Plot().Feed().Lines(), 4000u);

    // Nothing waits for these lines, so the main window is destroyed while they may still be under
    // way. `plot` dangles from then on; only the QPointer may be asked.
    pty.Write(lines(4000));
    FControls.reset();
    FWindow.reset();
    EXPECT_TRUE(watched.isNull()) << "the plot window goes with the main window";
}

// A reader that fell behind by its whole hand-over is said until "Clear".
TEST_F(PlotTest, BytesNotPlottedAreSaidUntilClear)
{
    // Store, feed and window are put together by hand, without a port or a main window, so that
    // losses can be reported directly. The window is declared last and so is destroyed before the
    // two objects it was given.
    TPlotStore store;
    TPlotFeed feed(store);
    TPlotWindow plot(store, feed, FDialogs, nullptr);
    feed.Feed("1,2\n", 1);
    feed.CountLost(70'000);
    // Losses add up until they are cleared: 70'000 + 536 = 70536.
    feed.CountLost(536);
    plot.ShowFrame();
    EXPECT_TRUE(plot.StatusText().contains(
        QStringLiteral("70536 received bytes not plotted: reading fell behind")))
        << plot.StatusText().toStdString();
    QTest::mouseClick(plot.findChild<QPushButton*>(QStringLiteral("btnPlotClear")), Qt::LeftButton);
    // Comparing the whole text shows that clearing drops the notice of lost bytes as well as the
    // stored points.
    EXPECT_EQ(plot.StatusText(), QStringLiteral("0 points in 0 series"));
}

TEST_F(PlotTest, PlaceAndSizeComeBackAtTheNextStart)
{
    const QString config = FHome.filePath(QStringLiteral("config/Vandrel.conf"));
    // One start of the program: a new main window with settings read from the same file each time,
    // which is all that carries the place from one run to the next.
    const auto start = [&] {
        MakeWindow();
        auto settings
            = std::make_unique<TWindowSettings>(Window().SettingsTargets(), config, FSysfs.path());
        settings->Apply();
        return settings;
    };
    auto settings = start();
    Plot().Open();
    Plot().Window()->setGeometry(QRect(120, 90, 640, 380));
    // The geometry is read back instead of using the rectangle asked for, since a window system
    // may adjust it.
    const QRect placed = Plot().Window()->geometry();
    ASSERT_TRUE(Window().close());
    EXPECT_FALSE(Plot().Window()->isVisible()) << "it closes with the main window";
    // These settings were built on the first window's targets, so they are dropped before start()
    // makes the second window.
    settings.reset();

    settings = start();
    Plot().Open();
    EXPECT_EQ(Plot().Window()->geometry(), placed);
}
