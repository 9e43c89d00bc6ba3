#include "serial/platform/tty/tty_device.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/major.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

static_assert(
    VSTART < TermCcCount && VSTOP < TermCcCount && VMIN < TermCcCount && VTIME < TermCcCount);

namespace {

// Often enough that a line event reaches the user within a frame or two, rarely enough that an
// idle port costs nothing worth measuring.
constexpr int LineEventPeriod = 30;

uint32_t CharSizeFlag(uint8_t byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

uint32_t ParityFlags(uint8_t parity)
{
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    case 3: // mark: a stick parity bit of 1
        return PARENB | CMSPAR | PARODD;
    case 4:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

uint8_t ByteSizeOf(uint32_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

uint8_t ParityOf(uint32_t cflag)
{
    if (!(cflag & PARENB))
        return 0;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? 3 : 4;
    return (cflag & PARODD) ? 1 : 2;
}

uint32_t SetFlag(uint32_t flags, uint32_t flag, bool on)
{
    return on ? flags | flag : flags & ~flag;
}

// The flag word the tty confirms, starting from the one last set for what it cannot tell. With
// the marking on, INPCK is on whatever parity checking was asked for.
uint32_t FlagsOf(const TTermSettings& s, uint32_t kept, bool marking)
{
    uint32_t flags = marking ? kept : SetFlag(kept, DcbFlag::fParity, s.iflag & INPCK);
    flags = SetFlag(flags, DcbFlag::fOutX, s.iflag & IXON);
    flags = SetFlag(flags, DcbFlag::fInX, s.iflag & IXOFF);
    const uint32_t rtsShift = DcbFlag::fRtsControlShift;
    const bool rtsHandshake = ((flags >> rtsShift) & 3u) == RTS_CONTROL_HANDSHAKE;
    const bool cts = s.cflag & CRTSCTS;
    if (cts == ((flags & DcbFlag::fOutxCtsFlow) || rtsHandshake))
        return flags;
    if (cts)
        return flags | DcbFlag::fOutxCtsFlow;
    flags &= ~DcbFlag::fOutxCtsFlow;
    if (rtsHandshake)
        flags = (flags & ~(3u << rtsShift)) | (RTS_CONTROL_ENABLE << rtsShift);
    return flags;
}

TDCB InitialDcb()
{
    TDCB dcb;
    dcb.Flags = DcbFlag::fBinary | (DTR_CONTROL_ENABLE << DcbFlag::fDtrControlShift)
        | (RTS_CONTROL_ENABLE << DcbFlag::fRtsControlShift);
    return dcb;
}

// 0, or why the descriptor cannot serve as an exclusive port.
int LockTty(int fd)
{
    // flock binds every process, root included; TIOCEXCL alone would not stop root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EBUSY : errno;
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return ENOTTY;
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY)
        return errno;
    return 0;
}

bool IsPseudoTerminal(int fd)
{
    struct stat st { };
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m == PTY_SLAVE_MAJOR
        || (m >= UNIX98_PTY_SLAVE_MAJOR && m < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT);
}

} // namespace

// Raw mode from nothing: whatever the previous owner left (canonical mode, echo, CR/LF
// translation, IXANY) must not survive.
TTermSettings TermSettingsFor(const TDCB& dcb, bool markErrors)
{
    TTermSettings s;
    // Without CLOCAL a drop of DCD would hang the port up under us.
    s.cflag = CREAD | CLOCAL | CharSizeFlag(dcb.ByteSize) | ParityFlags(dcb.Parity);
    // Only one stop-bit flag: the UART sends 1.5 with five data bits and 2 otherwise.
    if (dcb.StopBits != 0)
        s.cflag |= CSTOPB;
    if ((dcb.Flags & DcbFlag::fOutxCtsFlow) || DcbRtsControl(dcb) == RTS_CONTROL_HANDSHAKE)
        s.cflag |= CRTSCTS;
    // The marking needs INPCK too: without it the driver flags no framing or parity error.
    if ((dcb.Flags & DcbFlag::fParity) || markErrors)
        s.iflag |= INPCK;
    if (markErrors)
        s.iflag |= PARMRK;
    if (dcb.Flags & DcbFlag::fOutX)
        s.iflag |= IXON;
    if (dcb.Flags & DcbFlag::fInX)
        s.iflag |= IXOFF;
    s.cc[VSTART] = static_cast<uint8_t>(dcb.XonChar);
    s.cc[VSTOP] = static_cast<uint8_t>(dcb.XoffChar);
    // With the descriptor non-blocking, VMIN 1 makes read() return 0 only on a hang-up.
    s.cc[VMIN] = 1;
    s.cc[VTIME] = 0;
    return s;
}

std::unique_ptr<TCommDevice> OpenTtyDevice(const std::string& name, int& error)
{
    return OpenTtyDevice(name, error, TLineMarking::Auto);
}

std::unique_ptr<TCommDevice> OpenTtyDevice(
    const std::string& name, int& error, TLineMarking marking)
{
    // Non-blocking, so neither open() nor any later call waits for carrier or for data.
    int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    error = LockTty(fd);
    if (error != 0) {
        close(fd);
        return nullptr;
    }
    const bool mark
        = marking == TLineMarking::Auto ? !IsPseudoTerminal(fd) : marking == TLineMarking::On;
    return std::make_unique<TTtyDevice>(fd, mark);
}

TTtyDevice::TTtyDevice(int fd, bool markErrors)
    : FFd(fd)
    , FMarkErrors(markErrors)
    , FLastDcb(InitialDcb())
{
    // A pseudo-terminal, like many USB adapters, keeps no counters (ENOTTY or EINVAL): the
    // reader then need not wake up for line events at all.
    serial_icounter_struct counts {};
    if (ioctl(FFd, TIOCGICOUNT, &counts) == 0) {
        FLineEvents.Start(counts);
        FLineEventPeriodMs = LineEventPeriod;
    }
}

TTtyDevice::~TTtyDevice()
{
    tcflush(FFd, TCOFLUSH);
    ioctl(FFd, TIOCCBRK);
    // close() waits up to 30 s for output to drain; flow control could hold it that long.
    TTermSettings s;
    if (GetTermios2(FFd, s) == 0 && ((s.cflag & CRTSCTS) || (s.iflag & IXON))) {
        s.cflag &= ~static_cast<uint32_t>(CRTSCTS);
        s.iflag &= ~static_cast<uint32_t>(IXON);
        SetTermios2(FFd, s);
    }
    ioctl(FFd, TIOCNXCL);
    close(FFd);
}

int TTtyDevice::SetupComm(uint32_t, uint32_t)
{
    termios t;
    return tcgetattr(FFd, &t) == 0 ? 0 : errno;
}

void TTtyDevice::Purge(uint32_t flags)
{
    // The abort flags need nothing here: waits end through the close event.
    const bool rx = flags & PURGE_RXCLEAR;
    const bool tx = flags & PURGE_TXCLEAR;
    if (rx || tx)
        tcflush(FFd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH);
}

int TTtyDevice::GetCommState(TDCB& dcb)
{
    TTermSettings s;
    if (int error = GetTermios2(FFd, s))
        return error;
    dcb = FLastDcb;
    dcb.BaudRate = s.ospeed;
    dcb.ByteSize = ByteSizeOf(s.cflag);
    dcb.Parity = ParityOf(s.cflag);
    // CSTOPB stands for both 1.5 and 2: the block last set tells which was asked for.
    if (!(s.cflag & CSTOPB))
        dcb.StopBits = 0;
    else if (dcb.StopBits == 0)
        dcb.StopBits = 2;
    dcb.XonChar = static_cast<char>(s.cc[VSTART]);
    dcb.XoffChar = static_cast<char>(s.cc[VSTOP]);
    dcb.Flags = FlagsOf(s, FLastDcb.Flags, FMarking.load(std::memory_order_relaxed));
    return 0;
}

int TTtyDevice::SetCommState(const TDCB& dcb)
{
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > 4 || dcb.StopBits > 2)
        return EINVAL;
    TTermSettings current;
    if (int error = GetTermios2(FFd, current))
        return error;
    TTermSettings s = TermSettingsFor(dcb, FMarkErrors);
    s.line = current.line;
    // Rate 0 means "hang up" (drop DTR) to a tty: keep the rate it has instead.
    s.ispeed = dcb.BaudRate != 0 ? dcb.BaudRate : current.ispeed;
    s.ospeed = dcb.BaudRate != 0 ? dcb.BaudRate : current.ospeed;
    if (int error = SetTermios2(FFd, s))
        return error;

    // Handshake and toggle modes have no counterpart here beyond CRTSCTS: the lines are left
    // as the driver keeps them.
    if (DcbDtrControl(dcb) == DTR_CONTROL_ENABLE || DcbDtrControl(dcb) == DTR_CONTROL_DISABLE)
        SetModemLine(TIOCM_DTR, DcbDtrControl(dcb) == DTR_CONTROL_ENABLE);
    if (DcbRtsControl(dcb) == RTS_CONTROL_ENABLE || DcbRtsControl(dcb) == RTS_CONTROL_DISABLE)
        SetModemLine(TIOCM_RTS, DcbRtsControl(dcb) == RTS_CONTROL_ENABLE);

    FLastDcb = dcb;
    FIgnoreNull.store(dcb.Flags & DcbFlag::fNull, std::memory_order_relaxed);
    FMarking.store(FMarkErrors, std::memory_order_relaxed);
    return 0;
}

int TTtyDevice::SetBreak(bool on)
{
    return ioctl(FFd, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : errno;
}

void TTtyDevice::SetModemLine(int line, bool on)
{
    // A pseudo-terminal has no modem lines and refuses: nothing to do about it.
    ioctl(FFd, on ? TIOCMBIS : TIOCMBIC, &line);
}

int TTtyDevice::SetCommTimeouts(const TCommTimeouts& timeouts)
{
    FTimeouts.Set(timeouts);
    return 0;
}

ssize_t TTtyDevice::Read(void* buffer, size_t size)
{
    ssize_t n;
    while ((n = read(FFd, buffer, size)) < 0 && errno == EINTR) { }
    return n < 0 ? -errno : n;
}

ssize_t TTtyDevice::Write(const void* data, size_t size)
{
    ssize_t n;
    while ((n = write(FFd, data, size)) < 0 && errno == EINTR) { }
    return n < 0 ? -errno : n;
}

void TLineEventState::Update(const serial_icounter_struct& now)
{
    uint32_t errors = 0;
    errors |= now.buf_overrun != FCounts.buf_overrun ? CE_RXOVER : 0;
    errors |= now.overrun != FCounts.overrun ? CE_OVERRUN : 0;
    errors |= now.parity != FCounts.parity ? CE_RXPARITY : 0;
    errors |= now.frame != FCounts.frame ? CE_FRAME : 0;
    errors |= now.brk != FCounts.brk ? CE_BREAK : 0;
    FErrors |= errors;
    FEvents |= errors != 0 ? EV_ERR : 0;
    constexpr uint32_t cap = 4096; // the line discipline's buffer: no more marks can wait
    FUnclaimedFrame
        = std::min(cap, FUnclaimedFrame + static_cast<uint32_t>(now.frame - FCounts.frame));
    FUnclaimedParity
        = std::min(cap, FUnclaimedParity + static_cast<uint32_t>(now.parity - FCounts.parity));
    FEvents |= now.dcd != FCounts.dcd ? EV_RLSD : 0;
    FEvents |= now.rng != FCounts.rng ? EV_RING : 0;
    FCounts = now;
}

uint32_t TLineEventState::TakeEvents(uint32_t mask)
{
    uint32_t fired = FEvents & mask;
    FEvents = 0;
    return fired;
}

uint32_t TLineEventState::TakeErrors()
{
    uint32_t errors = FErrors;
    FErrors = 0;
    FEvents &= ~EV_ERR;
    return errors;
}

uint32_t TLineEventState::ClaimMark()
{
    if (FUnclaimedParity > FUnclaimedFrame) {
        --FUnclaimedParity;
        return CE_RXPARITY;
    }
    if (FUnclaimedFrame > 0)
        --FUnclaimedFrame;
    return CE_FRAME;
}

int TTtyDevice::Sample()
{
    serial_icounter_struct now {};
    if (ioctl(FFd, TIOCGICOUNT, &now) != 0)
        return errno;
    FLineEvents.Update(now);
    return 0;
}

int TTtyDevice::SampleLineEvents(uint32_t mask, uint32_t& fired)
{
    if (FLineEventPeriodMs < 0)
        return -1;
    if (int error = Sample())
        return error;
    fired = FLineEvents.TakeEvents(mask);
    return fired != 0 ? 0 : -1;
}

int TTtyDevice::ClearCommError(uint32_t& errors)
{
    // A fresh sample, so errors since the last one are not left for the next call.
    if (FLineEventPeriodMs >= 0) {
        if (int error = Sample())
            return error;
    }
    errors = FLineEvents.TakeErrors();
    return 0;
}

// The counters were raised before the marked byte reached the line discipline, so a fresh
// sample already holds this byte's error.
uint32_t TTtyDevice::MarkedErrorKind()
{
    if (FLineEventPeriodMs < 0 || Sample() != 0)
        return CE_FRAME;
    return FLineEvents.ClaimMark();
}

int TTtyDevice::GetCommModemStatus(uint32_t& status)
{
    int lines = 0;
    // A pseudo-terminal has no modem lines: TIOCMGET fails there.
    if (ioctl(FFd, TIOCMGET, &lines) != 0)
        return errno;
    status = 0;
    status |= (lines & TIOCM_CTS) ? MS_CTS_ON : 0;
    status |= (lines & TIOCM_DSR) ? MS_DSR_ON : 0;
    status |= (lines & TIOCM_RI) ? MS_RING_ON : 0;
    status |= (lines & TIOCM_CD) ? MS_RLSD_ON : 0;
    return 0;
}
