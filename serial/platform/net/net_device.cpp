/*
 * Runs a serial port over a TCP socket, raw or as Telnet with port control. Incoming bytes pass
 * through Receive, which strips Telnet commands and hands them to the option and line state; data
 * goes to Read, or into FHeld while no reader has started and a waiting call pumps the socket
 * itself. Commands and answers go out through Send, and what a full socket refuses waits in
 * FPending ahead of later data. Locks are taken in the order receive, send, state. Start must
 * succeed before a Telnet device is used, which OpenNetDevice sees to.
 */
#include "serial/platform/net/net_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Telnet;

// TakeSettingsOutcome hands its item bitset out as an SI_* mask unchanged, so item n must be bit
// n.
static_assert(SI_BAUDRATE == 1u << static_cast<int>(TComPortItem::BaudRate)
    && SI_DATASIZE == 1u << static_cast<int>(TComPortItem::DataSize)
    && SI_PARITY == 1u << static_cast<int>(TComPortItem::Parity)
    && SI_STOPSIZE == 1u << static_cast<int>(TComPortItem::StopSize)
    && SI_FLOW == 1u << static_cast<int>(TComPortItem::Flow)
    && SI_BREAK == 1u << static_cast<int>(TComPortItem::Break)
    && SI_DTR == 1u << static_cast<int>(TComPortItem::Dtr)
    && SI_RTS == 1u << static_cast<int>(TComPortItem::Rts));

namespace {

// Notifications arrive with the data; the reader looks at them this often, as on a tty.
constexpr int LineEventPeriod = 30;
// How long the user-interface thread holds the receive lock per look at the socket.
constexpr int PumpSliceMs = 20;
constexpr size_t WriteChunk = 16384;
constexpr uint8_t LineStateMask
    = ComPort::LineOverrun | ComPort::LineParity | ComPort::LineFraming | ComPort::LineBreak;
constexpr uint8_t ModemStateMask = 0xFF;

TDCB InitialDcb()
{
    TDCB dcb;
    dcb.Flags = DcbFlag::fBinary | (DTR_CONTROL_ENABLE << DcbFlag::fDtrControlShift)
        | (RTS_CONTROL_ENABLE << DcbFlag::fRtsControlShift);
    return dcb;
}

ssize_t SendSome(int fd, const uint8_t* data, size_t n)
{
    ssize_t sent;
    // MSG_NOSIGNAL makes a closed peer an EPIPE result instead of a SIGPIPE, which by default ends
    // the process.
    while ((sent = send(fd, data, n, MSG_NOSIGNAL)) < 0 && errno == EINTR) { }
    return sent < 0 ? -errno : sent;
}

// Must agree with what TelnetEscape writes, since WriteTelnet uses it to map sent bytes back to
// data bytes: IAC takes two, and so does CR outside binary mode.
size_t EncodedWidth(uint8_t byte, bool binary)
{
    return byte == IAC || (!binary && byte == CR) ? 2 : 1;
}

} // namespace

TNetDevice::TNetDevice(int fd, TNetProtocol protocol, TNetLimits limits)
    : FFd(fd)
    , FProtocol(protocol)
    , FLimits(std::move(limits))
    , FOptions({ OptBinary, OptSuppressGoAhead, OptComPort }, { OptBinary, OptSuppressGoAhead })
    , FLastDcb(InitialDcb())
{
    FEvents.reserve(16);
}

TNetDevice::~TNetDevice()
{
    close(FFd);
}

int TNetDevice::Start()
{
    if (FProtocol == TNetProtocol::Raw)
        return 0;
    std::vector<uint8_t> wire;
    {
        std::lock_guard lock(FReceiveLock);
        FOptions.Start(wire);
    }
    if (int error = Send(wire))
        return error;
    int error = 0;
    // ETIME means the port option was not settled in time, EPROTONOSUPPORT that it was settled but
    // not accepted. While no reader has started, this wait reads the socket itself.
    if (!WaitUntil([&] { return FComPortSettled; }, TClock::now() + FLimits.Connect, error))
        return error != 0 ? error : ETIME;
    {
        std::lock_guard lock(FStateLock);
        if (!FComPortAccepted)
            return EPROTONOSUPPORT;
    }
    wire.clear();
    ComPortCommand(ComPort::SetLineStateMask, LineStateMask, wire);
    ComPortCommand(ComPort::SetModemStateMask, ModemStateMask, wire);
    return Send(wire);
}

// ---- Receiving ----

