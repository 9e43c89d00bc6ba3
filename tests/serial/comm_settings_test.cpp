// Settings of the port component: the device block and time-out record it builds, when the
// setters write them to the port, and that they reach a real pseudo-terminal.

#include "fakes/fake_device.h"
#include "fakes/pty_pair.h"
#include "serial/comm.h"
#include "serial/comm_faults.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <termios.h>

namespace {

// The probe hands CommState a block as if it had been read from a device and gets back the block
// to be written, without any port being opened. The input members hold unusual values so that
// members carried over and members replaced can be told apart.
TEST(CommSettings, InitialValuesBuildTheDefaultBlock)
{
    TComm comm;
    TDCB read;
    read.DCBlength = 1234;
    read.wReserved = 7;
    read.EofChar = 0x1A;
    read.EvtChar = 0x7E;
    read.wReserved1 = 9;
    read.Flags = 0xFFFFFFFFu; // nothing of the flag word read survives
    TDCB dcb = TCommProbe::CommState(comm, read);
    // 0x1391 is made of 0x1000 (RTS enable), 0x200 (fInX), 0x100 (fOutX), 0x80
    // (fTXContinueOnXoff), 0x10 (DTR enable) and 0x1 (fBinary). The flag rows of the next test
    // build on this number, so a changed default has to be changed there as well.
    EXPECT_EQ(dcb.Flags, 0x1391u);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, 0);
    EXPECT_EQ(dcb.StopBits, 0);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.ErrorChar, 0);
    EXPECT_EQ(dcb.XonLim, 500);
    EXPECT_EQ(dcb.XoffLim, 500);
    // No property covers these five members, so they must come out with the values put in above.
    EXPECT_EQ(dcb.DCBlength, 1234u);
    EXPECT_EQ(dcb.wReserved, 7);
    EXPECT_EQ(dcb.EofChar, 0x1A);
    EXPECT_EQ(dcb.EvtChar, 0x7E);
    EXPECT_EQ(dcb.wReserved1, 9);

    // Zero totals mean no overall limit in the Win32 scheme these names follow, which leaves the
    // 100 ms gap between two bytes as the sole read limit.
    TCommTimeouts t = TCommProbe::CommTimeouts(comm);
    EXPECT_EQ(t.ReadIntervalTimeout, 100u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
    EXPECT_EQ(comm.CommName(), "COM2");
}

// One row of the table below: Set changes a component that still has its initial values, and Holds
// judges the device block built from it. Name is printed on failure, because a lambda cannot
// identify itself.
struct TStateCase {
    const char* Name;
    std::function<void(TComm&)> Set;
    std::function<bool(const TDCB&)> Holds;
};

