// The controllers' typed values: a setter acts without signalling a choice, the user's own change
// signals it once, and the Receive and Send sections show what their controllers hold.

#include "app/files/save_folder.h"
#include "app/log/log_controller.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>

#include <functional>

namespace {

// Checks that a controller and the control showing its value stay in step in both directions, and
// that only the user's direction is signalled as a choice. The first test runs a table of setter
// and user action pairs against a signal spy. The others set values through a controller and read
// the boxes, then work the boxes and read the controller; the rate test also looks at the port
// object behind them. Every test starts with MakeWindow, since the helpers look controls up in
// that window.
class TypedChoicesTest : public WindowTest {
protected:
    template <typename T> T* Control(const char* name) { return Find<T>(name); }
    // Looked up by the common button base class, so the same helper serves check boxes and the
    // push button that picks the log file.
    void Click(const char* name) { Control<QAbstractButton>(name)->click(); }
    // Steps from whatever value the box holds, so a setter run just before must leave it below the
    // maximum or nothing would change.
    void StepUp(const char* name) { Control<QSpinBox>(name)->stepUp(); }
};

// Values a setter applies at start must not look like the user's: the remembered settings
// would write them back, command-line values included.
TEST_F(TypedChoicesTest, SettersSignalNothingAndTheUsersChangeSignalsOnce)
{
    MakeWindow();
    TFrmMain& w = Window();
    // The answers for the file and folder pickers have to be ready before the rows that open them.
    // Both differ from what those rows' setters apply, so picking them is a real change.
    FDialogs.NextSaveFile = FHome.filePath(QStringLiteral("picked.log"));
    FDialogs.NextDirectory = FHome.filePath(QStringLiteral("picked"));
    QObject& saveFolder = w.SettingsTargets().SaveFolder;
    // In each row, choose has to move away from the value set has just applied, because picking
    // the current value again is no change to signal. For backspace, set applies false and entry 0
    // then means true. Rows that type send a single key, as each key is a change of its own. The
    // senders are of different classes, hence the plain QObject pointer and the signal given as
    // text.
    const struct {
        const char* what;
        QObject* sender;
        const char* signal;
        std::function<void()> set;
        std::function<void()> choose;
    } rows[] = {
        { "port name", &w.Port(), SIGNAL(PortNameChosen()),
            [&] { w.Port().SetPortName(QStringLiteral("/dev/ttyVandrel9")); },
            [&] { QTest::keyClicks(Ui().ComboBox1->lineEdit(), QStringLiteral("0")); } },
        { "rate", &w.Port(), SIGNAL(BaudRateChosen()), [&] { w.Port().SetBaudRate(250000); },
            [&] { Pick(Ui().ComboBox2, 12); } },
        { "parity", &w.Port(), SIGNAL(ParityChosen()), [&] { w.Port().SetParity(TParity::Odd); },
            [&] { Pick(Ui().ComboBox3, 2); } },
        { "data bits", &w.Port(), SIGNAL(ByteSizeChosen()),
            [&] { w.Port().SetByteSize(TByteSize::_7); }, [&] { Pick(Ui().ComboBox4, 1); } },
        { "stop bits", &w.Port(), SIGNAL(StopBitsChosen()),
            [&] { w.Port().SetStopBits(TStopBits::_2); }, [&] { Pick(Ui().ComboBox5, 1); } },
        { "reconnect", &w.Port(), SIGNAL(ReconnectChosen()), [&] { w.Port().SetReconnect(false); },
            [&] { Click("cbReconnect"); } },
        { "flow", &w.Line(), SIGNAL(FlowControlChosen()),
            [&] { w.Line().SetFlowControl(TFlowControl::RtsCts); },
            [&] { Pick(Control<QComboBox>("cmbFlow"), 0); } },
        { "DTR", &w.Line(), SIGNAL(DtrChosen()), [&] { w.Line().SetDtr(false); },
            [&] { Click("cbDtr"); } },
        { "RTS", &w.Line(), SIGNAL(RtsChosen()), [&] { w.Line().SetRts(false); },
            [&] { Click("cbRts"); } },
        { "receive hex", &w.Receive(), SIGNAL(HexChosen()), [&] { w.Receive().SetHex(true); },
            [&] { Ui().cbRecHex->click(); } },
        { "auto clear", &w.Receive(), SIGNAL(AutoClearChosen()),
            [&] { w.Receive().SetAutoClear(false); }, [&] { Ui().cbAutoClean->click(); } },
        { "timestamps", &w.Receive(), SIGNAL(TimestampsChosen()),
            [&] { w.Receive().SetTimestamps(true); }, [&] { Click("cbTimestamps"); } },
        { "packet gap", &w.Receive(), SIGNAL(PacketGapChosen()),
            [&] { w.Receive().SetPacketGapMs(35); }, [&] { StepUp("sePacketGap"); } },
        { "show sent", &w.Receive(), SIGNAL(ShowSentChosen()),
            [&] { w.Receive().SetShowSent(true); }, [&] { Click("cbShowSent"); } },
        { "auto clear rows", &w.Receive(), SIGNAL(AutoClearRowsChosen()),
            [&] { w.Receive().SetAutoClearRows(400); }, [&] { StepUp("seAutoClearRows"); } },
        { "terminal", &w.Receive(), SIGNAL(TerminalChosen()),
            [&] { w.Receive().SetTerminal(true); }, [&] { Click("cbTerminal"); } },
        { "hex layout", &w.Receive(), SIGNAL(HexRowsChosen()),
            [&] {
                // Differs from the entry picked next, 16 without offsets, in the offsets flag
                // alone, so a change of that flag by itself must be signalled too.
                w.Receive().SetHexRows({ 16, true });
            },
            [&] { Pick(Control<QComboBox>("cmbHexRows"), 2); } },
        { "send hex", &w.Send(), SIGNAL(HexChosen()), [&] { w.Send().SetHex(true); },
            [&] { Ui().cbsendHex->click(); } },
        { "interval", &w.Send(), SIGNAL(AutoSendIntervalChosen()),
            [&] { w.Send().SetAutoSendInterval(250); },
            [&] { QTest::keyClicks(Ui().SpinEdit1, QStringLiteral("5")); } },
        { "line end", &w.Send(), SIGNAL(LineEndChosen()),
            [&] { w.Send().SetLineEnd(TLineEnd::CRLF); },
            [&] { Pick(Control<QComboBox>("cmbLineEnd"), 1); } },
        { "escapes", &w.Send(), SIGNAL(EscapesChosen()), [&] { w.Send().SetEscapes(true); },
            [&] { Click("cbEscapes"); } },
        { "pacing", &w.Send(), SIGNAL(PacingChosen()),
            [&] {
                // Character delay first, then line delay. The two are one value with one signal,
                // so stepping the line delay alone must announce the pair once.
                w.Send().SetPacing({ 5, 50 });
            },
            [&] { StepUp("spLineDelay"); } },
        { "backspace", &w.Send(), SIGNAL(BackspaceChosen()),
            [&] { w.Send().SetBackspaceDel(false); },
            [&] { Pick(Control<QComboBox>("cmbBackspace"), 0); } },
        { "logging", &w.Log(), SIGNAL(LoggingChosen()), [&] { w.Log().SetLogging(true); },
            [&] { Click("cbLog"); } },
        { "log file", &w.Log(), SIGNAL(LogPathChosen()),
            [&] { w.Log().SetLogPath(FHome.filePath(QStringLiteral("set.log"))); },
            [&] { Click("btnLogPath"); } },
        { "save folder", &saveFolder, SIGNAL(FolderChosen()),
            [&] { w.SettingsTargets().SaveFolder.SetFolder(FHome.path() + QLatin1Char('/')); },
            [&] { QTest::mouseClick(Ui().Button9, Qt::LeftButton); } },
    };
    w.SetPanelShown(true);
    // The rows share one window, so each starts from what earlier ones left. Logging is set on and
    // clicked off again before the log file row changes the path.
    for (const auto& row : rows) {
        // A new spy for each row, created before the setter, so that it hears both steps and
        // nothing from earlier rows.
        QSignalSpy spy(row.sender, row.signal);
        // The signal is matched by its text at run time. With a misspelt name the spy would count
        // nothing, and the check for a silent setter would pass without testing anything.
        ASSERT_TRUE(spy.isValid()) << row.what;
        row.set();
        EXPECT_EQ(spy.count(), 0) << row.what << ": a setter is no choice of the user's";
        row.choose();
        // The count is cumulative: it was 0 after the setter, so the 1 belongs to the user's
        // action alone.
        EXPECT_EQ(spy.count(), 1) << row.what;
    }
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

// A setter's value and the user's take the same path: what the port gets, what the box shows.
TEST_F(TypedChoicesTest, ARateSetIsTheRateTheUserWouldHaveChosen)
{
    MakeWindow();
    TPortController& port = Window().Port();
    QComboBox* box = Ui().ComboBox2;
    // typed marks the rates for which the box has to turn into an editable one. The order makes it
    // switch both ways: 250000 on, 115200 off, 1 on, 99999999 still on, 300 off.
    const struct {
        uint32_t rate;
        bool typed;
    } rows[]
        = { { 250000, true }, { 115200, false }, { 1, true }, { 99999999, true }, { 300, false } };
    for (const auto& row : rows) {
        port.SetBaudRate(row.rate);
        EXPECT_EQ(box->isEditable(), row.typed) << row.rate;
        EXPECT_EQ(box->currentText(), QString::number(row.rate));
        EXPECT_EQ(port.BaudRate(), row.rate);
        // The controller's own value could be right while the port kept the old rate, so the port
        // is asked as well.
        EXPECT_EQ(Window().Comm1().BaudRate(), row.rate);
    }
    // A typed rate set from code is edited as one typed by hand: digits only, each one taken.
    port.SetBaudRate(250000);
    // Selected so that the first digit replaces 250000 instead of extending it.
    box->lineEdit()->selectAll();
    // The 7 replaces the selection, the a is refused, and the 4 follows to make 74. The refused
    // letter must neither clear the text nor stop the next digit.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("7a4"));
    EXPECT_EQ(box->currentText(), QStringLiteral("74"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 74u);
}

TEST_F(TypedChoicesTest, TheReceiveSectionShowsWhatItsControllerHolds)
{
    MakeWindow();
    TReceiveController& receive = Window().Receive();
    auto* gap = Control<QSpinBox>("sePacketGap");
    auto* rows = Control<QSpinBox>("seAutoClearRows");
    auto* layout = Control<QComboBox>("cmbHexRows");

    // Beyond the boxes' ranges both hold the nearest; a layout not offered is the wrapped one.
    receive.SetPacketGapMs(99999);
    receive.SetAutoClearRows(1);
    // A width of 5 is not among the layouts, so the whole choice falls back: the offsets flag is
    // dropped with it and On() turns false.
    receive.SetHexRows({ 5, true });
    // The controller is read as well as the box. If only the box limited the value, the controller
    // would still hold 99999 while 10000 was shown.
    EXPECT_EQ(receive.PacketGapMs(), 10000);
    EXPECT_EQ(gap->value(), 10000);
    EXPECT_EQ(receive.AutoClearRows(), 10);
    EXPECT_EQ(rows->value(), 10);
    EXPECT_FALSE(receive.HexRows().On());
    EXPECT_EQ(layout->currentText(), QStringLiteral("Wrapped"));

    // Fit stands in the place of a fixed width, and combines with the offsets flag just as a
    // number does.
    receive.SetHexRows({ THexRowsChoice::Fit, true });
    receive.SetTimestamps(true);
    receive.SetTerminal(true);
    EXPECT_EQ(layout->currentText(), QStringLiteral("Fit + offsets"));
    EXPECT_TRUE(Control<QCheckBox>("cbTimestamps")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("cbTerminal")->isChecked());

    // And the user's changes there reach the controller.
    Window().SetPanelShown(true);
    Pick(layout, 2);
    // setValue emits valueChanged as an edit by hand does, so the controller hears of it although
    // no key is pressed.
    gap->setValue(35);
    Click("cbShowSent");
    Click("cbTimestamps");
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(receive.HexRows(), (THexRowsChoice { 16, false }));
    EXPECT_EQ(receive.PacketGapMs(), 35);
    EXPECT_TRUE(receive.ShowSent());
    // The setter above turned timestamps on, so one click turns them off.
    EXPECT_FALSE(receive.Timestamps());
    EXPECT_TRUE(receive.Terminal()) << "untouched";
}

TEST_F(TypedChoicesTest, TheSendSectionShowsWhatItsControllerHolds)
{
    MakeWindow();
    TSendController& send = Window().Send();
    auto* lineEnd = Control<QComboBox>("cmbLineEnd");
    auto* backspace = Control<QComboBox>("cmbBackspace");
    auto* charDelay = Control<QSpinBox>("spCharDelay");
    auto* lineDelay = Control<QSpinBox>("spLineDelay");

    // Delays beyond the boxes' range are held as the nearest, by the controller and the boxes.
    send.SetPacing({ -5, 99999 });
    send.SetLineEnd(TLineEnd::LF);
    send.SetEscapes(true);
    // False selects the 0x08 byte, which the box shows as "BS (08)"; entry 0, picked further down,
    // is the other setting.
    send.SetBackspaceDel(false);
    EXPECT_EQ(send.Pacing().CharDelayMs, 0);
    EXPECT_EQ(send.Pacing().LineDelayMs, 10000);
    EXPECT_EQ(charDelay->value(), 0);
    EXPECT_EQ(lineDelay->value(), 10000);
    EXPECT_EQ(lineEnd->currentText(), QStringLiteral("LF"));
    EXPECT_TRUE(Control<QCheckBox>("cbEscapes")->isChecked());
    EXPECT_EQ(backspace->currentText(), QStringLiteral("BS (08)"));

    // And the user's changes there reach the controller, a delay as it is typed.
    Window().SetPanelShown(true);
    // Entry 3 is CR LF, a real change from the LF set above.
    Pick(lineEnd, 3);
    Click("cbEscapes");
    Pick(backspace, 0);
    // The box holds 0 from the limited -5. Selecting it lets the typed digits replace that 0.
    charDelay->selectAll();
    // The value passes through 2 and 25 on its way to 250, and nothing like Enter or a change of
    // focus follows. The controller must therefore have followed the typing itself.
    QTest::keyClicks(charDelay, QStringLiteral("250"));
    EXPECT_EQ(send.LineEnd(), TLineEnd::CRLF);
    EXPECT_FALSE(send.Escapes());
    EXPECT_TRUE(send.BackspaceDel());
    EXPECT_EQ(send.Pacing().CharDelayMs, 250);
    // Checked after the controller, because a value handed back to the box in the middle of typing
    // could disturb the digits still to come.
    EXPECT_EQ(charDelay->value(), 250);
    EXPECT_EQ(send.Pacing().LineDelayMs, 10000) << "untouched";
}

} // namespace
