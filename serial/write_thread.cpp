#include "serial/write_thread.h"

#include "serial/close_event.h"
#include "serial/comm_messages.h"
#include "serial/trace.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <utility>

TWriteThread::TWriteThread(size_t queueLimit)
    : FQueue(CWM_TXDATA, queueLimit)
{
    // A purge is asked for when the queue is likely full.
    FQueue.Reserve(CWM_TXPURGE, PurgeMarks);
}

void TWriteThread::Execute()
{
    TDataBlockPtr inHand;
    ServeQueue(inHand);
    FEnded = true;
    hCommFile->Purge(PURGE_TXABORT | PURGE_TXCLEAR);
    inHand.reset();
    pFSendDataEmpty->store(true);
}

// The writer's loop; returns when the thread must end, with `inHand` the block taken and not
// finished (abandoned by the stop or failed), if any.
void TWriteThread::ServeQueue(TDataBlockPtr& inHand)
{
    bool emptyNotice = true;
    for (;;) {
        TMessage message;
        int handOverError = 0;
        if (!TakeNext(message, handOverError)) {
            pFSendDataEmpty->store(true);
            if (emptyNotice && !hComm32Window->Post(CWM_TXEMPTY, 0, 0)) {
                Fail("posting the empty notice (the component's queue is full)", ENOBUFS);
                return;
            }
            emptyNotice = false;
            if (!WaitForQueue())
                return;
            continue;
        }
        if (message.Msg == CWM_TXPURGE) {
            std::lock_guard lock(FWriteLock);
            --FPurges;
            continue;
        }
        if (message.Msg != CWM_TXDATA)
            continue;
        inHand.reset(reinterpret_cast<uint8_t*>(message.LParam));
        if (Purging()) {
            PutDown(inHand);
            emptyNotice = true;
            continue;
        }
        // The direct write's failure is this thread's, as if its own write had met it.
        if (handOverError != 0) {
            Fail("write", handOverError);
            return;
        }
        if (CloseEventSet(hCloseEvent) || !WriteBuffer(inHand.get(), message.WParam))
            return;
        PutDown(inHand);
        emptyNotice = true;
    }
}

bool TWriteThread::TakeNext(TMessage& message, int& handOverError)
{
    std::lock_guard lock(FWriteLock);
    if (!FQueue.Take(message))
        return false;
    if (message.Msg == CWM_TXDATA) {
        FHolding = true;
        handOverError = std::exchange(FHandOverError, 0);
    }
    return true;
}

void TWriteThread::PutDown(TDataBlockPtr& inHand)
{
    inHand.reset();
    std::lock_guard lock(FWriteLock);
    FHolding = false;
}

bool TWriteThread::Idle() const
{
    return !FHolding && FPurges == 0 && !FEnded.load() && FQueue.Pending() == 0;
}

bool TWriteThread::HandOver(TDataBlockPtr& block, size_t n)
{
    std::unique_lock lock(FWriteLock, std::try_to_lock);
    size_t taken = 0;
    if (lock.owns_lock() && n <= WriteAtOnceMax && Idle()) {
        taken = WriteAtOnce(block, n);
        if (taken == n) {
            block.reset();
            lock.unlock();
            // A lost notice costs nothing: whoever waits for room also looks on a timer.
            (void)hComm32Window->Post(CWM_TXEMPTY, 0, 0);
            return true;
        }
    }
    // After a direct write the queue is empty and only this thread posts to it: the rest finds
    // room, and is the next block the writer takes.
    const size_t rest = n - taken;
    // Cleared before the hand-over, so a writer that drains the block at once leaves it true.
    const bool wasEmpty = pFSendDataEmpty->exchange(false);
    if (!FQueue.Post(CWM_TXDATA, rest, reinterpret_cast<intptr_t>(block.get()))) {
        bool stillOurs = false;
        pFSendDataEmpty->compare_exchange_strong(stillOurs, wasEmpty);
        if (lock.owns_lock())
            FHandOverError = 0;
        return false;
    }
    (void)block.release();
    return true;
}

