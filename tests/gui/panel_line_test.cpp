// The "Line" section: flow control, DTR and RTS, break, the modem-line lamps and the line-error
// counters, each applied to or read from the open port.

#include "panel_fixture.h"

#include "fakes/pty_pair.h"

#include <QRegularExpression>

#include <termios.h>

namespace {

// Checks the panel's line controls against two kinds of port. The pseudo-terminal shows the
// flow-control bits that really reach a terminal; the fake device covers what a pseudo-terminal
// lacks: DTR and RTS, modem lines, break, refused settings and line errors. A test shares one
// `TFakeControl` with the window's port, scripts events or failures through it and reads back what
// the window sent. `LineErrorsTest` builds on `LineSectionTest` and starts each test with the fake
// port already open and marking errors in the received bytes.
TLampState LampState(TFrmMain& window, const char* name)
{
    return TFormControls::Find<TLamp>(window, name)->State();
}

} // namespace

// The accessors look a control up by name at each call and keep nothing, so they work only after
// the test has made its window.
class LineSectionTest : public PanelWindowTest {
protected:
    QComboBox* Flow() { return Find<QComboBox>("cmbFlow"); }
    QCheckBox* DtrBox() { return Find<QCheckBox>("cbDtr"); }
    QCheckBox* RtsBox() { return Find<QCheckBox>("cbRts"); }
    QPushButton* BreakButton() { return Find<QPushButton>("btnBreak"); }

    // Appends the slave's name and picks the last entry, so ports already listed do not matter.
    // The assertion ends only this helper; the caller must check `HasFatalFailure()` before using
    // the port.
    void OpenPtySlave(TPtyPair& pty)
    {
        Ui().ComboBox1->addItem(QString::fromStdString(pty.SlaveName()));
        Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
        ASSERT_TRUE(IsOpen());
    }

    // Folds both flow-control kinds into one number, dropping other flags. On Linux the input and
    // control bits used here do not overlap, so XON/XOFF gives `IXON | IXOFF`, RTS/CTS gives
    // `CRTSCTS` and no flow control gives 0; a mode left on beside another would show as extra
    // bits.
    static uint32_t FlowBits(const TPtyLine& line)
    {
        return (line.IFlag & (IXON | IXOFF)) | (line.CFlag & CRTSCTS);
    }
};

TEST_F(LineSectionTest, StartsWithXonXoffBothWaysDtrAndRtsAssertedAndGreyLamps)
{
    MakeWindow();
    EXPECT_EQ(Flow()->currentText(), QStringLiteral("XON/XOFF"));
    QStringList items;
    for (int i = 0; i < Flow()->count(); ++i)
        items << Flow()->itemText(i);
    // The order matters beyond the looks: other tests pick an entry by casting `TFlowControl` to
    // its index.
    EXPECT_EQ(items, QStringList({ "None", "XON/XOFF", "RTS/CTS" }));
    EXPECT_EQ(Window().Line().FlowControl(), TFlowControl::XonXoff);
    EXPECT_TRUE(DtrBox()->isChecked());
    EXPECT_TRUE(RtsBox()->isChecked());
    EXPECT_TRUE(RtsBox()->isEnabled());
    EXPECT_FALSE(BreakButton()->isEnabled());
    // Closed is a lamp state of its own, distinct from Off, which means an open port whose line is
    // down.
    for (const char* lamp : { "lampCTS", "lampDSR", "lampDCD", "lampRI" })
        EXPECT_EQ(LampState(Window(), lamp), TLampState::Closed) << lamp;
    for (const char* counter : { "lbFraming", "lbParity", "lbOverrun", "lbBreak" })
        EXPECT_EQ(Find<QLabel>(counter)->text(), QStringLiteral("0")) << counter;
    EXPECT_TRUE(Window().Comm1().Outx_XonXoffFlow());
    EXPECT_TRUE(Window().Comm1().Inx_XonXoffFlow());
}

