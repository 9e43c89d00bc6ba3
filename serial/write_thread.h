#pragma once
// TWriteThread: the sending side of an open port. Takes CWM_TXDATA blocks from its own queue in
// the order they were handed over, writes each whole, and posts CWM_TXEMPTY when the queue runs
// empty (once after starting, then after each run of written blocks) and CWM_HANGUP on a
// failure that ends it. Ends through the close event or a failure; EBADF ends it silently.
//
// A short block handed over while the writer is idle (nothing in hand, nothing queued, no purge
// under way) is written at once by the hand-over itself, on the user-interface thread: an answer
// to the device then costs no wake-up of this thread. What that one write leaves is queued and
// this thread goes on from there, so bytes still go out in hand-over order. A direct write that
// takes the whole block posts the empty notice the writer would have posted.

#include "serial/platform/comm_device.h"
#include "serial/platform/data_block.h"
#include "serial/platform/message_queue.h"
#include "serial/platform/thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class TWriteThread : public TThread {
public:
    // Places kept beyond the queue's limit for purge marks.
    static constexpr size_t PurgeMarks = 8;
    // The longest block written at once by its hand-over: answers, keystrokes, paced pieces.
    // Longer ones go through the queue, so a file's pieces never cost the window a long write.
    static constexpr size_t WriteAtOnceMax = 4096;

    // The queue exists from here on, so a hand-over before the thread first looks is kept.
    // Throws std::system_error when the queue cannot be made.
    explicit TWriteThread(size_t queueLimit);
    ~TWriteThread() override { WaitForEnd(); }

    // Set by the component before Resume and never changed afterwards; all borrowed.
    TCommDevice* hCommFile = nullptr;
    int hCloseEvent = -1;
    TMessageQueue* hComm32Window = nullptr;
    std::atomic<bool>* pFSendDataEmpty = nullptr;
    std::string PortName; // for the failure trace

    // The thread's own queue; blocks still in it when the thread object goes are freed.
    TMessageQueue& Queue() { return FQueue; }
    // The user-interface thread: hands over the `n` bytes of `block`, written at once when the
    // writer is idle and the block short (see above), else queued. False when nothing was
    // written or queued (the queue full); the block is then still the caller's.
    bool HandOver(TDataBlockPtr& block, size_t n);
    // True once the thread has given up (a failure or the stop): it takes no more blocks.
    bool Ended() const { return FEnded.load(); }
    // Any thread.
    // `error`: why the thread ends (0 when no errno says it); the component keeps it.
    void PostHangupCall(int error = 0);
    // The poster's thread, before it posts a CWM_TXPURGE: nothing handed over before is written
    // any more. The block being written stops before its next write, queued blocks are dropped
    // until the purge's mark is taken, and the device's output buffer is discarded.
    void BeginPurge();
    // The mark could not be posted: blocks are written again.
    void CancelPurge();
    // The failure met in `function` ends the thread: traced, and reported as a hang-up unless
    // it is the invalid-handle error.
    void Fail(const char* function, int error);

protected:
    void Execute() override;

private:
    void ServeQueue(TDataBlockPtr& inHand);
    // Takes the next message; for a block, `handOverError` is the error its direct write met.
    bool TakeNext(TMessage& message, int& handOverError);
    void PutDown(TDataBlockPtr& inHand);
    // Under FWriteLock.
    bool Idle() const;
    // The direct write of HandOver, under FWriteLock: how many bytes the device took.
    size_t WriteAtOnce(TDataBlockPtr& block, size_t n);
    bool WaitForQueue();
    bool WriteBuffer(const uint8_t* block, size_t n);
    bool WaitWritable();
    bool Purging();

    TMessageQueue FQueue;
    // Held around each write (the writer's and a direct one), each purge and each take from the
    // queue, so no write lands between a purge's discard and the writer learning of it, and a
    // direct write never passes a block the writer holds. Taken before the queue's lock and the
    // device's own locks, never after them. The user-interface thread only tries it for a direct
    // write (busy: the block is queued), and waits for it in a purge, for one non-blocking write
    // at most.
    std::mutex FWriteLock;
    int FPurges = 0; // purges whose mark is not taken yet; under FWriteLock
    bool FHolding = false; // the writer has a block in hand; under FWriteLock
    // The error a direct write met (errno, 0 for none), for the writer to meet with the block's
    // rest, the next one it takes; under FWriteLock.
    int FHandOverError = 0;
    std::atomic<bool> FEnded = false;
};
