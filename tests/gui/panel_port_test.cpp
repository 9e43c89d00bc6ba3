// The port box and the "Port" section: a live list with descriptions, typed names, the rate the
// driver set, and reopening a lost port when its device returns.

#include "panel_fixture.h"

#include "app/ports/port_box.h"
#include "fakes/pty_pair.h"

#include <QAbstractItemView>
#include <QFile>
#include <termios.h>

namespace {

// Drives the main window's port box through its widgets and reads the outcome back from the status
// line, the dialogs and the port itself. Ports are faked by editing a sysfs tree in the test's own
// folder, and the devices opened are pseudo-terminals or fake controls. The window picks up a
// changed tree or a hang-up some time later, so a test makes the change and then waits for its
// effect. The reconnect tests build on the same window and add devices that vanish and come back.
QStringList Items(QComboBox* box)
{
    QStringList items;
    // Items keep the box's own order, so comparing the result also checks the sorting.
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class PortBoxTest : public PanelWindowTest {
protected:
    // Without a control the options keep the environment they came with, which lets the
    // pseudo-terminal tests open real device nodes. The 50 ms intervals keep the waits brief; a
    // test that must not see the watch at work passes a large watchMs instead.
    void MakeSysfsWindow(int watchMs = 50, std::shared_ptr<TFakeControl> control = nullptr)
    {
        MakeWindowWith([&](TFrmMainOptions& options) {
            options.SysfsRoot = FPorts.Root();
            options.PortWatchMs = watchMs;
            options.ReconnectCheckMs = 50;
            options.ByIdFolder = FSysfs.filePath(QStringLiteral("by-id"));
            if (control)
                options.CommEnvironment = FakeEnvironment(control);
        });
    }

    QString Status() { return Window().StatusText(); }

    TFakeSysfs FPorts { FSysfs.path() };
};

TEST_F(PortBoxTest, EntriesDescribeUsbAdaptersAndTheBoxShowsThePath)
{
    // Added as 10, then 2: comparing names as text would put ttyUSB10 first, since '1' sorts
    // before '2', so the order expected below needs the digits compared as a number.
    FPorts.AddUsbPort(QStringLiteral("ttyUSB10"), { "CP2102", "Silicon Labs", "0001", 0 });
    FPorts.AddUsbPort(QStringLiteral("ttyUSB2"), { "FT232R USB UART", "FTDI", "A10K3", 0 });
    FPorts.AddPort(QStringLiteral("ttyS1"));
    MakeSysfsWindow();
    QComboBox* box = Ui().ComboBox1;
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(Items(box), QStringList({ "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10" }));
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << PortItemText(box->model()->index(i, 0));
    EXPECT_EQ(shown,
        QStringList({ "/dev/ttyS1", "/dev/ttyUSB2 \u2014 FT232R USB UART (FTDI) A10K3",
            "/dev/ttyUSB10 \u2014 CP2102 (Silicon Labs) 0001" }));
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyS1"));
    // A port without a description shows none, not a placeholder.
    auto* info = Find<QLabel>("lbPortInfo");
    EXPECT_EQ(info->text(), QString());
    EXPECT_TRUE(info->isHidden());

    Pick(box, 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyUSB2"));
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyUSB2");
    EXPECT_EQ(info->text(), QStringLiteral("FT232R USB UART (FTDI) A10K3"));
    EXPECT_FALSE(info->isHidden());

    Pick(box, 0);
    EXPECT_TRUE(info->isHidden());
}

// Watched while closed: a new adapter appears, a gone one disappears, the choice stays while its
// device does and otherwise falls to the first port.
TEST_F(PortBoxTest, TheListFollowsAdaptersComingAndGoing)
{
    FPorts.AddUsbPort(QStringLiteral("ttyUSB0"), { "A", "M", "S0", 0 });
    FPorts.AddUsbPort(QStringLiteral("ttyUSB1"), { "B", "M", "S1", 0 });
    MakeSysfsWindow();
    QComboBox* box = Ui().ComboBox1;
    Pick(box, 1);

    // Sorts ahead of both others, so the chosen ttyUSB1 moves from index 1 to 2. The text staying
    // the same shows that the choice is kept by path and not by index.
    FPorts.AddUsbPort(QStringLiteral("ttyACM0"), { "C", "M", "S2", 0 });
    EXPECT_TRUE(WaitFor([&] { return box->count() == 3; }));
    EXPECT_EQ(Items(box), QStringList({ "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1" }));
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyUSB1"));

    FPorts.Remove(QStringLiteral("ttyUSB0"));
    EXPECT_TRUE(WaitFor([&] { return box->count() == 2; }));
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyUSB1");

    FPorts.Remove(QStringLiteral("ttyUSB1"));
    EXPECT_TRUE(WaitFor([&] { return box->count() == 1; }));
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyACM0");
    EXPECT_EQ(Find<QLabel>("lbPortInfo")->text(), QStringLiteral("C (M) S2"));
}

// With the scan all but off, only the opening drop-down can have read the list.
TEST_F(PortBoxTest, OpeningTheDropDownReadsTheListAgain)
{
    FPorts.AddPort(QStringLiteral("ttyS0"));
    // 3600000 ms is an hour, so the count of 1 below shows that the watch hasn't picked up the
    // added ttyS1.
    MakeSysfsWindow(3600000);
    QComboBox* box = Ui().ComboBox1;
    FPorts.AddPort(QStringLiteral("ttyS1"));
    EXPECT_EQ(box->count(), 1);
    // The box is editable, so a click in its text would only place the cursor; 5 pixels from the
    // right edge lands on the arrow.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
    EXPECT_TRUE(WaitFor([&] { return box->view()->isVisible(); }));
    EXPECT_EQ(Items(box), QStringList({ "/dev/ttyS0", "/dev/ttyS1" }));
    box->hidePopup();

    FPorts.AddPort(QStringLiteral("ttyS2"));
    box->setFocus();
    // Alt+Down opens the list from the keyboard. The count is checked with no wait, so the list
    // must be read before the key event returns.
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(box->count(), 3);
    box->hidePopup();
}

TEST_F(PortBoxTest, TypedPathsOpenAndAMissingOneGivesTheOpenFailureWithTheReason)
{
    MakeSysfsWindow();
    TPtyPair pty;
    const QString link = FSysfs.filePath(QStringLiteral("my-board"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlaveName()), link));
    TypeAndOpen(link);
    ASSERT_TRUE(IsOpen());
    // The status names the link as typed, not the pseudo-terminal it leads to.
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: %1 Opened 9600 None 8 1").arg(link));
    pty.Write({ 'h', 'i' });
    EXPECT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 2; }));
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);

    TypeAndOpen(FSysfs.filePath(QStringLiteral("no-such-port")));
    EXPECT_FALSE(IsOpen());
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Error opening serial port."));
    EXPECT_EQ(FDialogs.Boxes[0].Detail, QStringLiteral("No such file or directory"));
    EXPECT_EQ(Ui().ComboBox1->currentText(), FSysfs.filePath(QStringLiteral("no-such-port")));
}