// Many flag rows compare the whole word with 0x1391 plus or minus one bit, so a setter that also
// disturbs a neighbouring bit fails. DtrDisable must give 0x1391 - 0x10 = 0x1381, and RtsDisable
// 0x1391 - 0x1000 = 0x0391.
TEST(CommSettings, EachPropertyLandsInItsMember)
{
    const TStateCase cases[] = {
        { "ByteSize _5", [](TComm& c) { c.SetByteSize(TByteSize::_5); },
            [](const TDCB& d) { return d.ByteSize == 5; } },
        { "ByteSize _6", [](TComm& c) { c.SetByteSize(TByteSize::_6); },
            [](const TDCB& d) { return d.ByteSize == 6; } },
        { "ByteSize _7", [](TComm& c) { c.SetByteSize(TByteSize::_7); },
            [](const TDCB& d) { return d.ByteSize == 7; } },
        { "Parity Mark", [](TComm& c) { c.SetParity(TParity::Mark); },
            [](const TDCB& d) { return d.Parity == 3; } },
        { "Parity Space", [](TComm& c) { c.SetParity(TParity::Space); },
            [](const TDCB& d) { return d.Parity == 4; } },
        { "StopBits _1_5", [](TComm& c) { c.SetStopBits(TStopBits::_1_5); },
            [](const TDCB& d) { return d.StopBits == 1; } },
        { "StopBits _2", [](TComm& c) { c.SetStopBits(TStopBits::_2); },
            [](const TDCB& d) { return d.StopBits == 2; } },
        { "DtrDisable", [](TComm& c) { c.SetDtrControl(TDtrControl::DtrDisable); },
            [](const TDCB& d) { return DcbDtrControl(d) == 0 && d.Flags == 0x1381; } },
        { "DtrHandshake", [](TComm& c) { c.SetDtrControl(TDtrControl::DtrHandshake); },
            [](const TDCB& d) { return DcbDtrControl(d) == 2; } },
        { "RtsDisable", [](TComm& c) { c.SetRtsControl(TRtsControl::RtsDisable); },
            [](const TDCB& d) { return DcbRtsControl(d) == 0 && d.Flags == 0x0391; } },
        { "RtsHandshake", [](TComm& c) { c.SetRtsControl(TRtsControl::RtsHandshake); },
            [](const TDCB& d) { return DcbRtsControl(d) == 2; } },
        { "RtsTransmissionAvailable",
            [](TComm& c) { c.SetRtsControl(TRtsControl::RtsTransmissionAvailable); },
            [](const TDCB& d) { return DcbRtsControl(d) == 3; } },
        { "ParityCheck", [](TComm& c) { c.SetParityCheck(true); },
            [](const TDCB& d) { return d.Flags == (0x1391 | DcbFlag::fParity); } },
        { "Outx_CtsFlow", [](TComm& c) { c.SetOutx_CtsFlow(true); },
            [](const TDCB& d) { return d.Flags == (0x1391 | DcbFlag::fOutxCtsFlow); } },
        { "Outx_DsrFlow", [](TComm& c) { c.SetOutx_DsrFlow(true); },
            [](const TDCB& d) { return d.Flags == (0x1391 | DcbFlag::fOutxDsrFlow); } },
        { "DsrSensitivity", [](TComm& c) { c.SetDsrSensitivity(true); },
            [](const TDCB& d) { return d.Flags == (0x1391 | DcbFlag::fDsrSensitivity); } },
        { "TxContinueOnXoff off", [](TComm& c) { c.SetTxContinueOnXoff(false); },
            [](const TDCB& d) { return d.Flags == (0x1391 & ~DcbFlag::fTXContinueOnXoff); } },
        { "Outx_XonXoffFlow off", [](TComm& c) { c.SetOutx_XonXoffFlow(false); },
            [](const TDCB& d) { return d.Flags == (0x1391 & ~DcbFlag::fOutX); } },
        { "Inx_XonXoffFlow off", [](TComm& c) { c.SetInx_XonXoffFlow(false); },
            [](const TDCB& d) { return d.Flags == (0x1391 & ~DcbFlag::fInX); } },
        { "ReplaceWhenParityError", [](TComm& c) { c.SetReplaceWhenParityError(true); },
            [](const TDCB& d) { return d.Flags == (0x1391 | DcbFlag::fErrorChar); } },
        { "IgnoreNullChar", [](TComm& c) { c.SetIgnoreNullChar(true); },
            [](const TDCB& d) { return d.Flags == (0x1391 | DcbFlag::fNull); } },
        { "custom rate", [](TComm& c) { c.SetBaudRate(250000); },
            [](const TDCB& d) { return d.BaudRate == 250000; } },
        { "limits",
            [](TComm& c) {
                // The two limits differ from each other and from the initial 500, so swapped
                // members or an ignored setter would show.
                c.SetXonLimit(10);
                c.SetXoffLimit(20);
            },
            [](const TDCB& d) { return d.XonLim == 10 && d.XoffLim == 20; } },
        { "characters",
            [](TComm& c) {
                c.SetXonChar('Q');
                c.SetXoffChar('S');
                c.SetReplacedChar('?');
            },
            [](const TDCB& d) {
                return d.XonChar == 'Q' && d.XoffChar == 'S' && d.ErrorChar == '?';
            } },
    };
    for (const TStateCase& c : cases) {
        // A fresh component per row keeps one row's setting out of the next; without it the
        // comparisons with 0x1391 would fail from the second flag row on.
        TComm comm;
        c.Set(comm);
        // The block passed in is empty, so the values the predicate finds must come from the
        // component and not from the device.
        EXPECT_TRUE(c.Holds(TCommProbe::CommState(comm, TDCB {}))) << c.Name;
    }
}

class CommSettingsOnFake : public ::testing::Test {
protected:
    // Declared before Comm because members are built in this order and Comm's initializer needs
    // it. The test keeps its own share of the control, so it can set faults and read counters
    // while the component uses the device.
    std::shared_ptr<TFakeControl> Fake = std::make_shared<TFakeControl>();
    TComm Comm { FakeEnvironment(Fake) };
};