// Read back from the pseudo-terminal: each choice reaches the open port at once, and a choice
// made while closed is in force from the opening on.
TEST_F(LineSectionTest, FlowControlReachesThePortAtOnce)
{
    MakeWindow();
    TPtyPair pty;
    // Chosen while closed and different from the starting XON/XOFF, so the zero read after opening
    // proves the choice was carried over.
    Pick(Flow(), int(TFlowControl::None));
    OpenPtySlave(pty);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(FlowBits(ReadPtyLine(pty.Master())), 0u);
    // Each row starts from the mode the row before left, so it also checks that the old mode's
    // bits are cleared: from RTS/CTS to XON/XOFF, `CRTSCTS` must go as `IXON | IXOFF` come. The
    // last row ends on XON/XOFF, which makes the setter call after the loop a real change.
    const struct {
        TFlowControl flow;
        uint32_t bits;
        bool rtsEnabled;
    } rows[] = {
        { TFlowControl::RtsCts, CRTSCTS, false },
        { TFlowControl::XonXoff, IXON | IXOFF, true },
        { TFlowControl::RtsCts, CRTSCTS, false },
        { TFlowControl::None, 0, true },
        { TFlowControl::XonXoff, IXON | IXOFF, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Flow()->itemText(int(row.flow)).toStdString());
        Pick(Flow(), int(row.flow));
        EXPECT_EQ(FlowBits(ReadPtyLine(pty.Master())), row.bits);
        EXPECT_EQ(RtsBox()->isEnabled(), row.rtsEnabled);
        EXPECT_EQ(Window().Line().FlowControl(), row.flow);
    }
    EXPECT_TRUE(FDialogs.Boxes.empty());

    // The setter acts as the user's choice does.
    Window().Line().SetFlowControl(TFlowControl::RtsCts);
    EXPECT_EQ(FlowBits(ReadPtyLine(pty.Master())), uint32_t(CRTSCTS));
    EXPECT_EQ(Flow()->currentText(), QStringLiteral("RTS/CTS"));
    EXPECT_FALSE(RtsBox()->isEnabled());
}

// A pseudo-terminal has no modem lines, so DTR and RTS are read from the fake device's line
// settings.
TEST_F(LineSectionTest, DtrAndRtsApplyAtOnceAndHoldAcrossCloseAndReopen)
{
    auto control = std::make_shared<TFakeControl>();
    MakeFakeWindow(control);
    // The boxes are clicked with the mouse, so the panel that holds them has to be showing.
    Window().SetPanelShown(true);
    TypeAndOpen(QStringLiteral("/dev/fake0"));
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_ENABLE);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_ENABLE);

    // Both boxes start checked, so a click clears one. RTS must stay enabled here: the two lines
    // are set independently.
    QTest::mouseClick(DtrBox(), Qt::LeftButton);
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_DISABLE);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_ENABLE);
    QTest::mouseClick(RtsBox(), Qt::LeftButton);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_DISABLE);
    EXPECT_FALSE(Window().Line().Dtr());
    EXPECT_FALSE(Window().Line().Rts());

    // Under RTS/CTS the driver owns RTS; the box keeps its choice for later.
    Pick(Flow(), int(TFlowControl::RtsCts));
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_HANDSHAKE);
    EXPECT_NE(control->LastCommState().Flags & DcbFlag::fOutxCtsFlow, 0u);
    Pick(Flow(), int(TFlowControl::None));
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_DISABLE);

    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_FALSE(IsOpen());
    // `LastCommState()` could still hold the settings of the first opening; the count proves that
    // a second one took place before they are compared.
    const int opens = control->Opens();
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(IsOpen());
    ASSERT_EQ(control->Opens(), opens + 1);
    const TDCB reopened = control->LastCommState();
    EXPECT_EQ(DcbDtrControl(reopened), DTR_CONTROL_DISABLE);
    EXPECT_EQ(DcbRtsControl(reopened), RTS_CONTROL_DISABLE);
    EXPECT_EQ(reopened.Flags & (DcbFlag::fOutX | DcbFlag::fInX | DcbFlag::fOutxCtsFlow), 0u);

    // The setters must reach the port and tick the boxes too, as a click would.
    Window().Line().SetDtr(true);
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_ENABLE);
    Window().Line().SetRts(true);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_ENABLE);
    EXPECT_TRUE(DtrBox()->isChecked());
    EXPECT_TRUE(RtsBox()->isChecked());
}

