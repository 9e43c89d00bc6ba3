// The window with remembered settings: what comes back at the next start, what falls back, and
// the command line's values for one run.

#include "app/dialogs/status_sink.h"
#include "app/log/log_controller.h"
#include "app/plot/plot_controller.h"
#include "app/plot/plot_window.h"
#include "app/receive/pane/hex_rows.h"
#include "app/settings/window_settings.h"
#include "support/fake_sysfs.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// Fixture for windows that remember settings. Tests start a window through Start or Restart and
// act on it as a user would, then judge the result from the next window or straight from the
// settings file. Nothing but that file and the fake device tree carries over from one window to
// the next, because Make builds window, controls and settings anew. WriteConfig and ReadConfig go
// around the window, so a test can plant a state no user could click together, or see what was
// really stored.
class SettingsRestore : public WindowTest {
protected:
    // Tests count on these three names and their order in the port list: entry 0 is /dev/ttyACM0,
    // the fallback, and entry 2 is /dev/ttyUSB1. Another port here would shift the indices passed
    // to Pick.
    void SetUp() override
    {
        WindowTest::SetUp();
        FFakeSysfs = std::make_unique<TFakeSysfs>(FSysfs.path());
        for (const char* name : { "ttyACM0", "ttyUSB0", "ttyUSB1" })
            FFakeSysfs->AddPort(QString::fromLatin1(name));
    }

    // FSettings was built on targets handed out by the window, so it goes before the base class
    // takes its turn.
    void TearDown() override
    {
        FSettings.reset();
        WindowTest::TearDown();
    }

    // The folder "config" is not created here. QSettings makes it when it first writes, but a test
    // that puts its own bytes or a pipe at this path has to call mkpath first.
    QString ConfigFile() const { return FHome.filePath(QStringLiteral("config/Vandrel.conf")); }

    // Makes the window as the program does: settings applied before it is first shown.
    void Start(const QString& arguments = {}) { Make(true, arguments); }
    // The same window with nothing remembered.
    void StartWithoutSettings() { Make(false, {}); }

