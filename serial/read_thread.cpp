#include "serial/read_thread.h"

#include "serial/platform/data_block.h"
#include "serial/receive_block.h"
#include "serial/trace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <utility>

void TReadThread::Execute()
{
    FNextSample = TClock::now();
    while (SetupReadEvent()) { }
    FlushWake();
    hCommFile->Purge(PURGE_RXABORT | PURGE_RXCLEAR);
}

// Starts one read and serves it to its completion; false when the thread must end. A window
// queue over its high-water mark holds the read back (the bytes wait in the kernel, where the
// line's flow control can act).
bool TReadThread::SetupReadEvent()
{
    if (QuietMsLeft() == 0)
        FlushWake();
    if (!hComm32Window->WaitForRoom(hCloseEvent, FWakeOwed) || !ServeLineEvents())
        return false;
    FTimeoutsSeen = hCommFile->ReadTimeoutsChanges();
    TReadTimer timer(hCommFile->ReadTimeouts(), InputBufferSize, TClock::now());
    if (InHand() > 0)
        timer.ByteArrived(TClock::now());
    if (!ReadUnderTimeouts(timer))
        return false;
    // A read that a total time-out completed empty is no failure: the next one starts.
    if (InHand() == 0)
        return !timer.ReturnsAtOnce() || WaitForReadiness();
    if (!HandleReadData())
        return false;
    // Blocks close together share one wake, unless the time-outs ask for each block at once.
    if (timer.Prompt())
        FlushWake();
    return true;
}

// Fills the input buffer until the time-out rules complete the read (true, maybe with nothing
// in hand) or the thread must end (false; what is in hand is posted first). Every read of the
// device follows a wait that includes the close event, so a stop request is seen even while
// bytes keep coming, and costs no system call of its own.
bool TReadThread::ReadUnderTimeouts(TReadTimer& timer)
{
    for (;;) {
        if (FHave >= InputBufferSize)
            return true;
        int error = 0;
        const size_t before = InHand();
        const TWake wake = WaitForInput(timer.WaitMs(before, TClock::now()), error);
        // Line events served in the wait may have brought marks.
        if (InHand() != before)
            timer.ByteArrived(TClock::now());
        switch (wake) {
        case TWake::Stop:
        case TWake::Ended:
            return EndRead();
        case TWake::Failed:
            return ReadFailed("poll", error);
        case TWake::TimedOut:
            if (timer.WaitMs(InHand(), TClock::now()) == 0)
                return true;
            continue;
        case TWake::Ready:
            break;
        }
        if (!ReadDevice(timer))
            return false;
        // Time-outs changed during the read (prompt reads wanted now) rule from its next bytes.
        if (const uint32_t changes = hCommFile->ReadTimeoutsChanges(); changes != FTimeoutsSeen) {
            FTimeoutsSeen = changes;
            if (const TCommTimeouts now = hCommFile->ReadTimeouts(); now != timer.Timeouts()) {
                timer = TReadTimer(now, InputBufferSize, TClock::now());
                timer.ByteArrived(TClock::now());
            }
        }
    }
}

// One read of what the device has; false when the thread must end.
bool TReadThread::ReadDevice(TReadTimer& timer)
{
    ssize_t got = hCommFile->Read(FInputBuffer.data() + FHave, FInputBuffer.size() - FHave);
    if (got > 0) {
        FHangupSeen = false;
        const size_t before = InHand();
        FLastReadAt = TWallClock::now();
        if (before == 0)
            FFirstReadAt = FLastReadAt;
        FHave += DropNullsAndDecodeMarks(FInputBuffer.data() + FHave, static_cast<size_t>(got));
        if (InHand() != before)
            timer.ByteArrived(TClock::now());
        return true;
    }
    // Zero after readiness, or nothing to read after POLLHUP/POLLERR: the device is gone.
    if (got == 0 || (got == -EAGAIN && FHangupSeen))
        return ReadFailed("read (the device is gone)", EIO);
    if (got != -EAGAIN)
        return ReadFailed("read", static_cast<int>(-got));
    return true;
}

// The device knows nothing of dropping zero bytes, and may mark line errors in-band: the
// reader does both. Returns how many data bytes are left at `data`.
size_t TReadThread::DropNullsAndDecodeMarks(uint8_t* data, size_t count)
{
    const bool dropNull = hCommFile->IgnoreNull();
    if (!hCommFile->MarksLineErrors() && !FDecoder.Midway()) {
        if (!dropNull)
            return count;
        return static_cast<size_t>(std::remove(data, data + count, uint8_t { 0 }) - data);
    }
    const size_t first = FMarks.size();
    const size_t kept = FDecoder.Decode(data, count, FHave, dropNull, FMarks);
    for (size_t i = first; i < FMarks.size(); ++i) {
        if (FMarks[i].Kind == TLineErrorKind::Framing
            && hCommFile->MarkedErrorKind() == CE_RXPARITY)
            FMarks[i].Kind = TLineErrorKind::Parity;
    }
    return kept;
}

