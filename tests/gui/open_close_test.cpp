// Opening and closing through a pseudo-terminal, and what the status line says.

#include "window_fixture.h"

#include "app/panel/side_panel.h"
#include "app/window/application.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>

#include <fcntl.h>

#include <asm/termbits.h>
#include <sys/ioctl.h>

// Drives the main window from its own controls against a real pseudo-terminal, then checks the
// button, status line, port boxes, lamps and port object together. `TPtyMaster` supplies the far
// end: its slave name goes into the port box, and closing it plays a device being pulled out. Each
// test makes its window before touching a control. The expected strings are exact, down to the
// spaces.
TEST_F(WindowTest, OpenAndCloseShowStateAndSettings)
{
    MakeWindow();
    TPtyMaster pty;
    // The picks are list positions, not values: 12, 2, 2, 2 must come out as 115200, Even, 7 and 2
    // in the status text below, so inserting an entry in a list breaks this test.
    Pick(Ui().ComboBox2, 12);
    Pick(Ui().ComboBox3, 2);
    Pick(Ui().ComboBox4, 2);
    Pick(Ui().ComboBox5, 2);
    OpenPty(pty);
    // A fatal assertion inside a helper returns only from the helper, so the test has to stop
    // itself here.
    if (::testing::Test::HasFatalFailure())
        return;
    auto& ui = Ui();
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: %1 Opened 115200 Even 7 2").arg(pty.SlaveName()));
    for (QComboBox* box : { ui.ComboBox1, ui.ComboBox2, ui.ComboBox3, ui.ComboBox4, ui.ComboBox5 })
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(ui.btnSend->isEnabled());
    EXPECT_FALSE(ui.ImageOff->isVisible());
    EXPECT_TRUE(ui.ImageOn->isVisible());
    EXPECT_TRUE(Window().Comm1().IsOpen());

    QTest::mouseClick(ui.btnSwitch, Qt::LeftButton);
    EXPECT_EQ(ui.btnSwitch->text(), QStringLiteral("Open COM"));
    EXPECT_EQ(Window().StatusText(), QStringLiteral(" STATUS: COM Port Closed"));
    for (QComboBox* box : { ui.ComboBox1, ui.ComboBox2, ui.ComboBox3, ui.ComboBox4, ui.ComboBox5 })
        EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(ui.btnSend->isEnabled());
    EXPECT_TRUE(ui.ImageOff->isVisible());
    EXPECT_FALSE(ui.ImageOn->isVisible());
    EXPECT_FALSE(Window().Comm1().IsOpen());
    EXPECT_EQ(ui.ComboBox3->currentText(), QStringLiteral("Even"));
}