// On a closed port the setters touch nothing but the stored values. StartComm then sends them in
// one write of the device block and one of the time-outs, however many setters ran before.
TEST_F(CommSettingsOnFake, ClosedPortOnlyStoresAndStartCommPutsTheStoredValuesInForce)
{
    Comm.SetBaudRate(115200);
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Comm.SetReadTotalTimeoutConstant(50);
    Comm.SetWriteTotalTimeoutMultiplier(3);
    EXPECT_EQ(Fake->SetCommStateCalls(), 0);
    EXPECT_EQ(Fake->SetCommTimeoutsCalls(), 0);

    Comm.StartComm();
    EXPECT_EQ(Fake->SetCommStateCalls(), 1);
    EXPECT_EQ(Fake->SetCommTimeoutsCalls(), 1);
    TDCB dcb = Fake->LastCommState();
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.Flags, 0x1391u);
    EXPECT_EQ(dcb.EofChar, 0x1A) << "members no property covers keep what the driver reported";
    TCommTimeouts t = Fake->LastTimeouts();
    // MAXDWORD is the largest value the member can hold and must arrive unchanged, neither clipped
    // nor converted.
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 50u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 3u);
}

TEST_F(CommSettingsOnFake, OpenPortSettersWriteWholeSettingsOnlyForANewValue)
{
    Comm.StartComm();
    // StartComm has already written both records once, so the checks below count from here and not
    // from zero.
    int states = Fake->SetCommStateCalls();
    int timeouts = Fake->SetCommTimeoutsCalls();

    // These three values equal the initial ones: 9600, 100 and false. The setters compare with the
    // stored value first, so a caller may repeat a setting without disturbing a running line.
    Comm.SetBaudRate(9600);
    Comm.SetReadIntervalTimeout(100);
    Comm.SetIgnoreNullChar(false);
    EXPECT_EQ(Fake->SetCommStateCalls(), states) << "an equal value writes nothing";
    EXPECT_EQ(Fake->SetCommTimeoutsCalls(), timeouts);

    // The line settings and the time-outs are two separate writes; a setter causes the one its
    // value belongs to and leaves the other counter alone.
    Comm.SetBaudRate(19200);
    EXPECT_EQ(Fake->SetCommStateCalls(), states + 1);
    EXPECT_EQ(Fake->LastCommState().BaudRate, 19200u);
    EXPECT_EQ(Fake->SetCommTimeoutsCalls(), timeouts) << "a line setter leaves the time-outs";

    Comm.SetReadTotalTimeoutMultiplier(7);
    EXPECT_EQ(Fake->SetCommTimeoutsCalls(), timeouts + 1);
    EXPECT_EQ(Fake->LastTimeouts().ReadTotalTimeoutMultiplier, 7u);
    EXPECT_EQ(Fake->LastTimeouts().ReadIntervalTimeout, 100u) << "time-outs go whole";
    EXPECT_EQ(Fake->SetCommStateCalls(), states + 1);
}

// SetParity differs from the other line setters: even on an open port it causes no write. Code
// that wants a new parity in force at once must follow it with a line setter that changes
// something.
TEST_F(CommSettingsOnFake, ParityIsStoredOnlyAndTravelsWithTheNextLineWrite)
{
    Comm.StartComm();
    int states = Fake->SetCommStateCalls();
    Comm.SetParity(TParity::Even);
    EXPECT_EQ(Fake->SetCommStateCalls(), states);
    EXPECT_EQ(Fake->LastCommState().Parity, 0);

    // This write carries the whole block, so the waiting parity goes out with the stop bits:
    // Parity turns from 0 to 2 (Even) though the setter called was the one for StopBits.
    Comm.SetStopBits(TStopBits::_2);
    EXPECT_EQ(Fake->SetCommStateCalls(), states + 1);
    EXPECT_EQ(Fake->LastCommState().Parity, 2);
    EXPECT_EQ(Fake->LastCommState().StopBits, 2);
}

TEST_F(CommSettingsOnFake, CommNameTakesEffectAtTheNextOpening)
{
    Comm.SetCommName("/dev/first");
    Comm.StartComm();
    // The port is open here, and the new name must neither reopen nor redirect it. The device
    // still reports the first name and a single opening until the stop and start below.
    Comm.SetCommName("/dev/second");
    EXPECT_EQ(Fake->LastName(), "/dev/first");
    EXPECT_EQ(Fake->Opens(), 1);
    Comm.StopComm();
    Comm.StartComm();
    EXPECT_EQ(Fake->LastName(), "/dev/second");
}

