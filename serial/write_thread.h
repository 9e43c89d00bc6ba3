#pragma once
// TWriteThread: the sending side of an open port. Takes CWM_TXDATA blocks from its own queue in
// the order they were handed over, writes each whole, and posts CWM_TXEMPTY when the queue runs
// empty (once after starting, then after each run of written blocks) and CWM_HANGUP on a
// failure that ends it. Ends through the close event or a failure; EBADF ends it silently.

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
    bool WaitForQueue();
    bool WriteBuffer(const uint8_t* block, size_t n);
    bool WaitWritable();
    bool Purging();

    TMessageQueue FQueue;
    // Held around each write and each purge, so no write lands between a purge's discard and
    // the writer learning of it.
    std::mutex FWriteLock;
    int FPurges = 0; // purges whose mark is not taken yet; under FWriteLock
    std::atomic<bool> FEnded = false;
};
