// The window as it stands after start, before any user action.

#include "window_fixture.h"

#include <QDir>
#include <QFile>

namespace {

// A sysfs class folder: a device link for each port, and a type file for UART slots.
void AddTtyEntry(const QString& root, const QString& name, int uartType)
{
    QDir(root).mkpath(name);
    // The link leads back to the root folder itself, as these tests need a device link to exist
    // but nothing behind it.
    QFile::link(root, root + QLatin1Char('/') + name + QStringLiteral("/device"));
    // A negative type means no type file at all, which is how the USB and ACM entries below are
    // made.
    if (uartType >= 0) {
        QFile type(root + QLatin1Char('/') + name + QStringLiteral("/type"));
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(type.open(QIODevice::WriteOnly));
        type.write(QByteArray::number(uartType) + '\n');
    }
}

} // namespace

// Boxes and port component are checked separately, because an index set from code does not reach
// the port: the two sets of defaults have to agree on their own.
TEST_F(WindowTest, StartsInItsDefaultState)
{
    MakeWindow();
    auto& ui = Ui();
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("Vandrel"));
    EXPECT_EQ(ui.btnSwitch->text(), QStringLiteral("Open COM"));
    for (QComboBox* box : { ui.ComboBox1, ui.ComboBox2, ui.ComboBox3, ui.ComboBox4, ui.ComboBox5 })
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_FALSE(ui.ComboBox2->isEditable());
    EXPECT_EQ(ui.ComboBox2->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(ui.ComboBox3->currentText(), QStringLiteral("None"));
    EXPECT_EQ(ui.ComboBox4->currentText(), QStringLiteral("8"));
    EXPECT_EQ(ui.ComboBox5->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(ui.btnSend->isEnabled());
    // isVisible is true only when the parents are shown too, so these two checks depend on
    // MakeWindow having shown the window.
    EXPECT_TRUE(ui.ImageOff->isVisible());
    EXPECT_FALSE(ui.ImageOn->isVisible());
    // The timer stands still but already carries the interval that SpinEdit1 shows, 1000.
    EXPECT_FALSE(Window().Send().AutoSendTimer().isActive());
    EXPECT_EQ(Window().Send().AutoSendTimer().interval(), 1000);
    EXPECT_EQ(ui.edStatus->text(), QStringLiteral(" STATUS:COM Port Closed"));
    EXPECT_EQ(ui.edRx->text(), QStringLiteral("Rx:0"));
    EXPECT_EQ(ui.edTx->text(), QStringLiteral("Tx:0"));
    EXPECT_EQ(ui.btnStopShow->text(), QStringLiteral("Stop Show"));
    EXPECT_TRUE(ui.cbAutoClean->isChecked());
    EXPECT_FALSE(ui.cbRecHex->isChecked());
    EXPECT_FALSE(ui.cbsendHex->isChecked());
    EXPECT_FALSE(ui.cbAutoSend->isChecked());
    EXPECT_EQ(ui.SpinEdit1->text(), QStringLiteral("1000"));
    EXPECT_TRUE(ui.SpinEdit1->isEnabled());
    EXPECT_EQ(ui.edPath->text(), FHome.path() + QStringLiteral("/COMRec/"));
    EXPECT_EQ(ui.edSendFile->text(), QStringLiteral("None File Selected"));
    EXPECT_FALSE(Window().Pinned());
    EXPECT_EQ(Window().Comm1().BaudRate(), 9600u);
    EXPECT_EQ(Window().Comm1().Parity(), TParity::None);
    EXPECT_EQ(Window().Comm1().ByteSize(), TByteSize::_8);
    EXPECT_EQ(Window().Comm1().StopBits(), TStopBits::_1);
    EXPECT_FALSE(Window().Comm1().IsOpen());
}

TEST_F(WindowTest, DefaultFolderIsComRecInHome)
{
    // The window is built by hand because MakeWindow sets SaveFolder, and the default shows only
    // when that option is left alone. SysfsRoot is still set, which keeps the real ports of the
    // machine out of the test.
    TFrmMainOptions options;
    options.SysfsRoot = FSysfs.path();
    TFrmMain window(FDialogs, options);
    EXPECT_EQ(TFormControls(window).edPath->text(), QDir::homePath() + QStringLiteral("/COMRec/"));
}

TEST_F(WindowTest, PortListIsSortedAndFirstPortSelected)
{
    // The entries are made out of order and before the window, whose list is expected to be full
    // as soon as it is up. Of the six, ttyS0 drops out for its type 0 and tty1 for its missing
    // device link. Plain text order would put ttyUSB10 before ttyUSB2.
    const QString root = FSysfs.path();
    AddTtyEntry(root, QStringLiteral("ttyUSB2"), -1);
    AddTtyEntry(root, QStringLiteral("ttyUSB10"), -1);
    AddTtyEntry(root, QStringLiteral("ttyACM0"), -1);
    AddTtyEntry(root, QStringLiteral("ttyS0"), 0); // an empty 8250 slot
    AddTtyEntry(root, QStringLiteral("ttyS1"), 4);
    QDir(root).mkpath(QStringLiteral("tty1")); // no device link
    MakeWindow();
    QStringList items;
    for (int i = 0; i < Ui().ComboBox1->count(); ++i)
        items << Ui().ComboBox1->itemText(i);
    // Natural order: numbers within names compare as numbers.
    EXPECT_EQ(
        items, QStringList({ "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10" }));
    EXPECT_EQ(Ui().ComboBox1->currentIndex(), 0);
    // The first port reaches the component without a Pick, unlike later selections made from code.
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyACM0");
}

TEST_F(WindowTest, NoPortsLeavesTheListEmptyAndOpeningFails)
{
    MakeWindow();
    EXPECT_EQ(Ui().ComboBox1->count(), 0);
    EXPECT_EQ(Ui().ComboBox1->currentIndex(), -1);
    EXPECT_EQ(Window().Comm1().CommName(), "");
    // An empty list is no error in itself; the message comes only with the attempt to open.
    EXPECT_TRUE(FDialogs.Boxes.empty());
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Error opening serial port."));
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
}

TEST_F(WindowTest, ResizingGrowsOnlyThePanes)
{
    MakeWindow();
    const QRect memo2 = Ui().Memo2->geometry();
    const QRect exit = Ui().BitBtn1->geometry();
    // The window places these two itself; at the base size they keep their places in the row.
    EXPECT_EQ(exit.topLeft(), QPoint(651, 89));
    // QRect::right() is left + width - 1, so 728 is the last pixel column inside the pane, not the
    // one after it.
    EXPECT_EQ(memo2.right(), 728);
    EXPECT_TRUE(Ui().Panel2->rect().contains(exit));
    const QRect left = Ui().Panel3->geometry();
    const QSize pane = Ui().Memo1->size();
    Window().resize(Window().width() + 100, Window().height() + 60);
    // One pass of the event loop delivers pending layout and resize events before the geometry is
    // read.
    QTest::qWait(0);
    EXPECT_EQ(Ui().Panel2->height(), 115);
    EXPECT_EQ(Ui().Panel3->width(), left.width());
    // Memo1 takes the whole growth in both directions. Memo2 gets the 100 in width only, since the
    // height of Panel2 is fixed, and the button keeps its size and moves right by the same 100.
    EXPECT_EQ(Ui().Memo1->size(), pane + QSize(100, 60));
    EXPECT_EQ(Ui().Memo2->geometry(), memo2.adjusted(0, 0, 100, 0));
    EXPECT_EQ(Ui().BitBtn1->geometry(), exit.translated(100, 0));
    EXPECT_TRUE(Ui().Panel2->rect().contains(Ui().BitBtn1->geometry()));
}

TEST_F(WindowTest, WindowCannotShrinkBelowItsLeastOuterSize)
{
    MakeWindow();
    // What the window frame adds around the client area, in each direction.
    const QSize frame = Window().frameGeometry().size() - Window().geometry().size();
    const QSize base = Window().BaseClientSize();
    EXPECT_EQ(Window().minimumSize(), LeastClientSize(frame, base));
    EXPECT_EQ(Window().size(), base) << "the base client size survives the bound";
    // The figures in the rows hold for this base size only, so another one stops the test here.
    ASSERT_EQ(base, QSize(733, 424));
    // The least outer size works out as 627 x 444, and the frame is taken off it: 627 - 10 = 617
    // and 444 - 30 = 414. With the thin frame 444 - 2 = 442 would exceed the base height, so 424
    // is the limit. The assumed frame is 16 x 39, giving 611 and 405.
    const struct {
        QSize frame, least;
    } rows[] = {
        { QSize(10, 30), QSize(617, 414) },
        { QSize(2, 2), QSize(625, 424) }, // a thin frame: the base height still fits
        { QSize(0, 0), QSize(611, 405) }, // not framed yet: a usual frame is assumed
    };
    for (const auto& row : rows)
        EXPECT_EQ(LeastClientSize(row.frame, base), row.least);
}
