#pragma once
// A scripted stand-in for a tty behind TCommDevice, steered from the test thread through a
// shared TFakeControl. Its descriptor is one end of a socket pair: the control makes it readable
// while input (or a scripted failure) waits, can fill its send direction so that POLLOUT goes
// away, and can close the other end so that poll() reports POLLHUP. Every call is thread-safe.

#include "serial/comm.h"
#include "serial/platform/comm_device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TFakeControl : public std::enable_shared_from_this<TFakeControl> {
public:
    TFakeControl();
    ~TFakeControl();
    TFakeControl(const TFakeControl&) = delete;
    TFakeControl& operator=(const TFakeControl&) = delete;

    // Makes a device over this control, or fails with the errno set by FailOpen. Used as
    // TCommEnvironment::OpenDevice (FakeEnvironment).
    std::unique_ptr<TCommDevice> Open(const std::string& name, int& error);
    // Opening: the errno the next opens fail with (0: they succeed), and SetupComm's result.
    void FailOpen(int error);
    void FailSetupComm(int error);
    int Opens() const;
    bool DeviceOpen() const;
    std::string LastName() const;

    // Input. Each Feed is one arrival: a Read takes from one arrival at most.
    void Feed(const void* data, size_t size);
    void Feed(const std::vector<uint8_t>& data) { Feed(data.data(), data.size()); }
    size_t Unread() const;
    size_t ReadCalls() const;
    // Reads the engine started: it asks for the time-outs at the start of each.
    size_t ReadsStarted() const;
    // The input is drained and the reader started a new read after the one that took the last
    // bytes (so, in the return-at-once mode, it has posted everything it read).
    bool ReaderCaughtUp() const;
    // Once the input is drained, Read returns -error (EIO, ENXIO, EBADF...).
    void FailReads(int error);
    // Once the input is drained, Read returns 0: the other side is gone.
    void HangUp();
    // Closes the other end of the socket: poll() reports POLLHUP while Read has nothing.
    void DropConnection();

    // Output. Scripted results are used one per Write call: n > 0 takes at most n bytes, 0 takes
    // nothing, a negative value is returned as it is (-EAGAIN, -EIO, -EBADF). Without a script a
    // Write takes everything, unless writes are blocked (then -EAGAIN and no POLLOUT).
    void ScriptWrites(std::initializer_list<ssize_t> results);
    void BlockWrites();
    void UnblockWrites();
    std::vector<uint8_t> Written() const;
    size_t WriteCalls() const;

    // Line events: SampleLineEvents hands out the scripted results in order (0 with a fired
    // mask, or a positive errno), then -1. Scripting one wakes the reader.
    void SetLineEventPeriodMs(int period);
    void ScriptLineEvent(int result, uint32_t fired);
    size_t LineEventsPending() const;
    void SetCommErrors(uint32_t errors);
    void FailClearCommError(int error);
    void SetModemStatus(uint32_t status);
    void FailModemStatus(int error);
    // In-band line-error marking: while on, the input fed is read as marked (PARMRK style), and
    // each marked byte is classified by the next scripted error bit (CE_RXPARITY or CE_FRAME;
    // CE_FRAME once the script is used up).
    void SetMarking(bool on);
    void ScriptMarkKinds(std::initializer_list<uint32_t> kinds);
    size_t MarkKindsAsked() const;

    // Breaks: SetBreak's result (0 takes it), the line's state and how often it was set.
    void FailBreak(int error);
    bool BreakOn() const;
    int BreakCalls() const;

    // Line settings: SetCommState's result (0 takes the block), and the rate the driver makes
    // of any rate asked for (0: the rate asked for).
    void FailSetCommState(int error);
    void SetDriverRate(uint32_t rate);

    // What the engine did.
    int SetCommStateCalls() const;
    TDCB LastCommState() const;
    int SetCommTimeoutsCalls() const;
    TCommTimeouts LastTimeouts() const;
    int PurgeCount(uint32_t flags) const;

    // Waits until `condition` holds, re-testing it after every change of the fake's state.
    bool WaitUntil(const std::function<bool()>& condition,
        std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    friend class TFakeDevice;

    template <typename F> void Update(F change)
    {
        std::lock_guard lock(FLock);
        change();
        UpdateReadable();
        Changed();
    }
    template <typename F> auto Get(F read) const
    {
        std::lock_guard lock(FLock);
        return read();
    }
    void Changed(); // under FLock
    void UpdateReadable(); // under FLock
    bool InputReady() const; // under FLock

    mutable std::mutex FLock;
    mutable std::condition_variable FChange;
    uint64_t FVersion = 0;
    int FEngineFd = -1;
    int FPeerFd = -1;
    bool FReadableSet = false;

    int FOpenError = 0;
    int FSetupError = 0;
    int FOpens = 0;
    bool FDeviceOpen = false;
    std::string FLastName;

    std::deque<std::vector<uint8_t>> FInput;
    int FReadError = 0;
    bool FHungUp = false;
    bool FLineWake = false;
    size_t FReadCalls = 0;
    size_t FReadsStarted = 0;
    bool FReadStartedSinceData = false;

    std::deque<ssize_t> FWriteScript;
    bool FWritesBlocked = false;
    std::vector<uint8_t> FWritten;
    size_t FWriteCalls = 0;

    int FLinePeriod = -1;
    std::deque<std::pair<int, uint32_t>> FLineEvents;
    uint32_t FCommErrors = 0;
    int FClearError = 0;
    uint32_t FModemStatus = 0;
    int FModemError = 0;
    bool FMarking = false;
    std::deque<uint32_t> FMarkKinds;
    size_t FMarkKindsAsked = 0;
    int FBreakError = 0;
    bool FBreakOn = false;
    int FBreakCalls = 0;
    int FSetStateError = 0;
    uint32_t FDriverRate = 0;

    TDCB FState;
    TCommTimeouts FTimeouts;
    int FSetStateCalls = 0;
    int FSetTimeoutsCalls = 0;
    std::atomic<uint32_t> FTimeoutsChanges = 0; // counted under FLock, read without it
    std::vector<uint32_t> FPurges;
};

// An environment running TComm over `control`'s fake device.
TCommEnvironment FakeEnvironment(const std::shared_ptr<TFakeControl>& control);