ssize_t TNetDevice::Read(void* buffer, size_t size)
{
    // From here on PumpOnce leaves reading to this thread. A pump already under way holds the
    // receive lock, so what it reads is in FHeld before the check below.
    FReaderStarted.store(true);
    if (const int failed = FFailed.load())
        return -failed;
    std::lock_guard lock(FReceiveLock);
    if (FHeldOffset < FHeld.size()) {
        size_t n = std::min(size, FHeld.size() - FHeldOffset);
        std::memcpy(buffer, FHeld.data() + FHeldOffset, n);
        FHeldOffset += n;
        if (FHeldOffset == FHeld.size()) {
            FHeld.clear();
            FHeldOffset = 0;
        }
        return static_cast<ssize_t>(n);
    }
    // 0 while the stream is open, -1 after an orderly end, otherwise the errno. Held data is
    // handed out first, so data that came before the end still reaches the reader.
    if (FReceiveEnd != 0)
        return FReceiveEnd < 0 ? 0 : -FReceiveEnd;
    return Receive(static_cast<uint8_t*>(buffer), size);
}

ssize_t TNetDevice::Receive(uint8_t* buffer, size_t size)
{
    ssize_t n;
    while ((n = recv(FFd, buffer, size, 0)) < 0 && errno == EINTR) { }
    if (n <= 0) {
        const int error = n == 0 ? -1 : errno;
        if (error == EAGAIN)
            return -EAGAIN;
        FReceiveEnd = error;
        std::lock_guard lock(FStateLock);
        FLost = error < 0 ? ECONNRESET : error;
        FStateChanged.notify_all();
        return error < 0 ? 0 : -error;
    }
    if (FProtocol == TNetProtocol::Raw)
        return n;
    size_t data = FParser.Feed(buffer, static_cast<size_t>(n), buffer, FEvents);
    if (!FEvents.empty())
        HandleEvents();
    // Input that held commands and no data must not return 0, which would read as the end of the
    // stream.
    return data > 0 ? static_cast<ssize_t>(data) : -EAGAIN;
}

// Receive lock held. Answers are collected under the state lock but sent after it is released,
// because Send takes the send lock, which comes earlier in the order.
void TNetDevice::HandleEvents()
{
    FReplies.clear();
    {
        std::lock_guard lock(FStateLock);
        for (const TTelnetEvent& event : FEvents) {
            if (event.Command != SB)
                FOptions.Receive(event.Command, event.Option, FReplies);
            else if (event.Option == OptComPort)
                FState.Receive(event.Payload.data(), event.Length, FReplies);
        }
        // Start waits for these. They change under the state lock, followed by the notify, so a
        // sleeping waiter cannot miss them.
        FComPortSettled = FOptions.OursSettled(OptComPort);
        FComPortAccepted = FOptions.Ours(OptComPort);
        FStateChanged.notify_all();
    }
    FEvents.clear();
    FBinaryOut.store(FOptions.Ours(OptBinary));
    if (!FReplies.empty())
        (void)Send(FReplies);
}

// `done` runs under the state lock. True when it holds; false with `error` set on cancellation or
// loss, and false with `error` untouched at the deadline, so callers start with 0. Before the
// reader starts, the loop drives the socket through PumpOnce; afterwards, with nothing left to
// send, it sleeps until HandleEvents or a failure notifies.
bool TNetDevice::WaitUntil(
    const std::function<bool()>& done, TClock::time_point deadline, int& error)
{
    bool result = false;
    for (;;) {
        if (CancelRequested(FLimits.CancelFd)) {
            error = ECANCELED;
            return false;
        }
        // Asked before the state lock is taken: the send lock comes first.
        const bool pending = PendingOutput();
        {
            std::unique_lock lock(FStateLock);
            auto finished = [&] { return done() || FLost != 0; };
            result = finished();
            if (result || TClock::now() >= deadline)
                break;
            // No reply comes before the request is out: a full socket is seen to first.
            if (FReaderStarted.load() && !pending) {
                result = FStateChanged.wait_until(lock, deadline, finished);
                break;
            }
        }
        PumpOnce(deadline);
    }
    {
        std::lock_guard lock(FStateLock);
        if (FLost != 0) {
            error = FLost;
            result = false;
        }
    }
    PingIfHeld();
    return result;
}

bool TNetDevice::PendingOutput()
{
    std::lock_guard lock(FSendLock);
    return FPendingOffset < FPending.size();
}

