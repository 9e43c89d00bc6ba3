#pragma once
// A posted-message queue: any thread posts (number, wParam, lParam) without waiting; one
// consumer takes the messages first in, first out. An eventfd is readable while messages wait,
// so any event loop (poll, Qt's socket notifier) can watch it. It is signalled and cleared
// outside the queue's lock, so a producer's signal may land just after the consumer took the
// message and found the queue empty: the eventfd is then readable once for nothing, and the
// consumer's next Take, finding nothing, clears it.
//
// The queue refuses a post when `limit` messages are pending. Messages whose number is the
// queue's block message carry a data block in lParam (data_block.h); blocks of messages still
// queued when the queue is destroyed are freed.
//
// Back-pressure: a producer may wait (WaitForRoom) while the queue holds more than a high-water
// mark of messages or bytes, until it drains below the low-water mark or a stop descriptor
// becomes readable.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

struct TQueueWater {
    size_t HighMessages = 1000;
    size_t HighBytes = 2u << 20;
    size_t LowMessages = 500;
    size_t LowBytes = 1u << 20;
};

class TMessageQueue {
public:
    static constexpr size_t DefaultLimit = 10000;

    // `blockMsg`: the message number whose lParam is a data block of wParam bytes. Throws
    // std::system_error when no eventfd can be had.
    explicit TMessageQueue(uint32_t blockMsg, size_t limit = DefaultLimit, TQueueWater water = {});
    ~TMessageQueue();
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    // Any thread. False when `limit` messages are pending (nothing is queued then, and the
    // caller still owns any block); messages of the reserved number still find room.
    bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // Post without signalling: `wakeOwed` is set when the eventfd must be signalled for this
    // message, which the producer then does with Wake() before it next waits or ends. A
    // producer that posts a burst so wakes the consumer once for it.
    bool PostQuietly(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& wakeOwed);
    // Signals the eventfd (the wake a quiet post owed).
    void Wake();
    // Keeps `slots` places beyond the limit for messages numbered `msg`, so that a thread
    // refused on a full queue can still say that it ends.
    void Reserve(uint32_t msg, size_t slots);
    // Consumer thread. False when the queue is empty (and the eventfd is clear then).
    bool Take(TMessage& message);
    // Readable while messages wait (see above). Owned by the queue.
    int EventFd() const { return FEventFd; }
    size_t Pending() const;

    // Producer side of back-pressure. Returns true at once when the queue is at or below its
    // high-water mark; otherwise waits until it drains to the low-water mark (true) or
    // `stopFd` becomes readable (false; also when poll itself fails). A stop request is served
    // before room that came at the same time. Any thread but the consumer.
    // A producer that posts quietly (PostQuietly) passes the wake it owes: it is given before
    // the producer waits, since the consumer might otherwise never drain the queue.
    bool WaitForRoom(int stopFd, bool& wakeOwed);
    // True while a producer waits for room and no room was signalled yet (tests, diagnostics).
    bool ProducerWaiting() const;

private:
    bool OverHigh() const;
    bool AtOrBelowLow() const;
    // True, with the producer marked waiting, when the queue is over the mark. Takes the lock.
    bool MustWait();
    // Queues the message; false when there is no room. `first`: the queue was empty.
    bool Push(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& first);
    void SignalMessages();
    // Consumer side, outside the lock: clears the eventfd, and signals it again when a post
    // came meanwhile (its own signal may have been the one cleared).
    void ClearMessages();

    const uint32_t FBlockMsg;
    const size_t FLimit;
    uint32_t FReservedMsg = 0;
    size_t FReservedSlots = 0;
    const TQueueWater FWater;
    mutable std::mutex FLock;
    std::deque<TMessage> FMessages;
    size_t FBlockBytes = 0;
    bool FProducerWaiting = false;
    bool FRoomSignalled = false; // FRoomFd holds a signal no producer has cleared yet
    // Mirrors of the queue's state for the signalling outside the lock: the number of
    // messages, and whether FEventFd may hold a signal (set after every signal, cleared before
    // every clearing read, so false means the eventfd is clear once signals in flight land).
    std::atomic<size_t> FCount = 0;
    std::atomic<bool> FSignalled = false;
    int FEventFd = -1;
    int FRoomFd = -1; // written by the consumer when a waiting producer may go on
};