// Errors the device counts but does not mark in-band, placed where the stream was when they
// were seen. A device that marks in-band leaves only overruns, which lose bytes rather than
// flag one.
void TReadThread::AddErrorWordMarks(uint32_t errors)
{
    const bool inBand = hCommFile->MarksLineErrors();
    const std::pair<uint32_t, TLineErrorKind> kinds[] = {
        { CE_BREAK, TLineErrorKind::Break },
        { CE_FRAME, TLineErrorKind::Framing },
        { CE_RXPARITY, TLineErrorKind::Parity },
        { CE_OVERRUN | CE_RXOVER, TLineErrorKind::Overrun },
    };
    for (auto [bits, kind] : kinds) {
        if ((errors & bits) == 0 || (inBand && kind != TLineErrorKind::Overrun))
            continue;
        if (InHand() == 0)
            FFirstReadAt = TWallClock::now();
        FMarks.push_back({ static_cast<uint32_t>(FHave), kind });
    }
}

// Posts the first block in hand: up to InputBufferSize bytes with their marks. The rest is
// carried over as the start of the next read. False when the post failed.
bool TReadThread::HandleReadData()
{
    const size_t used = std::min(FHave, InputBufferSize);
    const bool more = FHave > used;
    // A mark at the cut points at the byte after it: it goes with that byte when it is in hand.
    auto cut = std::find_if(FMarks.begin(), FMarks.end(),
        [&](const TLineErrorMark& m) { return m.Offset > used || (more && m.Offset == used); });
    const size_t markCount = static_cast<size_t>(cut - FMarks.begin());
    TDataBlockPtr block(AllocReceiveBlock(used, FFirstReadAt, markCount));
    if (!block) {
        Fail("allocating a receive block", ENOMEM);
        return false;
    }
    std::memcpy(block.get(), FInputBuffer.data(), used);
    std::copy(FMarks.begin(), cut, ReceiveBlockMarks(block.get(), used));
    FMarks.erase(FMarks.begin(), cut);
    for (TLineErrorMark& mark : FMarks)
        mark.Offset -= static_cast<uint32_t>(used);
    FHave -= used;
    std::memmove(FInputBuffer.data(), FInputBuffer.data() + used, FHave);
    // Bytes past the cut all came with the last read.
    FFirstReadAt = FLastReadAt;
    return ReceiveData(block.release(), used);
}

// Posts everything in hand; false when a post failed.
bool TReadThread::PostInHand()
{
    while (InHand() > 0) {
        if (!HandleReadData())
            return false;
    }
    return true;
}

// Bytes already taken from the device are the user's even when the read cannot complete.
bool TReadThread::EndRead()
{
    PostInHand();
    return false;
}

// What is in hand is posted first; a refused post has reported the end of the thread itself.
bool TReadThread::ReadFailed(const char* function, int error)
{
    if (PostInHand())
        Fail(function, error);
    else
        TraceFailure(function, error, PortName);
    return false;
}

// After an empty read in the "return at once" mode: waits until the device has something to
// report, so that the next read does not spin.
bool TReadThread::WaitForReadiness()
{
    for (;;) {
        int error = 0;
        switch (WaitForInput(-1, error)) {
        case TWake::Stop:
        case TWake::Ended:
            return EndRead();
        case TWake::Failed:
            return ReadFailed("poll", error);
        case TWake::Ready:
            return true;
        case TWake::TimedOut:
            // Marks from the line events are something to report.
            if (InHand() > 0)
                return true;
            break;
        }
    }
}

// The main wait: the close event first, then the line events that are due, then the device.
// A device with line events caps the wait at its sampling period.
TReadThread::TWake TReadThread::WaitForInput(int timeoutMs, int& error)
{
    if (hCommFile->LineEventPeriodMs() >= 0) {
        auto untilSample
            = std::chrono::ceil<std::chrono::milliseconds>(FNextSample - TClock::now());
        int sampleMs = static_cast<int>(std::clamp<int64_t>(untilSample.count(), 0, INT_MAX));
        timeoutMs = timeoutMs < 0 ? sampleMs : std::min(timeoutMs, sampleMs);
    }
    if (timeoutMs != 0) {
        // Bytes close behind the blocks posted quietly go with them: the component wakes
        // once for the lot, at most a millisecond after the first.
        const int quietMs = QuietMsLeft();
        if (quietMs == 0)
            FlushWake();
        else
            timeoutMs = timeoutMs < 0 ? quietMs : std::min(timeoutMs, quietMs);
    }
    pollfd fds[2] = { { hCloseEvent, POLLIN, 0 }, { hCommFile->Fd(), POLLIN, 0 } };
    int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) {
        error = errno;
        return TWake::Failed;
    }
    if (ready > 0 && fds[0].revents != 0)
        return TWake::Stop;
    if (ready > 0 && (fds[1].revents & POLLNVAL) != 0) {
        error = EBADF;
        return TWake::Failed;
    }
    if (!ServeLineEvents())
        return TWake::Ended;
    if (ready <= 0)
        return TWake::TimedOut;
    if ((fds[1].revents & (POLLHUP | POLLERR)) != 0)
        FHangupSeen = true;
    return TWake::Ready;
}