TEST_F(PortBoxTest, TheStatusSaysWhenTheDriverSetAnotherRate)
{
    auto control = std::make_shared<TFakeControl>();
    MakeSysfsWindow(50, control);
    QComboBox* rate = Ui().ComboBox2;
    // keyClicks needs a line edit, and a combo box returns null from lineEdit() while it isn't
    // editable; entry 0 is therefore picked first.
    Pick(rate, 0);
    QTest::keyClicks(rate->lineEdit(), QStringLiteral("250000"));
    control->SetDriverRate(249600);
    TypeAndOpen(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(Status(),
        QStringLiteral(" STATUS: /dev/ttyUSB0 Opened 250000 (driver set 249600) None 8 1"));
    // isVisibleTo asks whether the label would show if the section did. The side panel is never
    // opened here, so isVisible would be false in both cases.
    EXPECT_TRUE(Find<QLabel>("lbDriverRate")->isVisibleTo(Find<QWidget>("gbPort")));
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);

    // With 0 the second open has no differing rate to report, so both the note in the status and
    // the label must go.
    control->SetDriverRate(0);
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: /dev/ttyUSB0 Opened 250000 None 8 1"));
    EXPECT_FALSE(Find<QLabel>("lbDriverRate")->isVisibleTo(Find<QWidget>("gbPort")));
}

// Adds a device that can be pulled and plugged in again behind one fixed path. The usual order is
// Plug, open, Unplug, wait for the close, then Plug with another pair.
class ReconnectTest : public PortBoxTest {
protected:
    // A pseudo-terminal behind a link of the test's own: "unplugging" removes the link first,
    // so a new pseudo-terminal that takes the old number is never reached through it.
    void Plug(TPtyPair& pty)
    {
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlaveName()), Link()));
    }
    void Unplug(TPtyPair& pty)
    {
        ASSERT_TRUE(QFile::remove(Link()));
        pty.CloseMaster();
    }
    QString Link() const { return FSysfs.filePath(QStringLiteral("board")); }
    QString Waiting() const
    {
        return QStringLiteral(" STATUS: COM Port Lost, waiting for it to return");
    }
};