    // Replaces whatever window is there, so it may be called many times in one test. The ASSERT at
    // its end leaves only this function: after a failed start the calling test still runs on.
    void Make(bool remembering, const QString& arguments)
    {
        // The users go before the used: settings and controls both refer to the window, which is
        // therefore destroyed last.
        FSettings.reset();
        FControls.reset();
        FWindow.reset();
        TFrmMainOptions options;
        options.SysfsRoot = FFakeSysfs->Root();
        options.Clock = [this] { return FNow; };
        options.SaveFolder = FHome.path() + QStringLiteral("/COMRec/");
        FWindow = std::make_unique<TFrmMain>(FDialogs, options);
        // Without remembering, FSettings stays null, so a test must not ask it for
        // GeometryRestored() after StartWithoutSettings().
        if (remembering) {
            FSettings = std::make_unique<TWindowSettings>(FWindow->SettingsTargets(), ConfigFile(),
                FFakeSysfs->Root(), FHome.filePath(QStringLiteral("by-id")));
            // The program name goes first, as in argv. The rest is cut at spaces with no quoting,
            // so "--baud 57600 --open" becomes three arguments and a value with a space in it
            // cannot be passed this way.
            FSettings->Apply(ParseCommandLine(QStringList { QStringLiteral("vandrel") }
                + arguments.split(' ', Qt::SkipEmptyParts)));
        }
        FControls = std::make_unique<TFormControls>(*FWindow);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    // Closes the window as the user would and starts the program again.
    void Restart(const QString& arguments = {})
    {
        // The close has to come while FSettings still exists, so that what is saved at closing,
        // such as the geometry, reaches the file. Make alone would merely destroy the window.
        ASSERT_TRUE(Window().close());
        Start(arguments);
    }

    // The QSettings object is local because its destructor writes the file out: on return the next
    // Start finds the values there.
    void WriteConfig(const TRememberedSettings& settings)
    {
        QSettings file(ConfigFile(), QSettings::IniFormat);
        settings.Save(file);
    }

    // Goes through a QSettings of its own, so the answer is what was stored and not what the
    // window happens to show.
    TRememberedSettings ReadConfig() const
    {
        TRememberedSettings settings;
        settings.Load(QSettings(ConfigFile(), QSettings::IniFormat));
        return settings;
    }

    // Everything a start restores, as text, so two windows compare in one line.
    QStringList Snapshot()
    {
        // Positions matter: ChoicesComeBackAtTheNextStart takes entry 0 as the port, 7 as the save
        // folder and 8 as the status line. A new value belongs at the end, or those indices must
        // move with it.
        auto& ui = Ui();
        // The serial settings appear twice, as the boxes show them and as the port object holds
        // them. A value that came back in a box but never reached the port still makes two
        // snapshots differ.
        const TComm& comm = Window().Comm1();
        return {
            ui.ComboBox1->currentText(),
            ui.ComboBox2->currentText() + (ui.ComboBox2->isEditable() ? " typed" : " listed"),
            ui.ComboBox3->currentText(),
            ui.ComboBox4->currentText(),
            ui.ComboBox5->currentText(),
            QStringLiteral("rxhex=%1 clear=%2 txhex=%3 auto=%4")
                .arg(ui.cbRecHex->isChecked())
                .arg(ui.cbAutoClean->isChecked())
                .arg(ui.cbsendHex->isChecked())
                .arg(ui.cbAutoSend->isChecked()),
            ui.SpinEdit1->text()
                + QStringLiteral(" ms, timer %1").arg(Window().Send().AutoSendTimer().interval()),
            ui.edPath->text(),
            Window().StatusText(),
            QStringLiteral("comm %1 %2 %3 %4 %5 xon=%6/%7 cts=%8 dtr=%9 rts=%10")
                .arg(QString::fromStdString(comm.CommName()))
                .arg(comm.BaudRate())
                .arg(static_cast<int>(comm.Parity()))
                .arg(static_cast<int>(comm.ByteSize()))
                .arg(static_cast<int>(comm.StopBits()))
                .arg(comm.Outx_XonXoffFlow())
                .arg(comm.Inx_XonXoffFlow())
                .arg(comm.Outx_CtsFlow())
                .arg(static_cast<int>(comm.DtrControl()))
                .arg(static_cast<int>(comm.RtsControl())),
            QStringLiteral("line end=%1 escapes=%2 delays=%3/%4")
                .arg(Control<QComboBox>("cmbLineEnd")->currentText())
                .arg(Control<QCheckBox>("cbEscapes")->isChecked())
                .arg(Control<QSpinBox>("spCharDelay")->value())
                .arg(Control<QSpinBox>("spLineDelay")->value()),
            QStringLiteral("flow=%1 dtr=%2 rts=%3 reconnect=%4 panel=%5")
                .arg(static_cast<int>(Window().Line().FlowControl()))
                .arg(Window().Line().Dtr())
                .arg(Window().Line().Rts())
                .arg(Window().Port().Reconnect())
                .arg(Window().PanelShown()),
            QStringLiteral("log=%1 %2 chosen=%3 stamps=%4 gap=%5 sent=%6 rows=%7 hex rows=%8 %9")
                .arg(Window().Log().Logging())
                .arg(Window().Log().LogPath(), Window().Log().ChosenLogPath())
                .arg(Window().Receive().Timestamps())
                .arg(Window().Receive().PacketGapMs())
                .arg(Window().Receive().ShowSent())
                .arg(Window().Receive().AutoClearRows())
                .arg(Window().Receive().HexRows().Bytes)
                .arg(Window().Receive().HexRows().Offsets),
        };
    }

    template <typename T> T* Control(const char* name)
    {
        // T cannot be deduced and must be named by the caller. Results are used without a null
        // check, so name and type have to match the control in the form.
        return TFormControls::Find<T>(Window(), name);
    }

    // As the user types a number into a box and leaves it.
    static void Type(QSpinBox* box, int value)
    {
        box->setFocus();
        // The selection makes the digits replace the old number; without it they would be put in
        // among the old ones.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Enter);
        // Also catches a number outside the box's range, which would otherwise leave a different
        // value behind and make a later comparison hard to understand.
        ASSERT_EQ(box->value(), value) << box->objectName().toStdString();
    }

    // Clicks the box's indicator: the middle of a wide check box is beyond its text.
    static void Tick(QCheckBox* box)
    {
        // A tick flips the box and does not set it, so the caller must know the starting state:
        // one Tick turns cbRecHex on, but turns cbAutoClean off because that one starts checked.
        const bool was = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_NE(box->isChecked(), was) << box->objectName().toStdString();
    }

    // Outlives the single windows, which lets a test add or remove ports between two starts.
    std::unique_ptr<TFakeSysfs> FFakeSysfs;
    std::unique_ptr<TWindowSettings> FSettings;
};

// Compares a window that has no settings object at all with one whose settings file does not exist
// yet. Applying an absent file must change nothing, neither the values nor the size.
TEST_F(SettingsRestore, FirstStartIsTheInitialState)
{
    StartWithoutSettings();
    const QStringList initial = Snapshot();
    const QSize size = Window().size();
    Start();
    EXPECT_EQ(Snapshot(), initial);
    EXPECT_EQ(Window().size(), size);
    EXPECT_FALSE(Ui().ComboBox2->isEditable());
    EXPECT_FALSE(FSettings->GeometryRestored());
    EXPECT_FALSE(Window().PanelShown());
    EXPECT_TRUE(FDialogs.Boxes.empty());
    EXPECT_FALSE(QFile::exists(ConfigFile())) << "nothing chosen, nothing written before closing";
}

// A settings file from a larger desktop, or one written by hand, must not leave the window off
// every screen or wider than any.
TEST_F(SettingsRestore, AWindowRememberedOffTheScreensAndHugeComesBackOnTheScreen)
{
    Start();
    const QSize initial = Window().size();
    // Closing writes a complete file, so that below only the geometry has to be swapped for an
    // impossible one.
    ASSERT_TRUE(Window().close());
    // This widget is never shown. It only serves to have Qt encode the rectangle, so the stored
    // bytes are a valid geometry and get past any check of their form.
    QWidget elsewhere;
    elsewhere.setGeometry(QRect(30000, 20000, 32767, 20000));
    TRememberedSettings settings = ReadConfig();
    settings.Geometry = elsewhere.saveGeometry();
    WriteConfig(settings);

    Start();
    EXPECT_TRUE(FSettings->GeometryRestored());
    const QRect screen = Window().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(Window().frameGeometry().topLeft()))
        << Window().frameGeometry().x() << "," << Window().frameGeometry().y();
    // The starting size is allowed as well, because the test's screen may be smaller than the
    // window is at its first start. The same holds for the height.
    EXPECT_LE(Window().width(), std::max(screen.width(), initial.width()));
    EXPECT_LE(Window().height(), std::max(screen.height(), initial.height()));
}

