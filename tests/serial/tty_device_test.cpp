/*
 * Drives the tty device through pseudo-terminals, and the line error bookkeeping through made-up
 * counters. The device opens the slave end, while the test keeps the master, both as the other
 * side of the line and as the place to read the applied settings. Line blocks start from one
 * default and are altered by table rows; they are checked first as computed termios flags and then
 * after a trip through the kernel, because a pseudo-terminal overrides some of them. Tests that
 * must prepare the terminal before the device opens it, or choose how it is opened, make their own
 * pseudo-terminal instead of using the fixture.
 */
#include "serial/platform/comm_device.h"
#include "serial/platform/tty/custom_speed.h"
#include "serial/platform/tty/tty_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Both ends of a pseudo-terminal. The master's termios requests reach the slave's settings, so
// the master is where the tests read back what the device applied.
class TPty {
public:
    // A failure leaves FSlaveName empty, which Ok() reports. The test has to check it, since
    // gtest's ASSERT macros cannot be used in a constructor.
    TPty()
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and
        // O_NONBLOCK keeps a read of the master from hanging the test.
        FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // The slave cannot be opened until it has been granted and unlocked.
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
            return;
        char name[128];
        if (ptsname_r(FMaster, name, sizeof name) == 0)
            FSlaveName = name;
    }
    ~TPty() { CloseMaster(); }
    bool Ok() const { return FMaster >= 0 && !FSlaveName.empty(); }
    int Master() const { return FMaster; }
    const std::string& SlaveName() const { return FSlaveName; }
    // Hangs up the slave's side. Resetting the descriptor to -1 makes a second call do nothing, so
    // a test may close the master and leave the rest to the destructor.
    void CloseMaster()
    {
        if (FMaster >= 0)
            close(FMaster);
        FMaster = -1;
    }
    TTermSettings Settings() const
    {
        // A function that returns a value cannot use ASSERT, so a failed request is recorded and
        // the settings are returned all the same.
        TTermSettings s;
        EXPECT_EQ(GetTermios2(FMaster, s), 0);
        return s;
    }

private:
    int FMaster = -1;
    std::string FSlaveName;
};

// True also for a hang-up or an error, which poll reports without being asked, so only the read
// that follows tells whether there is data. A timeout and a failed poll both give false.
bool WaitReadable(int fd, int timeoutMs = 10000)
{
    pollfd p { fd, POLLIN, 0 };
    return poll(&p, 1, timeoutMs) == 1;
}