TEST_F(LineSectionTest, LampsFollowTheModemLinesWhileOpenAndGoGreyAtClose)
{
    auto control = std::make_shared<TFakeControl>();
    // Set before the opening, so the first lamp states can only come from the read made then.
    // `MS_RLSD_ON` is the carrier line, shown by `lampDCD`.
    control->SetModemStatus(MS_CTS_ON | MS_RLSD_ON);
    MakeFakeWindow(control);
    TypeAndOpen(QStringLiteral("/dev/fake0"));
    ASSERT_TRUE(IsOpen());
    // Read at the opening.
    EXPECT_EQ(LampState(Window(), "lampCTS"), TLampState::On);
    EXPECT_EQ(LampState(Window(), "lampDSR"), TLampState::Off);
    EXPECT_EQ(LampState(Window(), "lampDCD"), TLampState::On);
    EXPECT_EQ(LampState(Window(), "lampRI"), TLampState::Off);

    // A ring reported by the engine's modem event (with the panel hidden, nothing else reads
    // the lines).
    control->SetLineEventPeriodMs(5);
    // The new status is in place before the event is scripted, so whoever reads the lines on that
    // event finds the ring.
    control->SetModemStatus(MS_CTS_ON | MS_RLSD_ON | MS_RING_ON);
    control->ScriptLineEvent(0, EV_RING);
    EXPECT_TRUE(WaitFor([&] { return LampState(Window(), "lampRI") == TLampState::On; }));
    // CTS and DSR, which the engine does not report, are followed while the lamps show.
    control->SetModemStatus(MS_DSR_ON);
    Window().SetPanelShown(true);
    // The new status replaces the old one whole: DSR comes on while CTS, DCD and RI drop. All four
    // are tested in one condition because they are followed over time, not at once.
    EXPECT_TRUE(WaitFor([&] {
        return LampState(Window(), "lampDSR") == TLampState::On
            && LampState(Window(), "lampCTS") == TLampState::Off
            && LampState(Window(), "lampDCD") == TLampState::Off
            && LampState(Window(), "lampRI") == TLampState::Off;
    }));
    // A second change with the panel already showing: a single read made when it appeared would
    // not pass this.
    control->SetModemStatus(MS_CTS_ON);
    EXPECT_TRUE(WaitFor([&] {
        return LampState(Window(), "lampCTS") == TLampState::On
            && LampState(Window(), "lampDSR") == TLampState::Off;
    }));

    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    // CTS is still on in the fake device, so the lamps must go grey because of the closing, not
    // because of the lines.
    for (const char* lamp : { "lampCTS", "lampDSR", "lampDCD", "lampRI" })
        EXPECT_EQ(LampState(Window(), lamp), TLampState::Closed) << lamp;
}

TEST_F(LineSectionTest, OneAndAHalfStopBitsSaysWhatTheLineGets)
{
    MakeWindow();
    // The entry keeps its plain 1.5 label, and the tooltip explains when the line gets something
    // else. Entry 0 needs no such note and must have no tooltip data at all.
    const QString tip = Ui().ComboBox5->itemData(1, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("2 stop bits"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("5 data bits"))) << tip.toStdString();
    EXPECT_EQ(Ui().ComboBox5->itemText(1), QStringLiteral("1.5"));
    EXPECT_FALSE(Ui().ComboBox5->itemData(0, Qt::ToolTipRole).isValid());
}

TEST_F(LineSectionTest, BreakHoldsTheLineForAWhileThenReleasesIt)
{
    auto control = std::make_shared<TFakeControl>();
    MakeFakeWindow(control);
    Window().SetPanelShown(true);
    TypeAndOpen(QStringLiteral("/dev/fake0"));
    ASSERT_TRUE(IsOpen());
    ASSERT_TRUE(BreakButton()->isEnabled());
    QTest::mouseClick(BreakButton(), Qt::LeftButton);
    EXPECT_TRUE(control->BreakOn());
    EXPECT_FALSE(BreakButton()->isEnabled()) << "one break at a time";
    // The break starts within the click but ends later by itself, so only the release is waited
    // for. The button must be usable again in the same step.
    EXPECT_TRUE(WaitFor([&] { return !control->BreakOn(); }));
    EXPECT_TRUE(BreakButton()->isEnabled());
    // Setting and clearing are counted alike: 1 + 1 = 2.
    EXPECT_EQ(control->BreakCalls(), 2) << "set once, cleared once";
    EXPECT_TRUE(FDialogs.Boxes.empty());

    // A break that could not start must not leave the button disabled, or the user could not try
    // again.
    control->FailBreak(EIO);
    QTest::mouseClick(BreakButton(), Qt::LeftButton);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, QStringLiteral("Warning"));
    EXPECT_EQ(FDialogs.Boxes[0].Icon, TMessageIcon::Warning);
    EXPECT_EQ(FDialogs.Boxes[0].Detail, QStringLiteral("Input/output error"));
    EXPECT_TRUE(BreakButton()->isEnabled());

    // Closing in the middle of a break ends it first.
    control->FailBreak(0);
    QTest::mouseClick(BreakButton(), Qt::LeftButton);
    ASSERT_TRUE(control->BreakOn());
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    // Checked without a wait, so that the closing itself has to end the break rather than the
    // break's own running out.
    EXPECT_FALSE(control->BreakOn());
    EXPECT_FALSE(BreakButton()->isEnabled());
}

