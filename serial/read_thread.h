#pragma once
// TReadThread: the receiving side of an open port. Reads under the port's read time-outs,
// posts every completed read as CWM_RXDATA (a receive block: the bytes, the time they were
// read and their line-error marks), line events as CWM_RXERROR / CWM_MODEMSTATE, and every
// failure that ends it as CWM_HANGUP, all to the component's queue. It ends through the close
// event or a failure; the invalid-handle error (EBADF) ends it without a message.

#include "serial/comm_messages.h"
#include "serial/line_mark_decoder.h"
#include "serial/platform/comm_device.h"
#include "serial/platform/message_queue.h"
#include "serial/platform/thread.h"
#include "serial/read_timer.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TReadThread : public TThread {
public:
    // One read, and so one CWM_RXDATA, carries at most this many bytes.
    static constexpr size_t InputBufferSize = 2048;

    ~TReadThread() override { WaitForEnd(); }

    // Set by the component before Resume and never changed afterwards; all borrowed.
    TCommDevice* hCommFile = nullptr;
    int hCloseEvent = -1;
    TMessageQueue* hComm32Window = nullptr;
    std::string PortName; // for the failure trace

    // Posting side; each returns false (and has posted CWM_HANGUP) when the post was refused.
    bool ReceiveData(uint8_t* lpNewString, size_t dwSizeofNewString);
    bool ReceiveError(uint32_t EvtMask);
    bool ModemStateChange(uint32_t ModemEvent);
    bool SettingsOutcome(int error, uint32_t unconfirmed);
    // `error`: why the thread ends (0 when no errno says it); the component keeps it.
    void PostHangupCall(int error = 0);
    // The failure met in `function` ends the thread: traced, and reported as a hang-up unless
    // it is the invalid-handle error.
    void Fail(const char* function, int error);
    // Reports one completed line-event wait; false when the thread must end.
    bool HandleCommEvent(uint32_t fdwEvtMask);

protected:
    void Execute() override;

private:
    using TClock = std::chrono::steady_clock;
    using TWallClock = std::chrono::system_clock;
    // A wake owed waits at most this long, or until this many bytes wait, for more blocks.
    static constexpr std::chrono::milliseconds QuietWake { 1 };
    static constexpr size_t QuietWakeBytes = 32 * InputBufferSize;
    // Stop: the close event; Failed: the wait itself failed (`error`); Ended: line events
    // ended the thread (already reported).
    enum class TWake { Stop, Ready, TimedOut, Failed, Ended };

    bool SetupReadEvent();
    bool ReadUnderTimeouts(TReadTimer& timer);
    bool ReadDevice(TReadTimer& timer);
    size_t DropNullsAndDecodeMarks(uint8_t* data, size_t count);
    void AddErrorWordMarks(uint32_t errors);
    // Bytes or marks in hand: what makes a read more than empty.
    size_t InHand() const { return FHave + FMarks.size(); }
    bool HandleReadData();
    bool PostInHand();
    bool EndRead();
    bool ReadFailed(const char* function, int error);
    bool WaitForReadiness();
    TWake WaitForInput(int timeoutMs, int& error);
    bool ServeLineEvents();
    // Wakes the component for the blocks posted since the last wait (see ReceiveData).
    void FlushWake();
    // How long the wake may still wait for more blocks, 0 when it is due now.
    int QuietMsLeft() const;

    // Room for more than one read: the device is asked for all it has, and bytes past the
    // current read are carried over as the start of the next one. Fewer system calls per read.
    std::array<uint8_t, 4 * InputBufferSize> FInputBuffer {};
    size_t FHave = 0; // data bytes in FInputBuffer, the carried ones included
    // Marks of the bytes in hand, Offset into FInputBuffer, in order.
    std::vector<TLineErrorMark> FMarks;
    TLineMarkDecoder FDecoder;
    TWallClock::time_point FFirstReadAt {}; // when the first of the bytes in hand was read
    TWallClock::time_point FLastReadAt {};
    bool FHangupSeen = false; // poll reported POLLHUP/POLLERR and no byte came since
    bool FWakeOwed = false; // blocks were posted quietly and the queue is not signalled yet
    size_t FOwedBytes = 0; // bytes posted since the wake was last given
    TClock::time_point FWakeDue {}; // when the wake is due: QuietWake after the first of them
    TClock::time_point FNextSample {};
    uint32_t FTimeoutsSeen = 0; // the device's time-out change count the read's timer follows
};