// Samples the line events when their period has come round; false when the thread must end.
bool TReadThread::ServeLineEvents()
{
    int period = hCommFile->LineEventPeriodMs();
    if (period < 0)
        return true;
    TClock::time_point now = TClock::now();
    if (now < FNextSample)
        return true;
    FNextSample = now + std::chrono::milliseconds(period);
    int settingsError = 0;
    uint32_t unconfirmed = 0;
    if (hCommFile->TakeSettingsOutcome(settingsError, unconfirmed)
        && !SettingsOutcome(settingsError, unconfirmed))
        return false;
    uint32_t fired = 0;
    int rc = hCommFile->SampleLineEvents(EV_RLSD | EV_ERR | EV_RING, fired);
    if (rc < 0)
        return true;
    if (rc > 0) {
        Fail("SampleLineEvents", rc);
        return false;
    }
    return HandleCommEvent(fired);
}

bool TReadThread::HandleCommEvent(uint32_t fdwEvtMask)
{
    bool result = false;
    if ((fdwEvtMask & EV_ERR) != 0) {
        uint32_t errors = 0;
        if (int rc = hCommFile->ClearCommError(errors); rc != 0) {
            Fail("ClearCommError", rc);
            return false;
        }
        AddErrorWordMarks(errors);
        if (!ReceiveError(errors))
            return false;
        result = true;
    }
    const uint32_t modemEvent = ((fdwEvtMask & EV_RLSD) != 0 ? ME_RLSD : 0u)
        | ((fdwEvtMask & EV_RING) != 0 ? ME_RING : 0u);
    if (modemEvent != 0) {
        if (!ModemStateChange(modemEvent))
            return false;
        result = true;
    }
    if (!result)
        Fail("a line-event wait reporting none of the events asked for", 0);
    return result;
}

// Posted quietly: blocks posted close together wake the component once, when the reader is to
// wait longer than the quiet time or the bytes grow past QuietWakeBytes. A fast consumer would
// otherwise wake for each block.
bool TReadThread::ReceiveData(uint8_t* lpNewString, size_t dwSizeofNewString)
{
    const bool owed = FWakeOwed;
    if (hComm32Window->PostQuietly(
            CWM_RXDATA, dwSizeofNewString, reinterpret_cast<intptr_t>(lpNewString), FWakeOwed)) {
        if (!owed && FWakeOwed)
            FWakeDue = TClock::now() + QuietWake;
        FOwedBytes += dwSizeofNewString;
        return true;
    }
    FreeDataBlock(lpNewString);
    Fail("posting received data (the component's queue is full)", ENOBUFS);
    return false;
}

bool TReadThread::ReceiveError(uint32_t EvtMask)
{
    if (hComm32Window->Post(CWM_RXERROR, 0, static_cast<intptr_t>(EvtMask)))
        return true;
    Fail("posting line errors (the component's queue is full)", ENOBUFS);
    return false;
}

bool TReadThread::ModemStateChange(uint32_t ModemEvent)
{
    if (hComm32Window->Post(CWM_MODEMSTATE, 0, static_cast<intptr_t>(ModemEvent)))
        return true;
    Fail("posting a modem event (the component's queue is full)", ENOBUFS);
    return false;
}

bool TReadThread::SettingsOutcome(int error, uint32_t unconfirmed)
{
    if (hComm32Window->Post(CWM_SETTINGS, unconfirmed, static_cast<intptr_t>(error)))
        return true;
    Fail("posting a settings outcome (the component's queue is full)", ENOBUFS);
    return false;
}

void TReadThread::PostHangupCall(int error)
{
    FlushWake();
    (void)hComm32Window->Post(CWM_HANGUP, 0, static_cast<intptr_t>(error));
}

void TReadThread::Fail(const char* function, int error)
{
    TraceFailure(function, error, PortName);
    if (!EndsSilently(error))
        PostHangupCall(error);
}

void TReadThread::FlushWake()
{
    FOwedBytes = 0;
    if (std::exchange(FWakeOwed, false))
        hComm32Window->Wake();
}

int TReadThread::QuietMsLeft() const
{
    if (!FWakeOwed || FOwedBytes >= QuietWakeBytes)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(FWakeDue - TClock::now());
    return static_cast<int>(std::max<int64_t>(left.count(), 0));
}