// One write, no wait: what the device takes now. The rest moves to the block's start.
size_t TWriteThread::WriteAtOnce(TDataBlockPtr& block, size_t n)
{
    const ssize_t written = hCommFile->Write(block.get(), n);
    if (written < 0 && written != -EAGAIN)
        FHandOverError = static_cast<int>(-written);
    if (written <= 0)
        return 0;
    const size_t taken = static_cast<size_t>(written);
    if (taken < n) {
        std::memmove(block.get(), block.get() + taken, n - taken);
        block.get()[n - taken] = 0;
    }
    return taken;
}

// Idle: the close event or a new block, whichever comes first; false when the thread must end.
bool TWriteThread::WaitForQueue()
{
    for (;;) {
        pollfd fds[2] = { { hCloseEvent, POLLIN, 0 }, { FQueue.EventFd(), POLLIN, 0 } };
        int ready = poll(fds, 2, -1);
        const int error = ready < 0 ? errno : EIO;
        if (ready < 0 && error == EINTR)
            continue;
        if (ready > 0 && fds[0].revents != 0)
            return false;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0)
            return true;
        Fail("poll on the writer's queue", error);
        return false;
    }
}

void TWriteThread::BeginPurge()
{
    std::lock_guard lock(FWriteLock);
    ++FPurges;
    hCommFile->Purge(PURGE_TXCLEAR);
}

void TWriteThread::CancelPurge()
{
    std::lock_guard lock(FWriteLock);
    --FPurges;
}

bool TWriteThread::Purging()
{
    std::lock_guard lock(FWriteLock);
    return FPurges > 0;
}

// Writes all n bytes, each write continuing from the first byte not yet written, or until a
// purge drops the rest; false when the thread must end (a failure already reported, or the stop).
bool TWriteThread::WriteBuffer(const uint8_t* block, size_t n)
{
    size_t offset = 0;
    while (offset < n) {
        ssize_t written = 0;
        {
            std::lock_guard lock(FWriteLock);
            if (FPurges > 0)
                return true;
            written = hCommFile->Write(block + offset, n - offset);
        }
        if (written > 0) {
            // After a short write the device has often made room already (a reader keeps
            // draining it), so the rest is tried at once; waiting first costs a wake-up a chunk.
            offset += static_cast<size_t>(written);
            continue;
        }
        // A write that took nothing means a full output buffer: the rest goes once the device
        // can take bytes again.
        if (written == 0 || written == -EAGAIN) {
            if (!WaitWritable())
                return false;
            continue;
        }
        Fail("write", static_cast<int>(-written));
        return false;
    }
    return true;
}

bool TWriteThread::WaitWritable()
{
    for (;;) {
        pollfd fds[2] = { { hCloseEvent, POLLIN, 0 }, { hCommFile->Fd(), POLLOUT, 0 } };
        int ready = poll(fds, 2, -1);
        const int error = ready < 0 ? errno : EIO;
        if (ready < 0 && error == EINTR)
            continue;
        if (ready > 0 && fds[0].revents != 0)
            return false;
        if (ready > 0 && (fds[1].revents & POLLNVAL) != 0) {
            Fail("poll", EBADF);
            return false;
        }
        // A device that vanished while it could take nothing will never take anything.
        if (ready > 0 && (fds[1].revents & (POLLHUP | POLLERR)) == 0)
            return true;
        Fail(ready < 0 ? "poll" : "poll (the device is gone)", error);
        return false;
    }
}

void TWriteThread::Fail(const char* function, int error)
{
    TraceFailure(function, error, PortName);
    if (!EndsSilently(error))
        PostHangupCall(error);
}

void TWriteThread::PostHangupCall(int error)
{
    // Refuse further hand-overs before the component can learn of the end.
    FEnded = true;
    (void)hComm32Window->Post(CWM_HANGUP, 0, static_cast<intptr_t>(error));
}