TEST_F(LineSectionTest, ASettingTheDriverRefusesShowsTheWarningWithTheReason)
{
    auto control = std::make_shared<TFakeControl>();
    MakeFakeWindow(control);
    Window().SetPanelShown(true);
    TypeAndOpen(QStringLiteral("/dev/fake0"));
    ASSERT_TRUE(IsOpen());
    // Set only after the opening, which sends line settings as well.
    control->FailSetCommState(EINVAL);
    Pick(Flow(), int(TFlowControl::RtsCts));
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    const auto& box = FDialogs.Boxes[0];
    EXPECT_EQ(box.Caption, QStringLiteral("Warning"));
    EXPECT_EQ(box.Icon, TMessageIcon::Warning);
    EXPECT_EQ(box.Text, QStringLiteral("Could not apply the line settings to /dev/fake0"));
    EXPECT_EQ(box.Detail, QStringLiteral("Invalid argument"));
    EXPECT_TRUE(IsOpen()) << "the port stays open with what it had";

    control->FailSetCommState(0);
    // One refusal must not block later changes: this click reaches the port, and the count of 1 is
    // still the earlier box.
    QTest::mouseClick(DtrBox(), Qt::LeftButton);
    EXPECT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_DISABLE);
}

class LineErrorsTest : public LineSectionTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests may take the open port
    // for granted.
    void SetUp() override
    {
        LineSectionTest::SetUp();
        FControl->SetMarking(true);
        MakeFakeWindow(FControl);
        Window().SetPanelShown(true);
        TypeAndOpen(QStringLiteral("/dev/fake0"));
        ASSERT_TRUE(IsOpen());
    }

    // The order is framing, parity, overrun, break; tests use index 2 for overruns and 3 for
    // breaks.
    QStringList Counts()
    {
        QStringList counts;
        for (const char* name : { "lbFraming", "lbParity", "lbOverrun", "lbBreak" })
            counts << Find<QLabel>(name)->text();
        return counts;
    }

    // The marked stretches of the receive pane, as text.
    QStringList MarkedText()
    {
        QStringList marked;
        const QString text = Ui().Memo1->PlainText();
        // A mark is a pair of positions with the end excluded, while `mid` takes a length: in the
        // hex pane, 3 to 5 gives the two characters "70".
        for (const auto& [from, to] : Ui().Memo1->LineErrorMarks())
            marked << text.mid(from, to - from);
        return marked;
    }

    // `rx` is the total since the opening, not the size of this feed: after 7 bytes, two more are
    // awaited as 9. Marker bytes do not count.
    void FeedAndWait(const std::vector<uint8_t>& bytes, qint64 rx)
    {
        FControl->Feed(bytes);
        ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == rx; }));
    }

    // Made with the fixture, so `SetUp()` can configure it before any window exists; the window's
    // port then uses the same object.
    std::shared_ptr<TFakeControl> FControl = std::make_shared<TFakeControl>();
};

// Marked in-band: a parity error on 'p', a framing error on 'f', a break before 'c', and a real
// 0xFF that stays one byte.
const std::vector<uint8_t> kMarkedInput
    = { 'a', 0xFF, 0, 'p', 'b', 0xFF, 0xFF, 0xFF, 0, 0, 'c', 0xFF, 0, 'f', 'd' };

