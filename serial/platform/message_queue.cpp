#include "serial/platform/message_queue.h"

#include "serial/platform/data_block.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

int MakeEventFd()
{
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    return fd;
}

void Signal(int fd)
{
    uint64_t one = 1;
    // Cannot fail short of a bad descriptor: the counter never comes near its limit.
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void Drain(int fd)
{
    uint64_t count;
    while (read(fd, &count, sizeof count) < 0 && errno == EINTR) { }
}

bool Readable(short revents)
{
    return (revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

} // namespace

TMessageQueue::TMessageQueue(uint32_t blockMsg, size_t limit, TQueueWater water)
    : FBlockMsg(blockMsg)
    , FLimit(limit)
    , FWater(water)
{
    FEventFd = MakeEventFd();
    try {
        FRoomFd = MakeEventFd();
    } catch (...) {
        close(FEventFd);
        throw;
    }
}

TMessageQueue::~TMessageQueue()
{
    for (const TMessage& message : FMessages) {
        if (message.Msg == FBlockMsg)
            FreeDataBlock(reinterpret_cast<void*>(message.LParam));
    }
    close(FEventFd);
    close(FRoomFd);
}

bool TMessageQueue::Push(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& first)
{
    std::lock_guard lock(FLock);
    const size_t room = msg == FReservedMsg ? FLimit + FReservedSlots : FLimit;
    if (FMessages.size() >= room)
        return false;
    FMessages.push_back(TMessage { msg, wParam, lParam });
    if (msg == FBlockMsg)
        FBlockBytes += wParam;
    FCount.store(FMessages.size());
    first = FMessages.size() == 1;
    return true;
}

bool TMessageQueue::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    bool first = false;
    if (!Push(msg, wParam, lParam, first))
        return false;
    // Signalled on the first message only, and outside the lock: a consumer must never wait
    // on the lock while a producer is in a system call.
    if (first)
        SignalMessages();
    return true;
}

bool TMessageQueue::PostQuietly(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& wakeOwed)
{
    bool first = false;
    if (!Push(msg, wParam, lParam, first))
        return false;
    wakeOwed = wakeOwed || first;
    return true;
}

void TMessageQueue::Wake()
{
    SignalMessages();
}

void TMessageQueue::SignalMessages()
{
    Signal(FEventFd);
    FSignalled.store(true);
}

void TMessageQueue::ClearMessages()
{
    FSignalled.store(false);
    Drain(FEventFd);
    if (FCount.load() > 0)
        SignalMessages();
}

void TMessageQueue::Reserve(uint32_t msg, size_t slots)
{
    std::lock_guard lock(FLock);
    FReservedMsg = msg;
    FReservedSlots = slots;
}

bool TMessageQueue::Take(TMessage& message)
{
    bool found = false;
    bool last = false;
    {
        std::lock_guard lock(FLock);
        if (!FMessages.empty()) {
            found = true;
            message = FMessages.front();
            FMessages.pop_front();
            if (message.Msg == FBlockMsg)
                FBlockBytes -= message.WParam;
            FCount.store(FMessages.size());
            last = FMessages.empty();
            if (FProducerWaiting && AtOrBelowLow()) {
                FProducerWaiting = false;
                FRoomSignalled = true;
                Signal(FRoomFd);
            }
        }
    }
    // Cleared with the last message; and when nothing was found, from a late signal.
    if (last || (!found && FSignalled.load()))
        ClearMessages();
    return found;
}

size_t TMessageQueue::Pending() const
{
    std::lock_guard lock(FLock);
    return FMessages.size();
}

bool TMessageQueue::ProducerWaiting() const
{
    std::lock_guard lock(FLock);
    return FProducerWaiting;
}

bool TMessageQueue::OverHigh() const
{
    return FMessages.size() > FWater.HighMessages || FBlockBytes > FWater.HighBytes;
}

bool TMessageQueue::AtOrBelowLow() const
{
    return FMessages.size() <= FWater.LowMessages && FBlockBytes <= FWater.LowBytes;
}

bool TMessageQueue::MustWait()
{
    std::lock_guard lock(FLock);
    if (!OverHigh())
        return false;
    // A signal left from an earlier drain is stale now that the queue is over the mark again;
    // clearing it here, together with the waiting flag, keeps every sleeping producer covered
    // by the next signal.
    if (FRoomSignalled) {
        Drain(FRoomFd);
        FRoomSignalled = false;
    }
    FProducerWaiting = true;
    return true;
}

bool TMessageQueue::WaitForRoom(int stopFd, bool& wakeOwed)
{
    while (MustWait()) {
        if (std::exchange(wakeOwed, false))
            SignalMessages();
        pollfd fds[2] = { { stopFd, POLLIN, 0 }, { FRoomFd, POLLIN, 0 } };
        int n = poll(fds, 2, -1);
        if (n < 0 && errno != EINTR)
            return false;
        // A stop request wins over room that came at the same time.
        if (n > 0 && Readable(fds[0].revents))
            return false;
    }
    return true;
}