// A result of 0 has more than one meaning: the port is closed, the device refused the query, or no
// modem line is on. A caller cannot tell these apart from the word alone.
TEST_F(CommSettingsOnFake, ModemStateIsTheDeviceWordOrZero)
{
    Fake->SetModemStatus(MS_CTS_ON | MS_RLSD_ON);
    EXPECT_EQ(Comm.GetModemState(), 0u) << "closed port";
    Comm.StartComm();
    EXPECT_EQ(Comm.GetModemState(), MS_CTS_ON | MS_RLSD_ON);
    Fake->FailModemStatus(ENOTTY);
    EXPECT_EQ(Comm.GetModemState(), 0u);
}

// Through a real pseudo-terminal: what the kernel ends up holding. A pseudo-terminal forces CS8
// and clears PARENB, so data bits and parity enable cannot be seen here.
TEST(CommSettingsOnPty, LineSettingsReachTheTerminal)
{
    TPtyPair pty;
    TComm comm;
    comm.SetCommName(pty.SlaveName());
    // 250000 has no Bxxx constant in termios, so it arrives only if the port code can set an
    // arbitrary speed. The same holds for 14400 below.
    comm.SetBaudRate(250000);
    comm.SetParity(TParity::Odd);
    comm.SetStopBits(TStopBits::_2);
    comm.SetXonChar(0x01);
    comm.SetXoffChar(0x02);
    comm.StartComm();

    // The settings are fetched through the master side, so the checks see what the terminal holds
    // and not what the component remembers.
    TPtyLine line = ReadPtyLine(pty.Master());
    EXPECT_EQ(line.OutputSpeed, 250000u);
    EXPECT_EQ(line.InputSpeed, 250000u);
    EXPECT_NE(line.CFlag & PARODD, 0u);
    EXPECT_NE(line.CFlag & CSTOPB, 0u);
    EXPECT_NE(line.IFlag & IXON, 0u);
    EXPECT_NE(line.IFlag & IXOFF, 0u);
    EXPECT_EQ(line.Start, 0x01);
    EXPECT_EQ(line.Stop, 0x02);
    EXPECT_EQ(line.LFlag & (ICANON | ECHO | ISIG), 0u) << "raw";

    // A setter on the open port writes at once.
    comm.SetBaudRate(14400);
    // IXON governs output and IXOFF input. Only the output direction is switched off, so IXOFF
    // must survive the new write.
    comm.SetOutx_XonXoffFlow(false);
    line = ReadPtyLine(pty.Master());
    EXPECT_EQ(line.OutputSpeed, 14400u);
    EXPECT_EQ(line.IFlag & IXON, 0u);
    EXPECT_NE(line.IFlag & IXOFF, 0u);
    EXPECT_NE(line.CFlag & CSTOPB, 0u) << "the rest written again, unchanged";

    // Parity alone is only stored.
    comm.SetParity(TParity::Even);
    // Odd parity is still in force on the terminal, although the property already says Even.
    EXPECT_NE(ReadPtyLine(pty.Master()).CFlag & PARODD, 0u);
    comm.SetStopBits(TStopBits::_1);
    line = ReadPtyLine(pty.Master());
    // One write brings both changes: PARODD goes because of the parity stored earlier, CSTOPB
    // because of the stop bits set just now.
    EXPECT_EQ(line.CFlag & (PARODD | CSTOPB), 0u);
}

} // namespace

