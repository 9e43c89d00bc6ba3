// The "Line" section: flow control, DTR and RTS, break, the modem-line lamps and the line-error
// counters, each applied to or read from the open port.

#include "panel_fixture.h"

#include "fakes/pty_pair.h"

#include <termios.h>

namespace {

TLampState LampState(TFrmMain& window, const char* name)
{
    return TFormControls::Find<TLamp>(window, name)->State();
}

} // namespace

class LineSectionTest : public PanelWindowTest {
protected:
    QComboBox* Flow() { return Find<QComboBox>("cmbFlow"); }
    QCheckBox* DtrBox() { return Find<QCheckBox>("cbDtr"); }
    QCheckBox* RtsBox() { return Find<QCheckBox>("cbRts"); }
    QPushButton* BreakButton() { return Find<QPushButton>("btnBreak"); }

    void OpenPtySlave(TPtyPair& pty)
    {
        Ui().ComboBox1->addItem(QString::fromStdString(pty.SlaveName()));
        Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
        ASSERT_TRUE(IsOpen());
    }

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
    EXPECT_EQ(items, QStringList({ "None", "XON/XOFF", "RTS/CTS" }));
    EXPECT_EQ(Window().FlowControl(), TFlowControl::XonXoff);
    EXPECT_TRUE(DtrBox()->isChecked());
    EXPECT_TRUE(RtsBox()->isChecked());
    EXPECT_TRUE(RtsBox()->isEnabled());
    EXPECT_FALSE(BreakButton()->isEnabled());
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
    Pick(Flow(), int(TFlowControl::None));
    OpenPtySlave(pty);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(FlowBits(ReadPtyLine(pty.Master())), 0u);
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
        EXPECT_EQ(Window().FlowControl(), row.flow);
    }
    EXPECT_TRUE(FDialogs.Boxes.empty());

    // The setter acts as the user's choice does.
    Window().SetFlowControl(TFlowControl::RtsCts);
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
    Window().SetPanelShown(true);
    TypeAndOpen(QStringLiteral("/dev/fake0"));
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_ENABLE);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_ENABLE);

    QTest::mouseClick(DtrBox(), Qt::LeftButton);
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_DISABLE);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_ENABLE);
    QTest::mouseClick(RtsBox(), Qt::LeftButton);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_DISABLE);
    EXPECT_FALSE(Window().Dtr());
    EXPECT_FALSE(Window().Rts());

    // Under RTS/CTS the driver owns RTS; the box keeps its choice for later.
    Pick(Flow(), int(TFlowControl::RtsCts));
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_HANDSHAKE);
    EXPECT_NE(control->LastCommState().Flags & DcbFlag::fOutxCtsFlow, 0u);
    Pick(Flow(), int(TFlowControl::None));
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_DISABLE);

    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_FALSE(IsOpen());
    const int opens = control->Opens();
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(IsOpen());
    ASSERT_EQ(control->Opens(), opens + 1);
    const TDCB reopened = control->LastCommState();
    EXPECT_EQ(DcbDtrControl(reopened), DTR_CONTROL_DISABLE);
    EXPECT_EQ(DcbRtsControl(reopened), RTS_CONTROL_DISABLE);
    EXPECT_EQ(reopened.Flags & (DcbFlag::fOutX | DcbFlag::fInX | DcbFlag::fOutxCtsFlow), 0u);

    Window().SetDtr(true);
    EXPECT_EQ(DcbDtrControl(control->LastCommState()), DTR_CONTROL_ENABLE);
    Window().SetRts(true);
    EXPECT_EQ(DcbRtsControl(control->LastCommState()), RTS_CONTROL_ENABLE);
    EXPECT_TRUE(DtrBox()->isChecked());
    EXPECT_TRUE(RtsBox()->isChecked());
}

TEST_F(LineSectionTest, LampsFollowTheModemLinesWhileOpenAndGoGreyAtClose)
{
    auto control = std::make_shared<TFakeControl>();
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
    control->SetModemStatus(MS_CTS_ON | MS_RLSD_ON | MS_RING_ON);
    control->ScriptLineEvent(0, EV_RING);
    EXPECT_TRUE(WaitFor([&] { return LampState(Window(), "lampRI") == TLampState::On; }));
    // CTS and DSR, which the engine does not report, are followed while the lamps show.
    control->SetModemStatus(MS_DSR_ON);
    Window().SetPanelShown(true);
    EXPECT_TRUE(WaitFor([&] {
        return LampState(Window(), "lampDSR") == TLampState::On
            && LampState(Window(), "lampCTS") == TLampState::Off
            && LampState(Window(), "lampDCD") == TLampState::Off
            && LampState(Window(), "lampRI") == TLampState::Off;
    }));
    control->SetModemStatus(MS_CTS_ON);
    EXPECT_TRUE(WaitFor([&] {
        return LampState(Window(), "lampCTS") == TLampState::On
            && LampState(Window(), "lampDSR") == TLampState::Off;
    }));

    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    for (const char* lamp : { "lampCTS", "lampDSR", "lampDCD", "lampRI" })
        EXPECT_EQ(LampState(Window(), lamp), TLampState::Closed) << lamp;
}

TEST_F(LineSectionTest, OneAndAHalfStopBitsSaysWhatTheLineGets)
{
    MakeWindow();
    const QString tip = Ui().ComboBox5->itemData(1, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("2 stop bits"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("5 data bits"))) << tip.toStdString();
    EXPECT_EQ(Ui().ComboBox5->itemText(1), QStringLiteral("1.5"));
    EXPECT_FALSE(Ui().ComboBox5->itemData(0, Qt::ToolTipRole).isValid());
}