// Waits a short slice for the socket: sends what a full socket left over once it can take
// more, and while the reader has not started, reads what came and holds the data for it.
void TNetDevice::PumpOnce(TClock::time_point deadline)
{
    std::lock_guard lock(FReceiveLock);
    // Once the reader runs, bytes read here would land in FHeld while it waits on the socket.
    const bool reading = !FReaderStarted.load() && FReceiveEnd == 0 && FFailed.load() == 0;
    const bool writing = PendingOutput();
    if (!reading && !writing)
        return;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    pollfd socket { FFd, static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0)), 0 };
    // The clamp turns a passed deadline into 0, as a negative time-out would make poll wait
    // without end, and caps the slice so that Read soon gets the receive lock.
    if (poll(&socket, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, PumpSliceMs))) <= 0)
        return;
    if (writing) {
        std::lock_guard sendLock(FSendLock);
        (void)Flush();
    }
    if (!reading || !(socket.revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    uint8_t buffer[4096];
    ssize_t n = Receive(buffer, sizeof buffer);
    if (n <= 0)
        return;
    // Dropping bytes would leave a gap in the data, so too much held data ends the connection
    // instead.
    if (FHeld.size() - FHeldOffset + static_cast<size_t>(n) > FLimits.HeldLimit) {
        FailConnection(ENOBUFS);
        return;
    }
    FHeld.insert(FHeld.end(), buffer, buffer + n);
}

// Any lock but the state lock may be held.
void TNetDevice::FailConnection(int error)
{
    int none = 0;
    // The first error stays; later ones do not replace it. FFailed turns away further reads and
    // sends, while FLost ends the waits in WaitUntil.
    FFailed.compare_exchange_strong(none, error);
    std::lock_guard lock(FStateLock);
    if (FLost == 0)
        FLost = error;
    FStateChanged.notify_all();
}

// Data held for a reader that may already sit in poll() on the socket would wait there
// unseen: a timing mark makes the server send something, so the socket becomes readable.
void TNetDevice::PingIfHeld()
{
    std::vector<uint8_t> wire;
    {
        std::lock_guard lock(FReceiveLock);
        if (FHeldOffset < FHeld.size() && FReceiveEnd == 0)
            FOptions.Ping(wire);
    }
    if (!wire.empty())
        (void)Send(wire);
}

// A reply counts when its item's counter has passed the value in `before`. Both waits are timed
// from the same start: with, say, 1 s for optional and 5 s for required items, the second wait
// lasts at most 4 s more. Optional items still missing then are not an error.
int TNetDevice::AwaitReplies(const TComPortItems& required, const TComPortItems& optional,
    const std::array<uint64_t, ComPortItemCount>& before)
{
    auto answered = [&](const TComPortItems& items) {
        for (size_t i = 0; i < ComPortItemCount; ++i) {
            if (items[i] && FState.Replies(static_cast<TComPortItem>(i)) <= before[i])
                return false;
        }
        return true;
    };
    const TClock::time_point start = TClock::now();
    int error = 0;
    // The items a server may leave unanswered get only their short time.
    if (WaitUntil(
            [&] { return answered(required | optional); }, start + FLimits.OptionalReply, error))
        return 0;
    if (error != 0)
        return error;
    if (WaitUntil([&] { return answered(required); }, start + FLimits.Reply, error))
        return 0;
    return error != 0 ? error : ETIMEDOUT;
}

// State lock held. Asking again for an item still waiting replaces its entry, so the newer request
// sets the count and the deadline.
void TNetDevice::ExpectReplies(const TComPortItems& required, const TComPortItems& optional,
    const std::array<uint64_t, ComPortItemCount>& before)
{
    const TClock::time_point now = TClock::now();
    for (size_t i = 0; i < ComPortItemCount; ++i) {
        if (required[i] || optional[i])
            FExpected[i] = { true, required[i], before[i],
                now + (required[i] ? FLimits.Reply : FLimits.OptionalReply) };
    }
    FOutcomeDue = true;
}

// Reader thread, at each line-event sample: the outcome of the settings changes sent since the
// last one, once every reply came or its time ran out.
bool TNetDevice::TakeSettingsOutcome(int& error, uint32_t& unconfirmed)
{
    std::lock_guard lock(FStateLock);
    if (!FOutcomeDue)
        return false;
    const TClock::time_point now = TClock::now();
    bool waiting = false;
    for (size_t i = 0; i < ComPortItemCount; ++i) {
        TExpected& expected = FExpected[i];
        if (!expected.Waiting)
            continue;
        if (FState.Replies(static_cast<TComPortItem>(i)) > expected.Before) {
            expected.Waiting = false;
        } else if (now >= expected.Deadline) {
            expected.Waiting = false;
            if (expected.Required)
                FUnconfirmed.set(i);
        } else {
            waiting = true;
        }
    }
    // Required items that ran out of time stay in FUnconfirmed until the last one is settled, so
    // one report covers them all: baud rate (bit 0) and flow (bit 4) missing give 17.
    if (waiting)
        return false;
    FOutcomeDue = false;
    error = FUnconfirmed.any() ? ETIMEDOUT : 0;
    unconfirmed = static_cast<uint32_t>(FUnconfirmed.to_ulong());
    FUnconfirmed.reset();
    return true;
}

// ---- Sending ----

int TNetDevice::Send(const std::vector<uint8_t>& wire)
{
    std::lock_guard lock(FSendLock);
    if (const int failed = FFailed.load())
        return failed;
    if (FPending.size() - FPendingOffset + wire.size() > FLimits.PendingLimit) {
        // The peer asks faster than it reads what we answer.
        FailConnection(EPROTO);
        return EPROTO;
    }
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<ptrdiff_t>(FPendingOffset));
    FPendingOffset = 0;
    FPending.insert(FPending.end(), wire.begin(), wire.end());
    int error = Flush();
    // A full socket is no failure: the rest stays in FPending and goes out with the next Write,
    // Send, line-event sample or PumpOnce.
    return error == EAGAIN ? 0 : error;
}