TEST_F(SettingsRestore, ChoicesComeBackAtTheNextStart)
{
    Start();
    const QStringList initial = Snapshot();
    // The indices stand for values checked after the restart: 2 is /dev/ttyUSB1, 12 is 115200,
    // then Even, 7 data bits and 1.5 stop bits.
    Pick(Ui().ComboBox1, 2);
    Pick(Ui().ComboBox2, 12);
    Pick(Ui().ComboBox3, 2);
    Pick(Ui().ComboBox4, 2);
    Pick(Ui().ComboBox5, 1);
    Tick(Ui().cbRecHex);
    Tick(Ui().cbAutoClean);
    Tick(Ui().cbsendHex);
    Ui().SpinEdit1->selectAll();
    QTest::keyClick(Ui().SpinEdit1, Qt::Key_Backspace);
    QTest::keyClicks(Ui().SpinEdit1, QStringLiteral("250"));
    // The fake dialog's answer has to be in place before the click that opens the dialog. The save
    // file further down works the same way.
    FDialogs.NextDirectory = FHome.filePath(QStringLiteral("logs"));
    QTest::mouseClick(Ui().Button9, Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>("btnMore"), Qt::LeftButton);
    ASSERT_TRUE(Window().PanelShown());
    Pick(Control<QComboBox>("cmbFlow"), static_cast<int>(TFlowControl::RtsCts));
    Tick(Control<QCheckBox>("cbDtr"));
    Tick(Control<QCheckBox>("cbReconnect"));
    FDialogs.NextSaveFile = FHome.filePath(QStringLiteral("chosen.log"));
    QTest::mouseClick(Control<QPushButton>("btnLogPath"), Qt::LeftButton);
    Tick(Control<QCheckBox>("cbLog"));
    Tick(Control<QCheckBox>("cbTimestamps"));
    Type(Control<QSpinBox>("sePacketGap"), 35);
    Tick(Control<QCheckBox>("cbShowSent"));
    Type(Control<QSpinBox>("seAutoClearRows"), 4000);
    Pick(Control<QComboBox>("cmbHexRows"), 2);
    Pick(Control<QComboBox>("cmbLineEnd"), static_cast<int>(TLineEnd::CRLF));
    Tick(Control<QCheckBox>("cbEscapes"));
    Type(Control<QSpinBox>("spCharDelay"), 15);
    Type(Control<QSpinBox>("spLineDelay"), 200);
    // Taller, not wider: the test's screen is narrower than the window with its panel, and a
    // window wider than both its screen and its start is narrowed at the next start.
    Window().setGeometry(QRect(QPoint(37, 41), Window().size() + QSize(0, 30)));
    const QStringList chosen = Snapshot();
    const QRect geometry = Window().geometry();
    ASSERT_EQ(chosen[0], QStringLiteral("/dev/ttyUSB1"));
    ASSERT_EQ(chosen[7], FHome.filePath(QStringLiteral("logs/")));
    for (qsizetype i = 0; i < chosen.size(); ++i)
        if (i != 8) { // the status line
            // A value left at its default would pass the comparison after the restart even if it
            // were never saved. A setting added to Snapshot therefore has to be changed above too,
            // or the test stops here.
            ASSERT_NE(chosen[i], initial[i]) << "every value differs from its default";
        }

    Restart();
    // The status line is exempt from the check above but not from this one: it must read the same
    // after the restart.
    EXPECT_EQ(Snapshot(), chosen);
    EXPECT_EQ(Window().geometry(), geometry);
    EXPECT_TRUE(FSettings->GeometryRestored());
    // From here on the port object is compared with fixed values, so that the test does not rest
    // on two snapshots agreeing with each other.
    EXPECT_EQ(Window().Comm1().BaudRate(), 115200u);
    EXPECT_EQ(Window().Comm1().Parity(), TParity::Even);
    EXPECT_EQ(Window().Comm1().ByteSize(), TByteSize::_7);
    EXPECT_EQ(Window().Comm1().StopBits(), TStopBits::_1_5);
    EXPECT_EQ(Window().Send().AutoSendTimer().interval(), 250);
    EXPECT_EQ(Window().Line().FlowControl(), TFlowControl::RtsCts);
    EXPECT_TRUE(Window().Comm1().Outx_CtsFlow());
    EXPECT_EQ(Window().Comm1().DtrControl(), TDtrControl::DtrDisable);
    EXPECT_FALSE(Window().Port().Reconnect());
    EXPECT_TRUE(Window().PanelShown());
    EXPECT_TRUE(Control<QWidget>("SidePanel")->isVisible());
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

// The file is read while the window is still open, so a value that was saved only at closing would
// fail here.
TEST_F(SettingsRestore, EachChoiceIsWrittenWhenMade)
{
    Start();
    Pick(Ui().ComboBox3, 1);
    EXPECT_EQ(ReadConfig().Parity, TParity::Odd);
    Tick(Ui().cbRecHex);
    EXPECT_TRUE(ReadConfig().ReceiveHex);
    // Writing the second choice must leave the first one in the file.
    EXPECT_EQ(ReadConfig().Parity, TParity::Odd);
    Window().SetPanelShown(true);
    Pick(Control<QComboBox>("cmbLineEnd"), static_cast<int>(TLineEnd::LF));
    EXPECT_EQ(ReadConfig().LineEnd, TLineEnd::LF);
    Tick(Control<QCheckBox>("cbEscapes"));
    EXPECT_TRUE(ReadConfig().Escapes);
    Type(Control<QSpinBox>("spLineDelay"), 30);
    EXPECT_EQ(ReadConfig().LineDelay, 30);
    // The two delays sit side by side; the untouched one staying 0 shows that the 30 went to the
    // right key.
    EXPECT_EQ(ReadConfig().CharDelay, 0);
}

TEST_F(SettingsRestore, TypedRateComesBackTyped)
{
    Start();
    // Entry 0 makes the box editable. It has to be picked first, since lineEdit() is null for a
    // list-only box.
    Pick(Ui().ComboBox2, 0);
    // No Enter follows: the typed digits alone must be enough for the rate to be remembered.
    QTest::keyClicks(Ui().ComboBox2->lineEdit(), QStringLiteral("250000"));
    Restart();
    EXPECT_TRUE(Ui().ComboBox2->isEditable());
    EXPECT_EQ(Ui().ComboBox2->currentText(), QStringLiteral("250000"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 250000u);
    // The box behaves as if typed by hand: a listed pick makes it list-only again.
    Pick(Ui().ComboBox2, 11);
    EXPECT_FALSE(Ui().ComboBox2->isEditable());
    EXPECT_EQ(Window().Comm1().BaudRate(), 57600u);
}

TEST_F(SettingsRestore, GonePortFallsBackToTheFirstListed)
{
    TRememberedSettings remembered;
    // This path is in no list and names no device. An existing pseudo-terminal that is merely
    // unlisted is treated differently: ARememberedPortThatIsNotListedComesBackAndOpens expects it
    // to come back.
    remembered.PortPath = QStringLiteral("/dev/ttyVandrelGone7");
    remembered.Parity = TParity::Mark;
    WriteConfig(remembered);
    Start();
    EXPECT_EQ(Ui().ComboBox1->currentIndex(), 0);
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyACM0");
    EXPECT_EQ(Window().Comm1().Parity(), TParity::Mark) << "the other values still come back";
    EXPECT_TRUE(FDialogs.Boxes.empty());

    // The counterpart: with a listed port in the same file, the choice is no longer entry 0, so
    // the fallback above came from the missing port.
    remembered.PortPath = QStringLiteral("/dev/ttyUSB0");
    WriteConfig(remembered);
    Start();
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyUSB0");
}

TEST_F(SettingsRestore, UsbAdapterIsFoundUnderItsNewName)
{
    // The same description is used for both names, so the adapter under ttyUSB6 can be recognised
    // as the one chosen under ttyUSB5.
    const TFakeSysfs::TUsb adapter { "FT232R USB UART", "FTDI", "A10K3", 0 };
    FFakeSysfs->AddUsbPort(QStringLiteral("ttyUSB5"), adapter);
    Start();
    Pick(Ui().ComboBox1, Ui().ComboBox1->findText(QStringLiteral("/dev/ttyUSB5")));
    EXPECT_EQ(ReadConfig().PortSerialNumber, QStringLiteral("A10K3"));
    ASSERT_TRUE(Window().close());
    // The swap happens between close and start, as when an adapter is plugged in again while the
    // program is not running. The stored path /dev/ttyUSB5 then leads nowhere, and only the
    // adapter's identity can find the port.
    FFakeSysfs->Remove(QStringLiteral("ttyUSB5"));
    FFakeSysfs->AddUsbPort(QStringLiteral("ttyUSB6"), adapter);
    Start();
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB6"));
    EXPECT_EQ(Window().Comm1().CommName(), "/dev/ttyUSB6");
}

TEST_F(SettingsRestore, ForeignValuesFallBackOneByOneWithoutABox)
{
    QDir().mkpath(QFileInfo(ConfigFile()).path());
    QFile file(ConfigFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Good and bad values are mixed within the sections on purpose. Rate 0, 12 data bits, interval
    // -5, the unknown words, the relative folder and the broken geometry must give way to
    // defaults, while odd parity, 2 stop bits, autoClear=false and hex=true for sending must
    // survive beside them.
    file.write("[line]\nbaudRate=0\nparity=odd\ndataBits=12\nstopBits=2\nflowControl=sometimes\n"
               "[receive]\nhex=perhaps\nautoClear=false\nsaveFolder=relative/path\n"
               "[send]\ninterval=-5\nhex=true\n[window]\ngeometry=@ByteArray(not a geometry)\n");
    file.close();
    Start();
    EXPECT_EQ(Ui().ComboBox2->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Ui().ComboBox3->currentText(), QStringLiteral("Odd"));
    EXPECT_EQ(Ui().ComboBox4->currentText(), QStringLiteral("8"));
    EXPECT_EQ(Ui().ComboBox5->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(Window().Comm1().Outx_XonXoffFlow());
    EXPECT_FALSE(Ui().cbRecHex->isChecked());
    EXPECT_FALSE(Ui().cbAutoClean->isChecked());
    EXPECT_EQ(Ui().edPath->text(), FHome.path() + QStringLiteral("/COMRec/"));
    EXPECT_EQ(Ui().SpinEdit1->text(), QStringLiteral("1000"));
    EXPECT_TRUE(Ui().cbsendHex->isChecked());
    EXPECT_FALSE(FSettings->GeometryRestored());
    EXPECT_EQ(Window().size(), QSize(733, 424));
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

TEST_F(SettingsRestore, CommandLineValuesHoldForOneRunOnly)
{
    TRememberedSettings remembered;
    // Only port and rate are in the file, so after the restart these two must come from there and
    // the rest from the defaults.
    remembered.PortPath = QStringLiteral("/dev/ttyUSB0");
    remembered.BaudRate = 19200;
    WriteConfig(remembered);
    const QString log = FHome.filePath(QStringLiteral("run.log"));
    Start(QStringLiteral(
              "/dev/ttyUSB1 --baud 250000 --parity even --data 7 --stop 2 --flow rtscts --hex "
              "--timestamps --log ")
        + log);
    EXPECT_TRUE(Window().Log().Logging());
    EXPECT_EQ(Window().Log().LogPath(), log);
    EXPECT_TRUE(Window().Receive().Timestamps());
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(Ui().ComboBox2->currentText(), QStringLiteral("250000"));
    EXPECT_EQ(Ui().ComboBox3->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(Ui().ComboBox4->currentText(), QStringLiteral("7"));
    EXPECT_EQ(Ui().ComboBox5->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(Ui().cbRecHex->isChecked());
    const TComm& comm = Window().Comm1();
    EXPECT_EQ(comm.BaudRate(), 250000u);
    EXPECT_TRUE(comm.Outx_CtsFlow());
    EXPECT_EQ(comm.RtsControl(), TRtsControl::RtsHandshake);
    // The flow control named on the command line replaces the default XON/XOFF; the two must not
    // be on together.
    EXPECT_FALSE(comm.Outx_XonXoffFlow() || comm.Inx_XonXoffFlow());

    Pick(Ui().ComboBox5, 1); // the one value the user chooses in the window
    // Started without arguments, so three sources can be told apart: 19200 comes from the file, 8
    // data bits from the defaults and 1.5 stop bits from the pick just made.
    Restart();
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Ui().ComboBox2->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(Ui().ComboBox3->currentText(), QStringLiteral("None"));
    EXPECT_EQ(Ui().ComboBox4->currentText(), QStringLiteral("8"));
    EXPECT_EQ(Ui().ComboBox5->currentText(), QStringLiteral("1.5"));
    EXPECT_FALSE(Ui().cbRecHex->isChecked());
    EXPECT_TRUE(Window().Comm1().Outx_XonXoffFlow());
    EXPECT_FALSE(Window().Comm1().Outx_CtsFlow());
    EXPECT_FALSE(Window().Log().Logging());
    EXPECT_TRUE(Window().Log().ChosenLogPath().isEmpty());
    EXPECT_FALSE(Window().Receive().Timestamps());
}

TEST_F(SettingsRestore, NamedPortOpensOnceTheWindowIsUp)
{
    // A pseudo-terminal is used because the ports of the fake tree are only names: this one can
    // really be opened and carry the five bytes of "hello".
    TPtyMaster pty;
    Start(pty.SlaveName() + QStringLiteral(" --baud 57600 --open"));
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM")) << "not before the window is up";
    // Start only notes the wish to open; this call acts on it. The opening then comes by way of
    // the event loop, hence the wait.
    OpenOnceShown(Window().Port());
    ASSERT_TRUE(WaitFor([&] { return Ui().btnSwitch->text() == QStringLiteral("Close COM"); }));
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: %1 Opened 57600 None 8 1").arg(pty.SlaveName()));
    pty.Write("hello");
    EXPECT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 5; }));
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    Restart();
    EXPECT_EQ(Ui().ComboBox1->currentText(), QStringLiteral("/dev/ttyACM0"))
        << "a port named on the command line is not remembered";
}

TEST_F(SettingsRestore, NamedPortThatIsMissingShowsTheOpenError)
{
    Start(FHome.filePath(QStringLiteral("no-such-tty")) + QStringLiteral(" --open"));
    OpenOnceShown(Window().Port());
    // The box appears from the event loop too. The ASSERT matters, as Boxes[0] below would be out
    // of range on an empty list.
    ASSERT_TRUE(WaitFor([&] { return !FDialogs.Boxes.empty(); }));
    EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Error opening serial port."));
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
}

} // namespace

// Reading a pipe would wait for a writer before the window could start; it is left alone.
TEST_F(SettingsRestore, ASettingsFileThatIsAPipeIsNeitherReadNorReplaced)
{
    QDir().mkpath(QFileInfo(ConfigFile()).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(ConfigFile()).constData(), 0600), 0);
    Start();
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: Settings not read and not kept: %1 is not a regular file")
            .arg(ConfigFile()));
    // A choice and then a close: both are moments at which settings are normally written, and
    // neither may touch the pipe.
    Tick(Control<QCheckBox>("cbTimestamps"));
    ASSERT_TRUE(Window().close());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(ConfigFile()).constData(), &info), 0);
    // The type is checked and not just the existence, since saving by way of a new file and a
    // rename would put a regular file in the pipe's place.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(SettingsRestore, SettingsThatCannotBeSavedAreSaidOnce)
{
    // A file where the settings' folder belongs: nothing can be written below it.
    QFile blocker(QFileInfo(ConfigFile()).path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Start();
    Tick(Control<QCheckBox>("cbTimestamps"));
    const QString said = QStringLiteral(" STATUS: Settings could not be saved to ") + ConfigFile();
    EXPECT_EQ(Window().StatusText(), said);
    // Another text is put over the message, so that a second report, if one came with the next
    // failed save, would be seen.
    Window().Status().Show(QStringLiteral(" STATUS: something else"));
    Tick(Control<QCheckBox>("cbShowSent"));
    EXPECT_EQ(Window().StatusText(), QStringLiteral(" STATUS: something else"));
}

// A rate written into the file, not typed here, comes back as the user would have chosen it.
TEST_F(SettingsRestore, ARememberedRateIsPickedWhenListedAndTypedWhenNot)
{
    // 250000 is in range but not in the list, 115200 is listed, and 1 and MostBaudRate try the
    // ends of the range; 0 is already refused in ForeignValuesFallBackOneByOneWithoutABox.
    const struct {
        uint32_t rate;
        bool typed;
    } rows[] = { { 250000, true }, { 115200, false }, { 1, true }, { MostBaudRate, true } };
    for (const auto& row : rows) {
        TRememberedSettings remembered;
        remembered.BaudRate = row.rate;
        WriteConfig(remembered);
        Start();
        EXPECT_EQ(Ui().ComboBox2->isEditable(), row.typed) << row.rate;
        EXPECT_EQ(Ui().ComboBox2->currentText(), QString::number(row.rate));
        EXPECT_EQ(Window().Comm1().BaudRate(), row.rate);
        ASSERT_TRUE(Window().close());
        // Nothing was chosen in this window, so closing it must not have turned the rate into
        // another one.
        EXPECT_EQ(ReadConfig().BaudRate, row.rate) << "kept as it was read";
    }
}

// A pseudo-terminal or a network name is in no list: it comes back typed, and opens.
TEST_F(SettingsRestore, ARememberedPortThatIsNotListedComesBackAndOpens)
{
    TPtyMaster pty;
    TRememberedSettings remembered;
    remembered.PortPath = QStringLiteral("rfc2217://[::1]:2000");
    WriteConfig(remembered);
    Start();
    EXPECT_EQ(Ui().ComboBox1->currentText(), remembered.PortPath);
    EXPECT_EQ(Window().Comm1().CommName(), remembered.PortPath.toStdString());

    remembered.PortPath = pty.SlaveName();
    WriteConfig(remembered);
    Start();
    // Makes sure the test tries what it means to: if the name were listed, the next lines would
    // prove nothing about unlisted ports.
    ASSERT_EQ(Ui().ComboBox1->findText(pty.SlaveName()), -1);
    EXPECT_EQ(Ui().ComboBox1->currentText(), pty.SlaveName());
    EXPECT_EQ(Window().Comm1().CommName(), pty.SlaveName().toStdString());
    OpenOnceShown(Window().Port());
    ASSERT_TRUE(WaitFor([&] { return Window().Session().IsOpen(); }));
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: %1 Opened 9600 None 8 1").arg(pty.SlaveName()));
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

// Values put in at start, remembered or from the command line, are written only once the user
// chooses them; each choice writes its own value and nothing else.
TEST_F(SettingsRestore, OnlyWhatTheUserChoosesIsWrittenBack)
{
    // These values differ from the defaults, so a default written over one of them would show in
    // the comparison at the end.
    TRememberedSettings remembered;
    remembered.PortPath = QStringLiteral("/dev/ttyUSB0");
    remembered.BaudRate = 19200;
    remembered.Terminal = true;
    remembered.HexRows = 16;
    remembered.PacketGapMs = 35;
    remembered.AutoSendInterval = 250;
    remembered.LineEnd = TLineEnd::LF;
    WriteConfig(remembered);
    // None of these six may turn up in the file, although the window runs with them: port, rate,
    // hex, timestamps, flow control and data bits.
    Start(QStringLiteral("/dev/ttyUSB1 --baud 250000 --hex --timestamps --flow rtscts --data 7"));
    Pick(Ui().ComboBox3, 2);
    Tick(Ui().cbAutoClean);
    Tick(Control<QCheckBox>("cbShowSent"));
    Pick(Control<QComboBox>("cmbBackspace"), 1);
    ASSERT_TRUE(Window().close());

    // What was remembered plus the four choices made above, and nothing more. Comparing whole
    // structures also catches a field written by mistake that no line here names.
    TRememberedSettings expected = remembered;
    expected.Parity = TParity::Even;
    expected.AutoClear = false;
    expected.ShowSent = true;
    expected.BackspaceDel = false;
    const TRememberedSettings written = ReadConfig();
    // The geometry is saved at closing without being chosen and depends on the screen, so it is
    // taken over from the result and left out of the comparison.
    expected.Geometry = written.Geometry;
    EXPECT_EQ(written, expected);
}

TEST_F(SettingsRestore, APlotWindowRememberedOffTheScreensAndHugeComesBackOnTheScreen)
{
    QWidget elsewhere;
    elsewhere.setGeometry(QRect(30000, 20000, 32767, 20000));
    TRememberedSettings remembered;
    remembered.PlotGeometry = elsewhere.saveGeometry();
    WriteConfig(remembered);
    Start();
    // The plot window's geometry is put to use when that window is opened, so it has to be opened
    // before its position can be judged.
    Window().Plot().Open();
    const QWidget& plot = *Window().Plot().Window();
    const QRect screen = plot.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(plot.frameGeometry().topLeft()))
        << plot.frameGeometry().x() << "," << plot.frameGeometry().y();
    // A window cannot be squeezed below its layout's minimum, so on a very small screen that
    // minimum is the limit instead.
    const QSize least = plot.minimumSizeHint();
    EXPECT_LE(plot.width(), std::max(screen.width(), least.width()));
    EXPECT_LE(plot.height(), std::max(screen.height(), least.height()));
}