TEST_F(WindowTest, TypedRateReachesTheLine)
{
    MakeWindow();
    TPtyMaster pty;
    Pick(Ui().ComboBox2, 0);
    // The keys are added to whatever the edit field holds after the pick, so the first entry must
    // leave nothing in front of 14400.
    QTest::keyClicks(Ui().ComboBox2->lineEdit(), QStringLiteral("14400"));
    OpenPty(pty);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: %1 Opened 14400 None 8 1").arg(pty.SlaveName()));
    // Line settings belong to the terminal, not to a descriptor, so a second descriptor sees what
    // the window set. `O_NOCTTY` keeps the terminal from becoming the test's controlling one.
    const int fd
        = ::open(pty.SlaveName().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // 14400 has no `B...` speed constant on Linux; `termios2` gives the rate as a plain number.
    termios2 tio {};
    ASSERT_EQ(ioctl(fd, TCGETS2, &tio), 0);
    ::close(fd);
    EXPECT_EQ(tio.c_ospeed, 14400u);
}

TEST_F(WindowTest, OpenFailureShowsTheErrorBoxAndStaysClosed)
{
    MakeWindow();
    Ui().ComboBox1->addItem(QStringLiteral("/dev/vandrel-no-such-port"));
    Pick(Ui().ComboBox1, 0);
    Ui().cbAutoSend->click();
    // The click started the timer; stopping it by hand leaves the box checked with the timer off,
    // so an open that wrongly restarted it would show.
    Window().Send().AutoSendTimer().stop();
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    // No wait: for a device path the box is up by the time the click returns, unlike a network
    // port.
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    const auto& box = FDialogs.Boxes[0];
    EXPECT_EQ(box.Text, QStringLiteral("Error opening serial port."));
    EXPECT_EQ(box.Icon, TMessageIcon::Error);
    EXPECT_EQ(box.Caption, ApplicationTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(box.Detail, QStringLiteral("No such file or directory"));
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
    EXPECT_EQ(Window().StatusText(), QStringLiteral(" STATUS:COM Port Closed"));
    EXPECT_FALSE(Window().Send().AutoSendTimer().isActive())
        << "a failed open leaves the timer alone";
    EXPECT_TRUE(Ui().ImageOff->isVisible());
}

// The port's name gives way, the words after it stay whole; the whole status is in the tooltip
// and Ctrl+C copies it; with the side panel shown the status line takes the panel's width.
TEST_F(WindowTest, ALongPortPathGivesWayToTheWordsAfterIt)
{
    MakeWindow();
    TPtyMaster pty;
    const QString link = FHome.filePath(
        QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0-with-a-long-by-id-name"));
    ASSERT_TRUE(QFile::link(pty.SlaveName(), link));
    Ui().ComboBox1->addItem(link);
    Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(Window().Comm1().IsOpen());
    const QString whole = QStringLiteral(" STATUS: %1 Opened 9600 None 8 1").arg(link);
    EXPECT_EQ(Window().StatusText(), whole);
    EXPECT_EQ(Ui().edStatus->toolTip(), whole);
    QLineEdit* status = Ui().edStatus;
    // At the default width the port keeps only the end of its name.
    const QString start = QStringLiteral(" STATUS: \u2026");
    const QString words = QStringLiteral(" Opened 9600 None 8 1");
    const QString shown = status->text();
    ASSERT_TRUE(shown.startsWith(start) && shown.endsWith(words)) << shown.toStdString();
    // Cuts out what stands between the ellipsis and the settings; it must be a true ending of the
    // link's path, at least four characters long.
    const QString end = shown.sliced(start.size(), shown.size() - start.size() - words.size());
    EXPECT_GE(end.size(), 4);
    EXPECT_TRUE(link.endsWith(end)) << shown.toStdString();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->width());

    // Emptied first, so that an old clipboard text cannot pass for the copy. The selection covers
    // only the shortened text, yet the whole status must arrive.
    QGuiApplication::clipboard()->clear();
    status->setFocus();
    status->selectAll();
    QTest::keyClick(status, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);

    // Taken before the panel appears, as the baseline for both the widening and the return to the
    // exact former layout.
    const int width = status->width();
    const QPoint rx = Ui().edRx->pos();
    Window().SetPanelShown(true);
    ASSERT_TRUE(WaitFor([&] { return status->width() == width + TSidePanel::Width; }));
    EXPECT_EQ(Ui().edRx->pos(), rx + QPoint(TSidePanel::Width, 0));
    EXPECT_GT(status->text().size(), shown.size());
    EXPECT_TRUE(status->text().endsWith(words));
    Window().SetPanelShown(false);
    ASSERT_TRUE(WaitFor([&] { return status->width() == width; }));
    EXPECT_EQ(Ui().edRx->pos(), rx);
    EXPECT_EQ(status->text(), shown);
}

TEST_F(WindowTest, TimerFollowsAutoSendAtEachTransition)
{
    MakeWindow();
    TPtyMaster pty;
    Ui().cbAutoSend->click();
    // The timer runs even with the port closed; opening and closing must each leave it running.
    EXPECT_TRUE(Window().Send().AutoSendTimer().isActive());
    OpenPty(pty);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(Window().Send().AutoSendTimer().isActive());
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    EXPECT_TRUE(Window().Send().AutoSendTimer().isActive()) << "closing keeps automatic sending on";
}

TEST_F(WindowTest, VanishedDeviceClosesThePortAndSaysSo)
{
    MakeWindow();
    Window().Port().SetReconnect(
        false); // with it, the window waits for the device (panel_port_test)
    TPtyMaster pty;
    OpenPty(pty);
    if (::testing::Test::HasFatalFailure())
        return;
    pty.Close();
    // The loss is noticed from the event loop, hence the wait. The checks after it do not wait, so
    // the rest of the window must change in the same step as the button.
    ASSERT_TRUE(WaitFor([&] { return Ui().btnSwitch->text() == QStringLiteral("Open COM"); }));
    EXPECT_EQ(Window().StatusText(), QStringLiteral(" STATUS: COM Port Lost"));
    EXPECT_FALSE(Window().Comm1().IsOpen());
    EXPECT_FALSE(Ui().btnSend->isEnabled());
    EXPECT_TRUE(Ui().ComboBox1->isEnabled());
    EXPECT_TRUE(Ui().ImageOff->isVisible());
}