TEST_F(ReconnectTest, ALostPseudoTerminalIsReopenedWithItsSettingsWhenItReturns)
{
    MakeSysfsWindow();
    EXPECT_TRUE(Find<QCheckBox>("cbReconnect")->isChecked());
    auto first = std::make_unique<TPtyPair>();
    Plug(*first);
    // Both picks differ from the 9600 and 1 stop bit of an untouched window, so the status after
    // the return proves that the settings were carried over.
    Pick(Ui().ComboBox2, 11); // 57600
    Pick(Ui().ComboBox5, 2); // 2 stop bits (a pseudo-terminal keeps no parity)
    Window().Line().SetFlowControl(TFlowControl::None);
    TypeAndOpen(Link());
    ASSERT_TRUE(IsOpen());

    Unplug(*first);
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(); }));
    EXPECT_EQ(Status(), Waiting());
    EXPECT_TRUE(Window().Port().WaitingForPort());
    EXPECT_EQ(Ui().ComboBox1->currentText(), Link()) << "the box keeps the lost port";

    TPtyPair second;
    Plug(second);
    ASSERT_TRUE(WaitFor([&] { return IsOpen(); }));
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: %1 Opened 57600 None 8 2").arg(Link()));
    EXPECT_FALSE(Window().Port().WaitingForPort());
    // Read from the new pseudo-terminal itself, because the status text alone wouldn't show that
    // the settings reached the line. A fresh Linux pseudo-terminal has IXON set, so finding it
    // clear means the reopening applied flow control None.
    const TPtyLine line = ReadPtyLine(second.Master());
    EXPECT_EQ(line.OutputSpeed, 57600u);
    EXPECT_EQ(line.IFlag & (IXON | IXOFF), 0u);
    EXPECT_NE(line.CFlag & CSTOPB, 0u);
    second.Write({ 'o', 'k' });
    EXPECT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 2; }));
}

// Identified by serial number and interface: it may come back under another name.
TEST_F(ReconnectTest, AUsbAdapterIsReopenedUnderItsNewName)
{
    auto control = std::make_shared<TFakeControl>();
    FPorts.AddUsbPort(QStringLiteral("ttyUSB0"), { "FT232R USB UART", "FTDI", "A10K3", 0 });
    // Each plug-in is a device of its own; the first one ends in a hang-up.
    auto current = std::make_shared<std::shared_ptr<TFakeControl>>(control);
    MakeWindowWith([&](TFrmMainOptions& options) {
        options.SysfsRoot = FPorts.Root();
        options.PortWatchMs = 50;
        options.ReconnectCheckMs = 50;
        // The lambda holds the outer pointer, so assigning to *current later changes which device
        // the next open reaches. Capturing control directly would keep returning to the device
        // that hung up.
        options.CommEnvironment.OpenDevice = [current](const std::string& name, int& error) {
            return (*current)->Open(name, error);
        };
    });
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(IsOpen());

    FPorts.Remove(QStringLiteral("ttyUSB0"));
    control->HangUp();
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(); }));
    EXPECT_EQ(Status(), Waiting());

    auto replugged = std::make_shared<TFakeControl>();
    *current = replugged;
    // Another adapter, and the same adapter's other interface, are not it.
    FPorts.AddUsbPort(QStringLiteral("ttyUSB1"), { "Other", "FTDI", "ZZ", 0 });
    // Same serial number but interface 1 instead of 0, so it must not count as the lost port.
    FPorts.AddUsbPort(QStringLiteral("ttyUSB2"), { "FT232R USB UART", "FTDI", "A10K3", 1 });
    // Waits until both newcomers are in the list; otherwise the status could still say "waiting"
    // just because they hadn't been seen yet.
    ASSERT_TRUE(WaitFor([&] { return Ui().ComboBox1->count() == 2; }));
    EXPECT_EQ(Status(), Waiting());
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB0"));
    FPorts.AddUsbPort(QStringLiteral("ttyUSB3"), { "FT232R USB UART", "FTDI", "A10K3", 0 });
    ASSERT_TRUE(WaitFor([&] { return IsOpen(); }));
    EXPECT_EQ(replugged->LastName(), "/dev/ttyUSB3");
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: /dev/ttyUSB3 Opened 9600 None 8 1"));
}

TEST_F(ReconnectTest, OpenCloseOrUncheckingReconnectEndsTheWait)
{
    MakeSysfsWindow();
    Window().SetPanelShown(true);
    TPtyPair first;
    Plug(first);
    TypeAndOpen(Link());
    ASSERT_TRUE(IsOpen());
    Unplug(first);
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(); }));
    ASSERT_TRUE(Window().Port().WaitingForPort());

    // "Open COM" while the device is still away: the usual failure, and no more waiting.
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    EXPECT_FALSE(Window().Port().WaitingForPort());
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Error opening serial port."));
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: COM Port Lost"));

    TPtyPair second;
    Plug(second);
    TypeAndOpen(Link());
    ASSERT_TRUE(IsOpen());
    Unplug(second);
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(); }));
    ASSERT_TRUE(Window().Port().WaitingForPort());
    QCheckBox* reconnect = Find<QCheckBox>("cbReconnect");
    // Clicks at the left, on the check mark itself, since a click beyond the label's text doesn't
    // toggle a check box.
    QTest::mouseClick(reconnect, Qt::LeftButton, {}, QPoint(6, reconnect->height() / 2));
    EXPECT_FALSE(Window().Port().Reconnect());
    EXPECT_FALSE(Window().Port().WaitingForPort());
    EXPECT_EQ(Status(), QStringLiteral(" STATUS: COM Port Lost"));
}