// Send lock held. 0 when everything is out, otherwise the errno, with FPendingOffset marking how
// far it got.
int TNetDevice::Flush()
{
    while (FPendingOffset < FPending.size()) {
        ssize_t sent
            = SendSome(FFd, FPending.data() + FPendingOffset, FPending.size() - FPendingOffset);
        if (sent < 0)
            return static_cast<int>(-sent);
        FPendingOffset += static_cast<size_t>(sent);
    }
    FPending.clear();
    FPendingOffset = 0;
    return 0;
}

ssize_t TNetDevice::Write(const void* data, size_t size)
{
    std::lock_guard lock(FSendLock);
    if (const int failed = FFailed.load())
        return -failed;
    // Data must not overtake pending bytes: a command cut in half would swallow it. While they do
    // not fit, no data is taken and the caller gets -EAGAIN.
    if (int error = Flush())
        return -error;
    if (FProtocol == TNetProtocol::Raw)
        return SendSome(FFd, static_cast<const uint8_t*>(data), size);
    return WriteTelnet(static_cast<const uint8_t*>(data), size);
}

// Send lock held. Returns the data bytes taken: those whose encoding went out whole, and one
// whose doubled form went out half (the other half waits in the pending bytes).
ssize_t TNetDevice::WriteTelnet(const uint8_t* data, size_t size)
{
    const bool binary = FBinaryOut.load();
    const size_t chunk = std::min(size, WriteChunk);
    FWire.clear();
    TelnetEscape(data, chunk, binary, FWire);
    ssize_t sent = SendSome(FFd, FWire.data(), FWire.size());
    if (sent < 0 || static_cast<size_t>(sent) == FWire.size())
        return sent < 0 ? sent : static_cast<ssize_t>(chunk);
    if (FWire.size() == chunk)
        return sent;
    size_t taken = 0, encoded = 0;
    // Data 41 FF 42 encodes to 41 FF FF 42. If 2 bytes went out, the loop counts 41 and stops at
    // FF (1 + 2 > 2); the second FF goes to FPending and 2 data bytes are taken. Reporting 1 would
    // make the caller send FF again.
    while (
        taken < chunk && encoded + EncodedWidth(data[taken], binary) <= static_cast<size_t>(sent))
        encoded += EncodedWidth(data[taken++], binary);
    if (encoded < static_cast<size_t>(sent)) {
        FPending.push_back(FWire[encoded + 1]);
        ++taken;
    }
    return static_cast<ssize_t>(taken);
}

// ---- Line settings and control ----

int TNetDevice::SetupComm(uint32_t, uint32_t)
{
    return 0;
}

void TNetDevice::Purge(uint32_t flags)
{
    const bool rx = flags & PURGE_RXCLEAR;
    // FPending stays even when transmit data is purged: it holds commands or the second half of a
    // doubled byte, and losing part of either would corrupt the stream.
    const bool tx = flags & PURGE_TXCLEAR;
    if (rx) {
        std::lock_guard lock(FReceiveLock);
        FHeld.clear();
        FHeldOffset = 0;
    }
    if (FProtocol == TNetProtocol::Raw || !(rx || tx))
        return;
    std::vector<uint8_t> wire;
    ComPortCommand(ComPort::PurgeData,
        static_cast<uint8_t>((rx ? ComPort::PurgeReceived : 0) | (tx ? ComPort::PurgeTransmit : 0)),
        wire);
    (void)Send(wire);
}