TEST_F(LineErrorsTest, CountsEachKindAndMarksTheBytesInText)
{
    Ui().cbAutoClean->setChecked(false);
    // The prefix 0xFF, 0 does not tell parity from framing, so the kinds are scripted in order:
    // the first for 'p', the second for 'f'. The break, 0xFF, 0, 0, takes none.
    FControl->ScriptMarkKinds({ CE_RXPARITY, CE_FRAME });
    // The 15 raw bytes come down to 7: a, p, b, 0xFF, c, f, d. The doubled 0xFF is one byte, and
    // the break adds none.
    FeedAndWait(kMarkedInput, 7);
    EXPECT_EQ(Counts(), QStringList({ "1", "1", "0", "1" }));
    // 0xFF is no UTF-8 byte: it shows as U+FFFD.
    EXPECT_EQ(Ui().Memo1->PlainText(), QStringLiteral("apb\uFFFDcfd"));
    EXPECT_EQ(MarkedText(), QStringList({ "p", "c", "f" }));
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:7"));

    // Counted by the device only: an overrun, marked where it was seen.
    FControl->SetLineEventPeriodMs(5);
    FControl->SetCommErrors(CE_OVERRUN);
    FControl->ScriptLineEvent(0, EV_ERR);
    // The overrun must be counted before more is fed, or 'x' could arrive too early to carry its
    // mark. Only the first byte after it is marked, not 'y'.
    ASSERT_TRUE(WaitFor([&] { return Counts()[2] == QStringLiteral("1"); }));
    FeedAndWait({ 'x', 'y' }, 9);
    EXPECT_EQ(MarkedText(), QStringList({ "p", "c", "f", "x" }));

    // A new opening counts afresh.
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(Counts(), QStringList({ "0", "0", "0", "0" }));
}

TEST_F(LineErrorsTest, MarksTheTwoDigitsInHex)
{
    Ui().cbRecHex->setChecked(true);
    FControl->ScriptMarkKinds({ CE_RXPARITY, CE_FRAME });
    FeedAndWait(kMarkedInput, 7);
    // Each byte takes two digits and a space, and the mark leaves the space out. The real 0xFF
    // shows as FF, unmarked.
    EXPECT_EQ(Ui().Memo1->PlainText(), QStringLiteral("61 70 62 FF 63 66 64 "));
    EXPECT_EQ(MarkedText(), QStringList({ "70", "63", "66" }));
    EXPECT_EQ(Counts(), QStringList({ "1", "1", "0", "1" }));
}

// What is not shown is not marked, but still counted; a break on a quiet line marks the byte
// that comes after it.
TEST_F(LineErrorsTest, HiddenOrByteLessErrorsAreCountedNotMarked)
{
    Ui().cbAutoClean->setChecked(false);
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    FControl->ScriptMarkKinds({ CE_FRAME });
    // Both bytes are received and the framing error counted, though the pane shows neither.
    FeedAndWait({ 'a', 0xFF, 0, 'b' }, 2);
    EXPECT_EQ(Counts(), QStringList({ "1", "0", "0", "0" }));
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    FeedAndWait({ 'c' }, 3);
    EXPECT_EQ(Ui().Memo1->PlainText(), QStringLiteral("c"));
    // The error on the hidden 'b' must not slip onto 'c', the first byte shown afterwards.
    EXPECT_TRUE(MarkedText().isEmpty());

    FControl->Feed({ 0xFF, 0, 0 });
    // A break brings no byte, so `RXNum()` stays at 3 and only the counter can be waited for.
    ASSERT_TRUE(WaitFor([&] { return Counts()[3] == QStringLiteral("1"); }));
    FeedAndWait({ 'd', 'e' }, 5);
    EXPECT_EQ(Ui().Memo1->PlainText(), QStringLiteral("cde"));
    EXPECT_EQ(MarkedText(), QStringList({ "d" }));
}

// Stamps go before each line; the marks stay on the characters their bytes brought out.
TEST_F(LineErrorsTest, MarksStayOnTheirBytesWithTimestamps)
{
    Ui().cbAutoClean->setChecked(false);
    Window().Receive().SetTimestamps(true);
    FControl->ScriptMarkKinds({ CE_RXPARITY, CE_FRAME });
    // 12 raw bytes, 8 received: the two 0xFF, 0 prefixes drop out, while the carriage return and
    // line feeds count.
    FeedAndWait({ 'a', '\r', '\n', 0xFF, 0, 'p', 'b', '\n', 0xFF, 0, 'f', 'd' }, 8);
    const QString pane = Ui().Memo1->PlainText();
    const QString stamp = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");
    // Each stamp is 13 characters long, so 'p' stands at 13 + 2 + 13 = 28 and a mark placed
    // without allowing for the stamps would miss it. The carriage return and line feed show as one
    // line end.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^%1a\\n%1pb\\n%1fd$").arg(stamp)).match(pane).hasMatch())
        << pane.toStdString();
    EXPECT_EQ(MarkedText(), QStringList({ "p", "f" }));
}