namespace {

TEST_F(CommSettingsOnFake, BreakGoesToTheDeviceAndAClosedPortRefusesIt)
{
    // The closed port is refused by the component itself: EBADF comes back and the device's call
    // counter stays at 0.
    EXPECT_EQ(Comm.SetCommBreak(), EBADF);
    EXPECT_EQ(Comm.ClearCommBreak(), EBADF);
    EXPECT_EQ(Fake->BreakCalls(), 0);

    Comm.StartComm();
    EXPECT_EQ(Comm.SetCommBreak(), 0);
    EXPECT_TRUE(Fake->BreakOn());
    EXPECT_EQ(Comm.ClearCommBreak(), 0);
    EXPECT_FALSE(Fake->BreakOn());
    Fake->FailBreak(EIO);
    EXPECT_EQ(Comm.SetCommBreak(), EIO);
    EXPECT_FALSE(Fake->BreakOn());
    // The refused request counts too: one set, one clear and one failed set make 3. The failure
    // left the break state off, and its error code came back as the return value.
    EXPECT_EQ(Fake->BreakCalls(), 3);
}

// Two rates are kept apart: BaudRate is what was asked for, AppliedBaudRate what the device
// reported after the last write. They differ when a driver can only come near the wish, here
// 249600 for 250000.
TEST_F(CommSettingsOnFake, AppliedRateIsWhatTheDeviceReportsBackAfterEachWrite)
{
    EXPECT_EQ(Comm.AppliedBaudRate(), 0u) << "closed";
    Comm.SetBaudRate(250000);
    Fake->SetDriverRate(249600);
    Comm.StartComm();
    EXPECT_EQ(Comm.AppliedBaudRate(), 249600u);
    EXPECT_EQ(Comm.BaudRate(), 250000u) << "the asked rate stays the property";
    EXPECT_EQ(Comm.LastSettingsError(), 0);

    // With 0 the fake has no rate of its own and reports the one it was given, as the 19200 below
    // shows.
    Fake->SetDriverRate(0);
    Comm.SetBaudRate(19200);
    EXPECT_EQ(Comm.AppliedBaudRate(), 19200u);
    Fake->SetDriverRate(19000);
    // Only the stop bits change, yet the applied rate moves from 19200 to 19000, because the
    // read-back follows the write of the block and not the rate setter.
    Comm.SetStopBits(TStopBits::_2);
    EXPECT_EQ(Comm.AppliedBaudRate(), 19000u) << "read back after any line setting";

    Comm.StopComm();
    EXPECT_EQ(Comm.AppliedBaudRate(), 0u);
}

// A setter on an open port does not raise when the device refuses. The error is left in
// LastSettingsError, the property keeps the wished 57600, and AppliedBaudRate stays at the 9600
// from the opening.
TEST_F(CommSettingsOnFake, ARefusedLiveWriteLeavesItsErrorAndTheRateStillInForce)
{
    Comm.StartComm();
    Fake->FailSetCommState(EINVAL);
    Comm.SetBaudRate(57600);
    EXPECT_EQ(Comm.LastSettingsError(), EINVAL);
    EXPECT_EQ(Comm.AppliedBaudRate(), 9600u);
    EXPECT_EQ(Comm.BaudRate(), 57600u);

    Fake->FailSetCommState(0);
    // A different rate makes certain of a write, since a setter skips a value equal to the stored
    // one. The successful write resets the error to 0.
    Comm.SetBaudRate(38400);
    EXPECT_EQ(Comm.LastSettingsError(), 0);
    EXPECT_EQ(Comm.AppliedBaudRate(), 38400u);
}

TEST_F(CommSettingsOnFake, DtrAndRtsApplyLiveAndHoldAcrossReopening)
{
    Comm.StartComm();
    Comm.SetDtrControl(TDtrControl::DtrDisable);
    EXPECT_EQ(DcbDtrControl(Fake->LastCommState()), DTR_CONTROL_DISABLE);
    Comm.SetRtsControl(TRtsControl::RtsDisable);
    EXPECT_EQ(DcbRtsControl(Fake->LastCommState()), RTS_CONTROL_DISABLE);
    // The RTS write sends the DTR mode along, so the line switched off before must not come back
    // on.
    EXPECT_EQ(DcbDtrControl(Fake->LastCommState()), DTR_CONTROL_DISABLE);

    Comm.StopComm();
    // The counter is taken while the port is closed: reopening must restore both modes in a single
    // write, with no setter called again.
    int writes = Fake->SetCommStateCalls();
    Comm.StartComm();
    EXPECT_EQ(Fake->SetCommStateCalls(), writes + 1);
    EXPECT_EQ(DcbDtrControl(Fake->LastCommState()), DTR_CONTROL_DISABLE);
    EXPECT_EQ(DcbRtsControl(Fake->LastCommState()), RTS_CONTROL_DISABLE);

    Comm.SetDtrControl(TDtrControl::DtrEnable);
    Comm.SetRtsControl(TRtsControl::RtsEnable);
    EXPECT_EQ(DcbDtrControl(Fake->LastCommState()), DTR_CONTROL_ENABLE);
    EXPECT_EQ(DcbRtsControl(Fake->LastCommState()), RTS_CONTROL_ENABLE);
}

// One way of setting the four flow properties, with the terminal bits it must lead to. IFlags and
// CFlags are compared under a mask, so they must hold no bits other than those named beside them.
struct TFlowCase {
    const char* Name;
    std::function<void(TComm&)> Choose;
    uint32_t IFlags; // of IXON | IXOFF
    uint32_t CFlags; // of CRTSCTS
};

// The three flow-control choices a window offers, as the properties express them.
const TFlowCase FlowCases[] = {
    { "none",
        [](TComm& c) {
            // Each row sets all four properties, even those already at their initial value,
            // because the test applies a row on top of any other row and leftovers would mix two
            // choices.
            c.SetOutx_XonXoffFlow(false);
            c.SetInx_XonXoffFlow(false);
            c.SetOutx_CtsFlow(false);
            c.SetRtsControl(TRtsControl::RtsEnable);
        },
        0, 0 },
    { "xonxoff",
        [](TComm& c) {
            c.SetOutx_XonXoffFlow(true);
            c.SetInx_XonXoffFlow(true);
            c.SetOutx_CtsFlow(false);
            c.SetRtsControl(TRtsControl::RtsEnable);
        },
        IXON | IXOFF, 0 },
    { "rtscts",
        [](TComm& c) {
            c.SetOutx_XonXoffFlow(false);
            c.SetInx_XonXoffFlow(false);
            c.SetOutx_CtsFlow(true);
            c.SetRtsControl(TRtsControl::RtsHandshake);
        },
        0, CRTSCTS },
    { "rts handshake alone",
        [](TComm& c) {
            c.SetOutx_XonXoffFlow(false);
            c.SetInx_XonXoffFlow(false);
            c.SetOutx_CtsFlow(false);
            // CTS flow is off here, yet CRTSCTS is expected: termios has this one bit for both
            // directions, so asking for the RTS half alone turns it on.
            c.SetRtsControl(TRtsControl::RtsHandshake);
        },
        0, CRTSCTS },
};

// Reads the terminal afresh through the master and compares just the flow bits, leaving other
// settings out. The row name and the stage go into the message, as the same check runs many times.
void ExpectFlow(int master, const TFlowCase& c, const char* when)
{
    TPtyLine line = ReadPtyLine(master);
    EXPECT_EQ(line.IFlag & (IXON | IXOFF), c.IFlags) << c.Name << ", " << when;
    EXPECT_EQ(line.CFlag & CRTSCTS, c.CFlags) << c.Name << ", " << when;
}

// Each choice made on the open port reaches the terminal at once, from any other choice, and
// is in force again after the port is closed and opened.
TEST(CommSettingsOnPty, FlowControlAppliesLiveAndHoldsAcrossReopening)
{
    // Four rows against four give 16 pairs, including each row onto itself, where the setters have
    // nothing new to write and the state must simply hold.
    for (const TFlowCase& from : FlowCases) {
        for (const TFlowCase& to : FlowCases) {
            TPtyPair pty;
            TComm comm;
            comm.SetCommName(pty.SlaveName());
            from.Choose(comm);
            comm.StartComm();
            ExpectFlow(pty.Master(), from, "at opening");
            // The setters run one after another on the open port, so the terminal passes through
            // mixed states on the way; only the state after the last one is checked.
            to.Choose(comm);
            ExpectFlow(pty.Master(), to, "live");
            comm.StopComm();
            comm.StartComm();
            ExpectFlow(pty.Master(), to, "reopened");
            EXPECT_EQ(comm.LastSettingsError(), 0);
        }
    }
}

// The fake reports whatever it is told, so this repeats the read-back with a kernel terminal, for
// rates set before and after opening. Closing brings the applied rate back to 0.
TEST(CommSettingsOnPty, AppliedRateIsReadBackFromTheTerminal)
{
    TPtyPair pty;
    TComm comm;
    comm.SetCommName(pty.SlaveName());
    comm.SetBaudRate(250000);
    comm.StartComm();
    EXPECT_EQ(comm.AppliedBaudRate(), 250000u);
    comm.SetBaudRate(14400);
    EXPECT_EQ(comm.AppliedBaudRate(), 14400u);
    EXPECT_EQ(ReadPtyLine(pty.Master()).OutputSpeed, 14400u);
    // A pseudo-terminal takes a break request and does nothing with it.
    EXPECT_EQ(comm.SetCommBreak(), 0);
    EXPECT_EQ(comm.ClearCommBreak(), 0);
    comm.StopComm();
    EXPECT_EQ(comm.AppliedBaudRate(), 0u);
    EXPECT_EQ(comm.SetCommBreak(), EBADF);
}

} // namespace