int TNetDevice::GetCommState(TDCB& dcb)
{
    if (FProtocol == TNetProtocol::Raw) {
        dcb = FLastDcb;
        dcb.BaudRate = 0; // a raw connection cannot tell
        return 0;
    }
    std::lock_guard lock(FStateLock);
    dcb = FState.Report(FLastDcb);
    return 0;
}

int TNetDevice::SetCommState(const TDCB& dcb)
{
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > 4 || dcb.StopBits > 2)
        return EINVAL;
    // FLastDcb and FSentDcb are written here without a lock, so this must not overlap with another
    // call that uses them.
    const TDCB last = FLastDcb;
    const bool first = !FSentDcb;
    FLastDcb = dcb;
    FSentDcb = true;
    FIgnoreNull.store(dcb.Flags & DcbFlag::fNull, std::memory_order_relaxed);
    if (FProtocol == TNetProtocol::Raw)
        return 0;
    std::vector<uint8_t> wire;
    TComPortItems required, optional;
    // The first call passes no last block: the server's real settings are unknown, whatever
    // InitialDcb says, so nothing may be skipped as unchanged.
    ComPortRequests(dcb, first ? nullptr : &last, wire, required, optional);
    if (wire.empty())
        return 0;
    // Counted before sending: the reader thread could take in a quick reply before Send returns,
    // and that reply would then be missed.
    std::array<uint64_t, ComPortItemCount> before {};
    {
        std::lock_guard lock(FStateLock);
        for (size_t i = 0; i < ComPortItemCount; ++i)
            before[i] = FState.Replies(static_cast<TComPortItem>(i));
    }
    if (int error = Send(wire))
        return error;
    // Once the port's threads run, the reader reports the replies (TakeSettingsOutcome): the
    // user-interface thread never waits for the server.
    if (!FThreadsRunning.load())
        return AwaitReplies(required, optional, before);
    std::lock_guard lock(FStateLock);
    ExpectReplies(required, optional, before);
    return 0;
}

int TNetDevice::SetBreak(bool on)
{
    if (FProtocol == TNetProtocol::Raw)
        return EOPNOTSUPP;
    std::vector<uint8_t> wire;
    ComPortCommand(ComPort::SetControl, on ? ComPort::BreakOn : ComPort::BreakOff, wire);
    return Send(wire);
}

int TNetDevice::SetCommTimeouts(const TCommTimeouts& timeouts)
{
    FTimeouts.Set(timeouts);
    return 0;
}

// ---- Line events ----

int TNetDevice::LineEventPeriodMs() const
{
    return FProtocol == TNetProtocol::Raw ? -1 : LineEventPeriod;
}

// 0 with `fired` set when an event of `mask` came, -1 when none did, otherwise the errno of the
// failed connection.
int TNetDevice::SampleLineEvents(uint32_t mask, uint32_t& fired)
{
    if (FProtocol == TNetProtocol::Raw)
        return -1;
    if (const int failed = FFailed.load())
        return failed;
    {
        // Bytes a full socket left over go out even while the writer idles.
        std::lock_guard lock(FSendLock);
        (void)Flush();
    }
    std::lock_guard lock(FStateLock);
    fired = FState.TakeEvents(mask);
    return fired != 0 ? 0 : -1;
}

int TNetDevice::ClearCommError(uint32_t& errors)
{
    std::lock_guard lock(FStateLock);
    errors = FState.TakeErrors();
    return 0;
}

int TNetDevice::GetCommModemStatus(uint32_t& status)
{
    if (FProtocol == TNetProtocol::Raw)
        return EOPNOTSUPP;
    std::lock_guard lock(FStateLock);
    status = FState.ModemStatus();
    return 0;
}

std::unique_ptr<TCommDevice> OpenNetDevice(
    const std::string& name, int& error, const TNetLimits& limits)
{
    TNetName parsed;
    if ((error = ParseNetName(name, parsed)) != 0)
        return nullptr;
    const int fd = ConnectNetName(parsed, limits.Connect, limits.Resolve, limits.CancelFd);
    if (fd < 0) {
        error = -fd;
        return nullptr;
    }
    if (limits.SendBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &limits.SendBuffer, sizeof limits.SendBuffer);
    // The device owns `fd` from here, so a failed Start closes it when the device is destroyed.
    // Start applies the connect limit afresh, so opening may take about twice that, plus the
    // lookup.
    auto device = std::make_unique<TNetDevice>(fd, parsed.Protocol, limits);
    if ((error = device->Start()) != 0)
        return nullptr;
    return device;
}