// Reads from the master until `count` bytes came or nothing more comes within the bound.
std::string ReadMaster(int master, size_t count)
{
    std::string got;
    char buf[512];
    // The time bound applies to each wait, not to the whole. A read may bring more than count, and
    // the surplus is returned too, so that unexpected extra bytes show up in the comparison.
    while (got.size() < count && WaitReadable(master)) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

std::string ReadDevice(TCommDevice& device, size_t count)
{
    std::string got;
    char buf[512];
    while (got.size() < count && WaitReadable(device.Fd())) {
        // Read reports an error as a negative errno and a hang-up as 0; either ends the loop with
        // what has come so far.
        ssize_t n = device.Read(buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// The line settings a port gets from its component's initial property values.
TDCB DefaultDcb()
{
    // The flags have fOutX and fInX on and fParity off, which the table rows rely on. Parity and
    // StopBits keep the initial values of TDCB, which mean no parity and one stop bit.
    TDCB dcb;
    dcb.BaudRate = 9600;
    dcb.Flags = 0x1391;
    dcb.XonLim = 500;
    dcb.XoffLim = 500;
    dcb.ByteSize = 8;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

// Compares member by member, so that a failure names the one that differs. A member added to TDCB
// needs a line here, or a difference in it goes unnoticed.
void ExpectSameDcb(const TDCB& got, const TDCB& want)
{
    EXPECT_EQ(got.DCBlength, want.DCBlength);
    EXPECT_EQ(got.BaudRate, want.BaudRate);
    EXPECT_EQ(got.Flags, want.Flags) << std::hex << got.Flags << " vs " << want.Flags;
    EXPECT_EQ(got.wReserved, want.wReserved);
    EXPECT_EQ(got.XonLim, want.XonLim);
    EXPECT_EQ(got.XoffLim, want.XoffLim);
    EXPECT_EQ(got.ByteSize, want.ByteSize);
    EXPECT_EQ(got.Parity, want.Parity);
    EXPECT_EQ(got.StopBits, want.StopBits);
    EXPECT_EQ(got.XonChar, want.XonChar);
    EXPECT_EQ(got.XoffChar, want.XoffChar);
    EXPECT_EQ(got.ErrorChar, want.ErrorChar);
    EXPECT_EQ(got.EofChar, want.EofChar);
    EXPECT_EQ(got.EvtChar, want.EvtChar);
    EXPECT_EQ(got.wReserved1, want.wReserved1);
}

// A fresh pseudo-terminal with the device open on its slave end. No line settings have been
// applied yet, so a test that depends on them calls SetCommState first.
class TtyDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Pty.Ok()) << "no pseudo-terminal: " << errno;
        Device = OpenTtyDevice(Pty.SlaveName(), Error);
        ASSERT_NE(Device, nullptr) << "open " << Pty.SlaveName() << ": errno " << Error;
        EXPECT_EQ(Error, 0);
    }

    // Declared before Device, so the device is destroyed first, while the master is still open.
    TPty Pty;
    // Starts as neither 0 nor an errno, so the check for 0 in SetUp shows that a successful open
    // writes it.
    int Error = -1;
    std::unique_ptr<TCommDevice> Device;
};

TEST_F(TtyDevice, OpensAPseudoTerminalWithoutModemLinesOrLineEvents)
{
    EXPECT_GE(Device->Fd(), 0);
    EXPECT_EQ(Device->SetupComm(4096, 4096), 0);
    // Read must never wait, which the -EAGAIN checks further down rely on. Close-on-exec keeps a
    // child process from inheriting the port and holding it open.
    EXPECT_EQ(fcntl(Device->Fd(), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    EXPECT_EQ(fcntl(Device->Fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    // A pseudo-terminal keeps no counters and has no modem lines.
    EXPECT_EQ(Device->LineEventPeriodMs(), -1);
    uint32_t fired = 0xdead;
    EXPECT_EQ(Device->SampleLineEvents(EV_ERR | EV_RLSD | EV_RING, fired), -1);
    // Starts nonzero, so the 0 expected below must have been written by the call.
    uint32_t errors = 0xdead;
    EXPECT_EQ(Device->ClearCommError(errors), 0);
    EXPECT_EQ(errors, 0u);
    uint32_t status = 0;
    EXPECT_NE(Device->GetCommModemStatus(status), 0);
}

// One change to the default line block and the termios flags it must lead to. CFlags and IFlags
// are the full value of the checked bits, so a flag that is missing from them must be off.
struct TLineCase {
    const char* Name;
    std::function<void(TDCB&)> Change;
    uint32_t CFlags; // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS
    uint32_t IFlags; // of INPCK | IXON | IXOFF
};

constexpr uint32_t CFlagsChecked = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr uint32_t IFlagsChecked = INPCK | IXON | IXOFF;
// The default flags without software flow control. The number has to stay the same as in
// DefaultDcb.
constexpr uint32_t NoXonXoff = 0x1391 & ~(DcbFlag::fOutX | DcbFlag::fInX);

void SetRts(TDCB& dcb, uint32_t control)
{
    // Clears the two-bit field before setting it; a plain OR would mix the old value with the new.
    // The control must be between 0 and 3, or it would spill into the flags above.
    dcb.Flags
        = (dcb.Flags & ~(3u << DcbFlag::fRtsControlShift)) | (control << DcbFlag::fRtsControlShift);
}

// Mark and space parity both use CMSPAR, and PARODD tells them apart. Parity alone sets PARENB;
// checking it on input, INPCK, takes fParity as well. CSTOPB stands for both 1.5 and 2 stop bits,
// and CTS flow and the RTS handshake share CRTSCTS, because termios has one flag for each pair.
const TLineCase LineCases[] = {
    { "defaults", [](TDCB&) {}, CS8, IXON | IXOFF },
    { "bits5", [](TDCB& d) { d.ByteSize = 5; }, CS5, IXON | IXOFF },
    { "bits6", [](TDCB& d) { d.ByteSize = 6; }, CS6, IXON | IXOFF },
    { "bits7", [](TDCB& d) { d.ByteSize = 7; }, CS7, IXON | IXOFF },
    { "odd", [](TDCB& d) { d.Parity = 1; }, CS8 | PARENB | PARODD, IXON | IXOFF },
    { "even", [](TDCB& d) { d.Parity = 2; }, CS8 | PARENB, IXON | IXOFF },
    { "mark", [](TDCB& d) { d.Parity = 3; }, CS8 | PARENB | CMSPAR | PARODD, IXON | IXOFF },
    { "space", [](TDCB& d) { d.Parity = 4; }, CS8 | PARENB | CMSPAR, IXON | IXOFF },
    { "stop1_5", [](TDCB& d) { d.ByteSize = 5, d.StopBits = 1; }, CS5 | CSTOPB, IXON | IXOFF },
    { "stop2", [](TDCB& d) { d.StopBits = 2; }, CS8 | CSTOPB, IXON | IXOFF },
    { "parityCheck", [](TDCB& d) { d.Flags |= DcbFlag::fParity, d.Parity = 2; }, CS8 | PARENB,
        INPCK | IXON | IXOFF },
    { "xonOutOnly", [](TDCB& d) { d.Flags &= ~DcbFlag::fInX; }, CS8, IXON },
    { "xonInOnly", [](TDCB& d) { d.Flags &= ~DcbFlag::fOutX; }, CS8, IXOFF },
    { "noXonXoff", [](TDCB& d) { d.Flags = NoXonXoff; }, CS8, 0 },
    { "xonChars", [](TDCB& d) { d.XonChar = 'Q', d.XoffChar = 'S'; }, CS8, IXON | IXOFF },
    { "ctsFlow", [](TDCB& d) { d.Flags = NoXonXoff | DcbFlag::fOutxCtsFlow; }, CS8 | CRTSCTS, 0 },
    { "rtsHandshake",
        [](TDCB& d) {
            // Has to come before SetRts, since the assignment overwrites the whole word, RTS field
            // included.
            d.Flags = NoXonXoff;
            SetRts(d, RTS_CONTROL_HANDSHAKE);
        },
        CS8 | CRTSCTS, 0 },
    // Members with no tty counterpart are kept for GetCommState, and change nothing else.
    { "keptMembers",
        [](TDCB& d) {
            d.Flags |= DcbFlag::fOutxDsrFlow | DcbFlag::fDsrSensitivity | DcbFlag::fErrorChar
                | DcbFlag::fNull | (DTR_CONTROL_HANDSHAKE << DcbFlag::fDtrControlShift);
            d.Flags &= ~DcbFlag::fTXContinueOnXoff;
            SetRts(d, RTS_CONTROL_TOGGLE);
            d.wReserved = 7, d.wReserved1 = 9, d.XonLim = 11, d.XoffLim = 22;
            d.ErrorChar = '?', d.EofChar = 0x1a, d.EvtChar = '\n';
        },
        CS8, IXON | IXOFF },
};

TEST(TtyLineSettings, EachLineBlockMapsToItsTermiosFlags)
{
    for (const TLineCase& c : LineCases) {
        TDCB dcb = DefaultDcb();
        c.Change(dcb);
        // Needs no terminal, so this is where the character size and PARENB can be checked; a
        // pseudo-terminal would replace them.
        TTermSettings s = TermSettingsFor(dcb);
        EXPECT_EQ(s.cflag & CFlagsChecked, c.CFlags) << c.Name << " " << std::oct << s.cflag;
        EXPECT_EQ(s.iflag & IFlagsChecked, c.IFlags) << c.Name << " " << std::oct << s.iflag;
        // The receiver must be on and the modem lines ignored whatever the block says.
        EXPECT_EQ(s.cflag & (CREAD | CLOCAL), static_cast<uint32_t>(CREAD | CLOCAL)) << c.Name;
        EXPECT_EQ(s.cc[VSTART], static_cast<uint8_t>(dcb.XonChar)) << c.Name;
        EXPECT_EQ(s.cc[VSTOP], static_cast<uint8_t>(dcb.XoffChar)) << c.Name;
    }
}

// TtyDevice is already a gtest fixture, so the rows are added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TtyDeviceLine : public TtyDevice, public ::testing::WithParamInterface<TLineCase> { };

// A pseudo-terminal keeps every setting but two: it forces CS8 and clears PARENB.
constexpr uint32_t PtyKeeps = CFlagsChecked & ~(CSIZE | PARENB);

TEST_P(TtyDeviceLine, ReachesTheTtyAndReadsBack)
{
    TDCB dcb = DefaultDcb();
    GetParam().Change(dcb);
    ASSERT_EQ(Device->SetCommState(dcb), 0);

    TTermSettings s = Pty.Settings();
    // Both sides are masked, as the row also names bits that a pseudo-terminal does not keep. For
    // bits7 the CS7 is left out here.
    EXPECT_EQ(s.cflag & PtyKeeps, GetParam().CFlags & PtyKeeps) << std::oct << s.cflag;
    EXPECT_EQ(s.iflag & IFlagsChecked, GetParam().IFlags) << std::oct << s.iflag;
    EXPECT_EQ(s.cc[VSTART], static_cast<uint8_t>(dcb.XonChar));
    EXPECT_EQ(s.cc[VSTOP], static_cast<uint8_t>(dcb.XoffChar));
    EXPECT_EQ(s.ospeed, 9600u);

    // What the tty reports wins; the members it has no field for come from the block last set.
    TDCB back;
    ASSERT_EQ(Device->GetCommState(back), 0);
    // The block as set, apart from what the pseudo-terminal forces. For bits5 the device is given
    // 5 data bits and reads back 8; for odd, Parity 1 reads back as 0. Stop bits and flow control
    // survive.
    TDCB expected = dcb;
    expected.ByteSize = 8;
    expected.Parity = 0;
    ExpectSameDcb(back, expected);
    EXPECT_EQ(Device->IgnoreNull(), (dcb.Flags & DcbFlag::fNull) != 0);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores; hence stop1_5.
INSTANTIATE_TEST_SUITE_P(Settings, TtyDeviceLine, ::testing::ValuesIn(LineCases),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(TtyDevice, AnyRateReachesTheTtyAsANumber)
{
    // Rates with and without a termios constant of their own take the same path. They are set one
    // after another on one device, so each must fully replace the last.
    for (uint32_t rate : { 9600u, 115200u, 14400u, 250000u, 300u }) {
        TDCB dcb = DefaultDcb();
        dcb.BaudRate = rate;
        ASSERT_EQ(Device->SetCommState(dcb), 0) << rate;
        TTermSettings s = Pty.Settings();
        EXPECT_EQ(s.ospeed, rate);
        EXPECT_EQ(s.ispeed, rate);
        // The rate code says "other" even for 9600, and the number itself is in ospeed and ispeed.
        EXPECT_EQ(TermRateField(s.cflag), TermRateOther()) << rate;
        TDCB back;
        ASSERT_EQ(Device->GetCommState(back), 0);
        EXPECT_EQ(back.BaudRate, rate);
    }
}

TEST_F(TtyDevice, RateZeroKeepsTheRateInsteadOfHangingUp)
{
    TDCB dcb = DefaultDcb();
    dcb.BaudRate = 14400;
    ASSERT_EQ(Device->SetCommState(dcb), 0);
    // To termios a rate of zero means hang up, so it must not be passed on. The stop bits change
    // in the same call, to show that the rest of the block is still applied.
    dcb.BaudRate = 0;
    dcb.StopBits = 2;
    ASSERT_EQ(Device->SetCommState(dcb), 0);
    TTermSettings s = Pty.Settings();
    EXPECT_EQ(s.ospeed, 14400u);
    EXPECT_EQ(s.ispeed, 14400u);
    EXPECT_EQ(s.cflag & CSTOPB, static_cast<uint32_t>(CSTOPB)) << "the rest applies";
}

TEST_F(TtyDevice, RefusesImpossibleLineSettingsAndKeepsTheOldOnes)
{
    ASSERT_EQ(Device->SetCommState(DefaultDcb()), 0);
    // Each entry pushes one member just past its range: 5 to 8 data bits, parity 0 to 4, stop bits
    // 0 to 2.
    const std::function<void(TDCB&)> bad[] = {
        [](TDCB& d) { d.ByteSize = 4; },
        [](TDCB& d) { d.ByteSize = 9; },
        [](TDCB& d) { d.Parity = 5; },
        [](TDCB& d) { d.StopBits = 3; },
    };
    for (const auto& change : bad) {
        TDCB dcb = DefaultDcb();
        // A valid new rate beside the bad member. If a refused block were applied in part, the tty
        // would show 250000 instead of 9600.
        dcb.BaudRate = 250000;
        change(dcb);
        EXPECT_EQ(Device->SetCommState(dcb), EINVAL);
        EXPECT_EQ(Pty.Settings().ospeed, 9600u);
    }
}

// What earlier owners of the port may have left behind.
struct TPreviousOwner {
    const char* Name;
    std::function<void(termios&)> Leave;
};

// Each row would spoil a binary line if it survived: ICANON holds input back until a line ends,
// ONLCR adds a CR to each newline sent, and ISTRIP cuts the eighth bit.
const TPreviousOwner PreviousOwners[] = {
    { "canonicalEcho",
        [](termios& t) { t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN; } },
    { "outputTranslation", [](termios& t) { t.c_oflag |= OPOST | ONLCR | OCRNL; } },
    { "inputTranslation",
        [](termios& t) {
            t.c_iflag |= ICRNL | INLCR | IGNCR | ISTRIP | IXANY | BRKINT | PARMRK | IUCLC;
        } },
    { "timedReads",
        [](termios& t) {
            // With VMIN at 0 a read may return 0 merely because no data came, and 0 is how a
            // hang-up is reported. VTIME counts tenths of a second, so 5 is half a second.
            t.c_cc[VMIN] = 0;
            t.c_cc[VTIME] = 5;
        } },
    // (A pseudo-terminal does not let CREAD be cleared.)
    { "noLocalHangup",
        [](termios& t) {
            t.c_cflag &= ~CLOCAL;
            t.c_cflag |= HUPCL;
        } },
};

class TtyDeviceRaw : public ::testing::TestWithParam<TPreviousOwner> { };

TEST_P(TtyDeviceRaw, LineSettingsAreRawWhateverThePreviousOwnerLeft)
{
    // A terminal of its own, because the old settings must be in place before the device opens it,
    // and the TtyDevice fixture opens it in SetUp.
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    termios t;
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    GetParam().Leave(t);
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &t), 0);

    int error = 0;
    auto device = OpenTtyDevice(pty.SlaveName(), error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_EQ(device->SetCommState(DefaultDcb()), 0);

    TTermSettings s = pty.Settings();
    EXPECT_EQ(s.lflag & (ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN), 0u);
    // OPOST is enough to check: while it is off, ONLCR and OCRNL have no effect.
    EXPECT_EQ(s.oflag & OPOST, 0u);
    EXPECT_EQ(s.iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXANY | BRKINT | PARMRK | IUCLC), 0u);
    EXPECT_EQ(s.cflag & (CREAD | CLOCAL), static_cast<uint32_t>(CREAD | CLOCAL));
    EXPECT_EQ(s.cc[VMIN], 1);
    EXPECT_EQ(s.cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(Owners, TtyDeviceRaw, ::testing::ValuesIn(PreviousOwners),
    [](const auto& row) { return std::string(row.param.Name); });

std::string EveryByte()
{
    std::string bytes;
    // Counts in an int, since an eight-bit counter could never reach 256.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST_F(TtyDevice, CarriesEveryByteValueUnchangedBothWays)
{
    TDCB dcb = DefaultDcb();
    dcb.Flags = NoXonXoff; // XON and XOFF are data here
    ASSERT_EQ(Device->SetCommState(dcb), 0);
    // All 256 values and then line ends in context, 266 bytes in all, so that a CR or LF added,
    // dropped or translated in either direction shows.
    const std::string bytes = EveryByte() + "line\r\nend\n";

    char none;
    // With nothing sent yet, Read must say "try later" at once; 0 would mean a hang-up.
    EXPECT_EQ(Device->Read(&none, 1), -EAGAIN);

    ASSERT_EQ(Device->Write(bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(ReadMaster(Pty.Master(), bytes.size()), bytes);

    ASSERT_EQ(write(Pty.Master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(ReadDevice(*Device, bytes.size()), bytes);
    // No echo went back to the other side.
    EXPECT_FALSE(WaitReadable(Pty.Master(), 50));
}

TEST_F(TtyDevice, ReadReturnsZeroOnceTheOtherSideHangsUp)
{
    ASSERT_EQ(Device->SetCommState(DefaultDcb()), 0);
    Pty.CloseMaster();
    pollfd p { Device->Fd(), POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    // A hang-up makes the descriptor readable as well, so a reader that waits for POLLIN alone
    // wakes up and finds the 0.
    EXPECT_TRUE(p.revents & POLLIN);
    EXPECT_TRUE(p.revents & POLLHUP);
    char buf[16];
    EXPECT_EQ(Device->Read(buf, sizeof buf), 0);
    EXPECT_EQ(Device->Write("x", 1), -EIO);
}

TEST_F(TtyDevice, PurgeDiscardsWaitingInput)
{
    ASSERT_EQ(Device->SetCommState(DefaultDcb()), 0);
    ASSERT_EQ(write(Pty.Master(), "abc", 3), 3);
    ASSERT_TRUE(WaitReadable(Device->Fd()));
    Device->Purge(PURGE_RXABORT); // aborting alone discards nothing
    // A timeout of 0 asks without waiting: the input has to be there still.
    ASSERT_TRUE(WaitReadable(Device->Fd(), 0));
    Device->Purge(PURGE_RXABORT | PURGE_RXCLEAR);
    char buf[8];
    // Empty but still connected, hence -EAGAIN and not 0.
    EXPECT_EQ(Device->Read(buf, sizeof buf), -EAGAIN);
}

// The change count is how the reader sees a change made during a read: every set counts.
TEST_F(TtyDevice, KeepsTheReadTimeouts)
{
    // Five different values, so that two members stored in each other's place would show.
    TCommTimeouts t { 100, 2, 3, 4, 5 };
    const uint32_t changes = Device->ReadTimeoutsChanges();
    EXPECT_EQ(Device->SetCommTimeouts(t), 0);
    EXPECT_EQ(Device->ReadTimeoutsChanges(), changes + 1);
    TCommTimeouts back = Device->ReadTimeouts();
    EXPECT_EQ(back.ReadIntervalTimeout, 100u);
    EXPECT_EQ(back.ReadTotalTimeoutMultiplier, 2u);
    EXPECT_EQ(back.ReadTotalTimeoutConstant, 3u);
    EXPECT_EQ(back.WriteTotalTimeoutMultiplier, 4u);
    EXPECT_EQ(back.WriteTotalTimeoutConstant, 5u);
}

TEST_F(TtyDevice, ClosingDropsFlowControlAndReleasesThePort)
{
    TDCB dcb = DefaultDcb();
    // Added to the default XON/XOFF, so the device closes with both kinds of output flow control
    // on. Either could keep output waiting for a peer that never lets it go.
    dcb.Flags |= DcbFlag::fOutxCtsFlow;
    ASSERT_EQ(Device->SetCommState(dcb), 0);
    ASSERT_TRUE(Pty.Settings().cflag & CRTSCTS);

    int again = 0;
    // The device holds the port while it is open, even against a second open from the same
    // process.
    EXPECT_EQ(OpenTtyDevice(Pty.SlaveName(), again), nullptr);
    EXPECT_EQ(again, EBUSY);

    Device.reset();
    // Still readable after the device is gone, because the master keeps the terminal alive. IXOFF
    // remains since it only governs input.
    TTermSettings s = Pty.Settings();
    EXPECT_EQ(s.cflag & CRTSCTS, 0u);
    EXPECT_EQ(s.iflag & IXON, 0u);
    EXPECT_EQ(s.iflag & IXOFF, static_cast<uint32_t>(IXOFF)) << "only what could hold close()";

    Device = OpenTtyDevice(Pty.SlaveName(), again);
    EXPECT_NE(Device, nullptr) << again;
}

struct TMarkingCase {
    const char* Name;
    TLineMarking Marking;
    bool Marks;
};

// A pseudo-terminal has no line errors; marking one costs its fast raw input path, so it is
// marked only on request (as the tests ask, to see the kernel's marking for real).
TEST(TtyDeviceMarking, APseudoTerminalIsMarkedOnlyOnRequest)
{
    const TMarkingCase cases[] = {
        { "auto", TLineMarking::Auto, false },
        { "off", TLineMarking::Off, false },
        { "on", TLineMarking::On, true },
    };
    for (const TMarkingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPty pty;
        ASSERT_TRUE(pty.Ok());
        int error = 0;
        auto device = OpenTtyDevice(pty.SlaveName(), error, c.Marking);
        ASSERT_NE(device, nullptr) << error;
        // Opening with On records the wish; SetCommState is what puts it into the tty.
        EXPECT_FALSE(device->MarksLineErrors()) << "not before the settings ask for it";
        ASSERT_EQ(device->SetCommState(DefaultDcb()), 0);
        EXPECT_EQ(device->MarksLineErrors(), c.Marks);
        // The two flags go together: INPCK makes the kernel check the input, and PARMRK makes it
        // mark a bad byte instead of replacing it with NUL.
        const uint32_t marking = PARMRK | INPCK;
        EXPECT_EQ(pty.Settings().iflag & marking, c.Marks ? marking : 0u);
        TDCB back;
        ASSERT_EQ(device->GetCommState(back), 0);
        // INPCK is on in the marked case although the block did not ask for parity checking, so
        // fParity has to come from the block last set and not from the tty.
        EXPECT_EQ(back.Flags & DcbFlag::fParity, 0u) << "parity checking as asked, not INPCK";
    }
}

TEST(TtyDeviceMarking, TheKernelDoublesARealFFOnAMarkedLine)
{
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    int error = 0;
    auto device = OpenTtyDevice(pty.SlaveName(), error, TLineMarking::On);
    ASSERT_NE(device, nullptr) << error;
    TDCB dcb = DefaultDcb();
    dcb.Flags = NoXonXoff;
    ASSERT_EQ(device->SetCommState(dcb), 0);
    // The literal is split because \xffa would be read as one hex escape. The length is given
    // since the last byte is a NUL.
    ASSERT_EQ(write(pty.Master(),
                  "\xff"
                  "a"
                  "\x00",
                  3),
        3);
    EXPECT_EQ(ReadDevice(*device, 4),
        std::string("\xff\xff"
                    "a"
                    "\x00",
            4));
}

TEST(TtyDeviceOpen, FailsForWhatIsNoFreeTerminal)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char fileName[] = "/tmp/vandrel-tty-test-XXXXXX";
    int file = mkstemp(fileName);
    ASSERT_GE(file, 0);
    close(file);

    struct TCase {
        std::string Name;
        int Error;
    };
    // A missing path fails in the open itself. The plain file and /dev/null can be opened but are
    // no terminals, so they must be turned away afterwards with ENOTTY.
    const TCase cases[] = {
        { "/dev/vandrel-no-such-port", ENOENT },
        { fileName, ENOTTY },
        { "/dev/null", ENOTTY },
    };
    for (const TCase& c : cases) {
        int error = 0;
        EXPECT_EQ(OpenTtyDevice(c.Name, error), nullptr) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
    unlink(fileName);
}

TEST(TtyDeviceOpen, FailsWhileAnotherOpenerHoldsTheLock)
{
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    // flock belongs to the open file description, so this one conflicts like another process.
    int holder = open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    int error = 0;
    EXPECT_EQ(OpenTtyDevice(pty.SlaveName(), error), nullptr);
    EXPECT_EQ(error, EBUSY);

    // Closing the only descriptor of that open file description drops its lock, so the same port
    // must open now.
    close(holder);
    auto device = OpenTtyDevice(pty.SlaveName(), error);
    EXPECT_NE(device, nullptr) << error;
}

// A counter sample with an optional change. The base counts are not zero, so a state that looked
// at totals instead of differences would report errors from before the start. An empty function is
// skipped, as calling it would throw.
serial_icounter_struct Counts(std::function<void(serial_icounter_struct&)> change = {})
{
    serial_icounter_struct c {};
    c.rx = 100;
    c.frame = 1;
    c.dcd = 2;
    if (change)
        change(c);
    return c;
}

struct TCounterCase {
    const char* Name;
    std::function<void(serial_icounter_struct&)> Change;
    uint32_t Events;
    uint32_t Errors;
};

// Received and sent bytes, CTS and DSR move without any event. Each of the five error counters
// gives EV_ERR and its own CE_ flag, however far it moved: three parity errors still make one
// CE_RXPARITY.
const TCounterCase CounterCases[] = {
    { "dataOnly", [](auto& c) { c.rx += 50, c.tx += 3, c.cts += 1, c.dsr += 1; }, 0, 0 },
    { "bufOverrun", [](auto& c) { c.buf_overrun++; }, EV_ERR, CE_RXOVER },
    { "overrun", [](auto& c) { c.overrun++; }, EV_ERR, CE_OVERRUN },
    { "parity", [](auto& c) { c.parity += 3; }, EV_ERR, CE_RXPARITY },
    { "frame", [](auto& c) { c.frame++; }, EV_ERR, CE_FRAME },
    { "break", [](auto& c) { c.brk++; }, EV_ERR, CE_BREAK },
    { "carrier", [](auto& c) { c.dcd++; }, EV_RLSD, 0 },
    { "ring", [](auto& c) { c.rng++; }, EV_RING, 0 },
    { "all",
        [](auto& c) {
            c.frame++, c.parity++, c.overrun++, c.buf_overrun++, c.brk++, c.dcd++, c.rng++;
        },
        EV_ERR | EV_RLSD | EV_RING, CE_RXOVER | CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK },
};

TEST(LineEventState, CounterChangesBecomeEventsAndErrors)
{
    for (const TCounterCase& c : CounterCases) {
        TLineEventState state;
        // Sets the baseline; only what moves after it is reported.
        state.Start(Counts());
        state.Update(Counts(c.Change));
        EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), c.Events) << c.Name;
        EXPECT_EQ(state.TakeErrors(), c.Errors) << c.Name;
        // Both are taken: a sample with no change reports nothing.
        state.Update(Counts(c.Change));
        // The second sample equals the first, so the baseline must have moved along with it.
        EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), 0u) << c.Name;
        EXPECT_EQ(state.TakeErrors(), 0u) << c.Name;
    }
}

TEST(LineEventState, ErrorsAccumulateUntilTakenAndUnaskedEventsAreDropped)
{
    TLineEventState state;
    state.Start(Counts());
    state.Update(Counts([](auto& c) { c.frame++, c.rng++; }));
    // The ring was counted too but is not in the mask, so it is dropped here and not kept for a
    // later call.
    EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD), static_cast<uint32_t>(EV_ERR));
    // Counts starts from the base again, so frame and ring stand where the last sample left them
    // and only parity is new. The errors taken below therefore join a framing error from the first
    // sample with a parity error from this one.
    state.Update(Counts([](auto& c) { c.frame++, c.parity++, c.rng++; }));
    EXPECT_EQ(state.TakeEvents(EV_RLSD), 0u) << "a ring was not asked for";
    // Errors stay for ClearCommError however the events were taken.
    EXPECT_EQ(state.TakeErrors(), CE_FRAME | CE_RXPARITY);
    EXPECT_EQ(state.TakeErrors(), 0u);
}

// Frames and Parities are added to the base counts in one sample. Claims lists the answers in the
// order the marks are met.
struct TClaimCase {
    const char* Name;
    int Frames, Parities; // counted since the start
    std::vector<uint32_t> Claims; // what successive marks are taken for
};

TEST(LineEventState, MarksAreToldApartByTheErrorsCountedAndNotYetClaimed)
{
    // The kind with more unclaimed errors is taken first; a tie, or nothing left, gives framing.
    // In the last row 1 framing and 3 parity errors go to parity, leaving 1 and 2, to parity
    // again, leaving 1 and 1, then to framing on the tie, to parity, and to framing once none are
    // left.
    const TClaimCase cases[] = {
        { "no counters moved", 0, 0, { CE_FRAME, CE_FRAME } },
        { "framing only", 2, 0, { CE_FRAME, CE_FRAME, CE_FRAME } },
        { "parity only", 0, 2, { CE_RXPARITY, CE_RXPARITY, CE_FRAME } },
        { "more parity", 1, 3, { CE_RXPARITY, CE_RXPARITY, CE_FRAME, CE_RXPARITY, CE_FRAME } },
    };
    for (const TClaimCase& c : cases) {
        TLineEventState state;
        state.Start(Counts());
        state.Update(Counts([&](auto& n) { n.frame += c.Frames, n.parity += c.Parities; }));
        std::vector<uint32_t> claims;
        // ClaimMark uses up an error on each call, so it is called exactly as often as the row has
        // answers.
        for (size_t i = 0; i < c.Claims.size(); ++i)
            claims.push_back(state.ClaimMark());
        EXPECT_EQ(claims, c.Claims) << c.Name;
    }
}

TEST(LineEventState, ACarrierChangeSeenWhileClearingErrorsIsStillReported)
{
    TLineEventState state;
    state.Start(Counts());
    // ClearCommError samples afresh: the overrun it finds is handed out with the errors, the
    // carrier change waits for the next event sample.
    state.Update(Counts([](auto& c) { c.overrun++, c.dcd++; }));
    EXPECT_EQ(state.TakeErrors(), CE_OVERRUN);
    // The overrun would have raised EV_ERR as well, but taking the errors also withdrew that
    // event, so only the carrier change is left.
    EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), static_cast<uint32_t>(EV_RLSD));
}

} // namespace
