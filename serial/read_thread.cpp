#include "serial/read_thread.h"

#include "serial/comm.h"
#include "serial/platform/data_block.h"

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
    hCommFile->Purge(PURGE_RXABORT | PURGE_RXCLEAR);
}

// Starts one read and serves it to its completion; false when the thread must end. A window
// queue over its high-water mark holds the read back (the bytes wait in the kernel, where the
// line's flow control can act).
bool TReadThread::SetupReadEvent()
{
    if (!hComm32Window->WaitForRoom(hCloseEvent) || !ServeLineEvents())
        return false;
    TReadTimer timer(hCommFile->ReadTimeouts(), InputBufferSize, TClock::now());
    size_t n = std::exchange(FCarried, 0);
    if (n > 0)
        timer.ByteArrived(TClock::now());
    if (!ReadUnderTimeouts(timer, n))
        return false;
    // A read that a total time-out completed empty is no failure: the next one starts.
    if (n == 0)
        return !timer.ReturnsAtOnce() || WaitForReadiness();
    size_t used = std::min(n, InputBufferSize);
    if (!HandleReadData(FInputBuffer.data(), used))
        return false;
    Carry(n, used);
    return true;
}

void TReadThread::Carry(size_t n, size_t used)
{
    FCarried = n - used;
    std::memmove(FInputBuffer.data(), FInputBuffer.data() + used, FCarried);
}

// Fills the input buffer until the time-out rules complete the read (true, n bytes in, maybe
// none) or the thread must end (false; the bytes in hand are posted first). Every read of the
// device follows a wait that includes the close event, so a stop request is seen even while
// bytes keep coming, and costs no system call of its own.
bool TReadThread::ReadUnderTimeouts(TReadTimer& timer, size_t& n)
{
    for (;;) {
        if (n >= InputBufferSize)
            return true;
        int error = 0;
        switch (WaitForInput(timer.WaitMs(n, TClock::now()), error)) {
        case TWake::Stop:
        case TWake::Ended:
            return EndRead(n);
        case TWake::Failed:
            return ReadFailed(n, error);
        case TWake::TimedOut:
            if (timer.WaitMs(n, TClock::now()) == 0)
                return true;
            continue;
        case TWake::Ready:
            break;
        }
        ssize_t got = hCommFile->Read(FInputBuffer.data() + n, FInputBuffer.size() - n);
        if (got > 0) {
            FHangupSeen = false;
            size_t kept = Keep(FInputBuffer.data() + n, static_cast<size_t>(got));
            if (kept > 0)
                timer.ByteArrived(TClock::now());
            n += kept;
            continue;
        }
        // Zero after readiness, or nothing to read after POLLHUP/POLLERR: the device is gone.
        if (got == 0 || (got == -EAGAIN && FHangupSeen))
            return ReadFailed(n, EIO);
        if (got != -EAGAIN)
            return ReadFailed(n, static_cast<int>(-got));
    }
}

// Posts the n bytes in hand as reads of at most InputBufferSize; false when a post failed.
bool TReadThread::PostInHand(size_t n)
{
    for (size_t done = 0; done < n;) {
        size_t block = std::min(n - done, InputBufferSize);
        if (!HandleReadData(FInputBuffer.data() + done, block))
            return false;
        done += block;
    }
    return true;
}

// Bytes already taken from the device are the user's even when the read cannot complete.
bool TReadThread::EndRead(size_t n)
{
    PostInHand(n);
    return false;
}

bool TReadThread::ReadFailed(size_t n, int error)
{
    if (!PostInHand(n))
        return false;
    if (error != EBADF)
        PostHangupCall();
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
            return false;
        case TWake::Failed:
            return ReadFailed(0, error);
        case TWake::Ready:
            return true;
        case TWake::TimedOut:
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
    uint32_t fired = 0;
    int rc = hCommFile->SampleLineEvents(EV_RLSD | EV_ERR | EV_RING, fired);
    if (rc < 0)
        return true;
    if (rc > 0) {
        if (rc != EBADF)
            PostHangupCall();
        return false;
    }
    return HandleCommEvent(fired);
}

// The device knows nothing of dropping zero bytes; the reader does it.
size_t TReadThread::Keep(uint8_t* data, size_t count) const
{
    if (!hCommFile->IgnoreNull())
        return count;
    return static_cast<size_t>(std::remove(data, data + count, uint8_t { 0 }) - data);
}

bool TReadThread::HandleCommEvent(uint32_t fdwEvtMask)
{
    bool result = false;
    if ((fdwEvtMask & EV_ERR) != 0) {
        uint32_t errors = 0;
        if (int rc = hCommFile->ClearCommError(errors); rc != 0) {
            if (rc != EBADF)
                PostHangupCall();
            return false;
        }
        if (!ReceiveError(errors))
            return false;
        result = true;
    }
    uint32_t modemEvent
        = ((fdwEvtMask & EV_RLSD) != 0 ? 8u : 0u) | ((fdwEvtMask & EV_RING) != 0 ? 4u : 0u);
    if (modemEvent != 0) {
        if (!ModemStateChange(modemEvent))
            return false;
        result = true;
    }
    // A wait that reports none of the events asked for.
    if (!result)
        PostHangupCall();
    return result;
}

bool TReadThread::HandleReadData(const uint8_t* lpszInputBuffer, size_t dwSizeofBuffer)
{
    if (dwSizeofBuffer == 0)
        return true;
    TDataBlockPtr block(AllocDataBlock(dwSizeofBuffer));
    if (!block) {
        PostHangupCall();
        return false;
    }
    std::memcpy(block.get(), lpszInputBuffer, dwSizeofBuffer);
    return ReceiveData(block.release(), dwSizeofBuffer);
}

bool TReadThread::ReceiveData(uint8_t* lpNewString, size_t dwSizeofNewString)
{
    if (hComm32Window->Post(CWM_RXDATA, dwSizeofNewString, reinterpret_cast<intptr_t>(lpNewString)))
        return true;
    FreeDataBlock(lpNewString);
    PostHangupCall();
    return false;
}

bool TReadThread::ReceiveError(uint32_t EvtMask)
{
    if (hComm32Window->Post(CWM_RXERROR, 0, static_cast<intptr_t>(EvtMask)))
        return true;
    PostHangupCall();
    return false;
}

bool TReadThread::ModemStateChange(uint32_t ModemEvent)
{
    if (hComm32Window->Post(CWM_MODEMSTATE, 0, static_cast<intptr_t>(ModemEvent)))
        return true;
    PostHangupCall();
    return false;
}

void TReadThread::PostHangupCall()
{
    (void)hComm32Window->Post(CWM_HANGUP, 0, 0);
}
