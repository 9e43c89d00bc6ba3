/*
 * Plays a serial device whose answers a test scripts and whose calls it can inspect. The engine's
 * calls arrive at TFakeDevice, which keeps no state of its own: it locks the shared TFakeControl,
 * takes the scripted result and records the call. The test's setters go through Update, which also
 * brings the socket's readability into line and wakes waiters, and its getters copy values out
 * under the same lock. The control must be owned by a shared_ptr before Open is called, because
 * each device shares that ownership.
 */
#include "fakes/fake_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// ---- The device ----

class TFakeDevice : public TCommDevice {
public:
    explicit TFakeDevice(std::shared_ptr<TFakeControl> control)
        : FControl(std::move(control))
    {
    }
    // Only marks the device closed. The descriptors belong to the control, so a test can still
    // read the results afterwards or open another device over the same state.
    ~TFakeDevice() override
    {
        std::lock_guard lock(FControl->FLock);
        FControl->FDeviceOpen = false;
        FControl->Changed();
    }

    // Needs no lock: the descriptor is set in the control's constructor and stays the same until
    // its destructor.
    int Fd() const override { return FControl->FEngineFd; }

    int SetupComm(uint32_t, uint32_t) override
    {
        std::lock_guard lock(FControl->FLock);
        return FControl->FSetupError;
    }

    void Purge(uint32_t flags) override
    {
        std::lock_guard lock(FControl->FLock);
        FControl->FPurges.push_back(flags);
        if ((flags & PURGE_RXCLEAR) != 0)
            FControl->FInput.clear();
        // Dropped input must also take back the byte that made the descriptor readable, or poll()
        // would go on reporting input that is gone.
        FControl->UpdateReadable();
        FControl->Changed();
    }

    int GetCommState(TDCB& dcb) override
    {
        std::lock_guard lock(FControl->FLock);
        dcb = FControl->FState;
        return 0;
    }

    int SetCommState(const TDCB& dcb) override
    {
        std::lock_guard lock(FControl->FLock);
        TFakeControl& c = *FControl;
        // Counted before the error check, so refused calls count too. Waking waiters this early is
        // harmless, as they can't look at the state until the lock is released.
        ++c.FSetStateCalls;
        c.Changed();
        if (c.FSetStateError != 0)
            return c.FSetStateError;
        c.FState = dcb;
        // Stands for a driver that rounds the rate: with SetDriverRate(9600), asking for 115200
        // succeeds and GetCommState then reports 9600.
        if (c.FDriverRate != 0)
            c.FState.BaudRate = c.FDriverRate;
        return 0;
    }

    int SetCommTimeouts(const TCommTimeouts& timeouts) override
    {
        std::lock_guard lock(FControl->FLock);
        FControl->FTimeouts = timeouts;
        ++FControl->FSetTimeoutsCalls;
        // Raised after the new time-outs are stored. A reader that sees the new count without the
        // lock and then calls ReadTimeouts gets these time-outs or later ones.
        FControl->FTimeoutsChanges.fetch_add(1, std::memory_order_release);
        FControl->Changed();
        return 0;
    }

    TCommTimeouts ReadTimeouts() const override
    {
        std::lock_guard lock(FControl->FLock);
        ++FControl->FReadsStarted;
        // Read clears this when it hands out bytes, and the next call here sets it again.
        // ReaderCaughtUp therefore turns true only once a further read has begun after the last
        // bytes were taken.
        FControl->FReadStartedSinceData = true;
        FControl->Changed();
        return FControl->FTimeouts;
    }

    uint32_t ReadTimeoutsChanges() const override
    {
        return FControl->FTimeoutsChanges.load(std::memory_order_acquire);
    }

    bool IgnoreNull() const override
    {
        std::lock_guard lock(FControl->FLock);
        return (FControl->FState.Flags & DcbFlag::fNull) != 0;
    }

    ssize_t Read(void* buffer, size_t size) override
    {
        std::lock_guard lock(FControl->FLock);
        TFakeControl& c = *FControl;
        ++c.FReadCalls;
        // Waiting input comes first, then the scripted error, then the hang-up, and with none of
        // them the answer is -EAGAIN. A test can thus feed bytes and fail the reads at once, and
        // the bytes still arrive before the error.
        ssize_t result = -EAGAIN;
        if (!c.FInput.empty()) {
            std::vector<uint8_t>& arrival = c.FInput.front();
            // Never joins two arrivals: with 10 bytes and then 3 waiting, reads of 8 return 8, 2
            // and 3.
            size_t n = std::min(size, arrival.size());
            std::memcpy(buffer, arrival.data(), n);
            arrival.erase(arrival.begin(), arrival.begin() + static_cast<ptrdiff_t>(n));
            if (arrival.empty())
                c.FInput.pop_front();
            result = static_cast<ssize_t>(n);
            c.FReadStartedSinceData = false;
        } else if (c.FReadError != 0) {
            result = -c.FReadError;
        } else if (c.FHungUp) {
            result = 0;
        }
        // A wake for a line event lasts until a Read leaves the input empty. Without this the
        // descriptor would stay readable and a polling reader would spin.
        if (c.FInput.empty())
            c.FLineWake = false;
        c.UpdateReadable();
        c.Changed();
        return result;
    }

    ssize_t Write(const void* data, size_t size) override
    {
        std::lock_guard lock(FControl->FLock);
        TFakeControl& c = *FControl;
        ++c.FWriteCalls;
        ssize_t result = static_cast<ssize_t>(size);
        // The script wins over blocked writes. A positive entry is capped at the size offered, so
        // 5 for a 3-byte write returns 3, while zero and negative entries pass unchanged.
        if (!c.FWriteScript.empty()) {
            result = c.FWriteScript.front();
            c.FWriteScript.pop_front();
            if (result > 0)
                result = std::min(result, static_cast<ssize_t>(size));
        } else if (c.FWritesBlocked) {
            result = -EAGAIN;
        }
        // Only the bytes reported as taken are recorded, so after partial writes Written shows
        // what a line would have carried.
        if (result > 0) {
            auto bytes = static_cast<const uint8_t*>(data);
            c.FWritten.insert(c.FWritten.end(), bytes, bytes + result);
        }
        c.Changed();
        return result;
    }

    int LineEventPeriodMs() const override
    {
        std::lock_guard lock(FControl->FLock);
        return FControl->FLinePeriod;
    }

    int SampleLineEvents(uint32_t mask, uint32_t& fired) override
    {
        std::lock_guard lock(FControl->FLock);
        TFakeControl& c = *FControl;
        if (c.FLineEvents.empty())
            return -1;
        // The event is used up even when the mask leaves nothing of it: fired is then 0 and the
        // scripted result is still returned.
        auto [result, events] = c.FLineEvents.front();
        c.FLineEvents.pop_front();
        fired = events & mask;
        c.Changed();
        return result;
    }

    int ClearCommError(uint32_t& errors) override
    {
        std::lock_guard lock(FControl->FLock);
        if (FControl->FClearError != 0)
            return FControl->FClearError;
        // Errors are handed out once and then cleared. A scripted failure returns before this and
        // leaves them for a later call.
        errors = std::exchange(FControl->FCommErrors, 0);
        return 0;
    }

    int GetCommModemStatus(uint32_t& status) override
    {
        std::lock_guard lock(FControl->FLock);
        if (FControl->FModemError != 0)
            return FControl->FModemError;
        status = FControl->FModemStatus;
        return 0;
    }

    int SetBreak(bool on) override
    {
        std::lock_guard lock(FControl->FLock);
        TFakeControl& c = *FControl;
        // Refused calls count as well, but they leave the line's state as it was.
        ++c.FBreakCalls;
        c.Changed();
        if (c.FBreakError != 0)
            return c.FBreakError;
        c.FBreakOn = on;
        return 0;
    }

    bool MarksLineErrors() const override
    {
        std::lock_guard lock(FControl->FLock);
        return FControl->FMarking;
    }

    uint32_t MarkedErrorKind() override
    {
        std::lock_guard lock(FControl->FLock);
        TFakeControl& c = *FControl;
        ++c.FMarkKindsAsked;
        c.Changed();
        if (c.FMarkKinds.empty())
            return CE_FRAME;
        uint32_t kind = c.FMarkKinds.front();
        c.FMarkKinds.pop_front();
        return kind;
    }

private:
    std::shared_ptr<TFakeControl> FControl;
};

// ---- The control ----

TFakeControl::TFakeControl()
{
    int fds[2];
    // Non-blocking ends matter because UpdateReadable receives while holding FLock, and a wait
    // there would stop every other call.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
    FEngineFd = fds[0];
    FPeerFd = fds[1];
    // What a driver would report before anyone configured the port; members no property
    // covers must survive the engine's writes.
    FState.BaudRate = 1200;
    // With every flag set, IgnoreNull answers true until a SetCommState stores other flags.
    FState.Flags = 0xFFFFFFFFu;
    FState.EofChar = 0x1A;
    FState.EvtChar = 0x7E;
    FState.wReserved = 0x55;
    FState.wReserved1 = 0xAA;
}

TFakeControl::~TFakeControl()
{
    close(FEngineFd);
    if (FPeerFd >= 0)
        close(FPeerFd);
}

void TFakeControl::Changed()
{
    // Waiters compare this number instead of trusting the wake-up itself, so spurious wake-ups do
    // no harm. FLock must be held.
    ++FVersion;
    FChange.notify_all();
}

bool TFakeControl::InputReady() const
{
    // An error or a hang-up keeps the descriptor readable for as long as it is set, as reading
    // doesn't use it up.
    return !FInput.empty() || FReadError != 0 || FHungUp || FLineWake;
}

// One byte from the peer makes the engine's end readable; taking it back ends that.
void TFakeControl::UpdateReadable()
{
    if (FPeerFd < 0)
        return;
    bool wanted = InputReady();
    uint8_t token = 0;
    // At most one byte is ever in flight, whatever the number of arrivals: three Feeds send one,
    // and it is taken back when the last arrival has been read. The flag follows the real result,
    // so a failed send is tried again at the next change.
    if (wanted && !FReadableSet)
        FReadableSet = send(FPeerFd, &token, 1, MSG_NOSIGNAL) == 1;
    else if (!wanted && FReadableSet)
        FReadableSet = recv(FEngineFd, &token, 1, 0) != 1;
}

bool TFakeControl::WaitUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds limit) const
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The version is noted before the condition is tested. If it is 7 and a change makes it 8
        // between the test and the wait, the wait ends at once and the change isn't missed.
        uint64_t seen;
        {
            std::lock_guard lock(FLock);
            seen = FVersion;
        }
        // Called without FLock, since conditions use the getters, which take that lock, and the
        // mutex isn't recursive.
        if (condition())
            return true;
        std::unique_lock lock(FLock);
        if (!FChange.wait_until(lock, deadline, [&] { return FVersion != seen; })) {
            // At the time limit the condition gets one last test, again with the lock released
            // first.
            lock.unlock();
            return condition();
        }
    }
}

void TFakeControl::FailOpen(int error)
{
    Update([&] { FOpenError = error; });
}
void TFakeControl::FailSetupComm(int error)
{
    Update([&] { FSetupError = error; });
}
int TFakeControl::Opens() const
{
    return Get([&] { return FOpens; });
}
bool TFakeControl::DeviceOpen() const
{
    return Get([&] { return FDeviceOpen; });
}
std::string TFakeControl::LastName() const
{
    return Get([&] { return FLastName; });
}

void TFakeControl::Feed(const void* data, size_t size)
{
    auto bytes = static_cast<const uint8_t*>(data);
    Update([&] { FInput.emplace_back(bytes, bytes + size); });
}

size_t TFakeControl::Unread() const
{
    std::lock_guard lock(FLock);
    size_t n = 0;
    for (const auto& arrival : FInput)
        n += arrival.size();
    return n;
}

size_t TFakeControl::ReadCalls() const
{
    return Get([&] { return FReadCalls; });
}

size_t TFakeControl::ReadsStarted() const
{
    return Get([&] { return FReadsStarted; });
}

bool TFakeControl::ReaderCaughtUp() const
{
    return Get([&] { return FInput.empty() && FReadStartedSinceData; });
}

void TFakeControl::FailReads(int error)
{
    Update([&] { FReadError = error; });
}
void TFakeControl::HangUp()
{
    Update([&] { FHungUp = true; });
}

void TFakeControl::DropConnection()
{
    std::lock_guard lock(FLock);
    if (FPeerFd >= 0)
        close(FPeerFd);
    // The -1 keeps UpdateReadable and the destructor away from a closed descriptor and makes a
    // second call harmless.
    FPeerFd = -1;
    Changed();
}

void TFakeControl::ScriptWrites(std::initializer_list<ssize_t> results)
{
    Update([&] { FWriteScript.insert(FWriteScript.end(), results); });
}

// Fills the engine's send direction, so that its end stops being writable.
void TFakeControl::BlockWrites()
{
    std::lock_guard lock(FLock);
    // Both parts are needed: Write never touches the socket, so the flag gives -EAGAIN, while the
    // full socket takes POLLOUT away.
    FWritesBlocked = true;
    char junk[4096] = {};
    while (send(FEngineFd, junk, sizeof junk, MSG_NOSIGNAL | MSG_DONTWAIT) > 0) { }
    // Single bytes fill whatever space was too small for a 4096-byte block. None of this filling
    // shows up in Written.
    while (send(FEngineFd, junk, 1, MSG_NOSIGNAL | MSG_DONTWAIT) > 0) { }
    Changed();
}

void TFakeControl::UnblockWrites()
{
    std::lock_guard lock(FLock);
    FWritesBlocked = false;
    char junk[4096];
    // Emptying the peer's end makes the engine's end writable again. The readable byte travels the
    // other way and isn't touched.
    while (recv(FPeerFd, junk, sizeof junk, MSG_DONTWAIT) > 0) { }
    Changed();
}

std::vector<uint8_t> TFakeControl::Written() const
{
    return Get([&] { return FWritten; });
}
size_t TFakeControl::WriteCalls() const
{
    return Get([&] { return FWriteCalls; });
}
void TFakeControl::SetLineEventPeriodMs(int period)
{
    Update([&] { FLinePeriod = period; });
}

void TFakeControl::ScriptLineEvent(int result, uint32_t fired)
{
    Update([&] {
        FLineEvents.emplace_back(result, fired);
        // Makes the descriptor readable without any input, so a reader waiting in poll() comes
        // round and can sample the event.
        FLineWake = true;
    });
}

size_t TFakeControl::LineEventsPending() const
{
    return Get([&] { return FLineEvents.size(); });
}
void TFakeControl::SetCommErrors(uint32_t errors)
{
    // Replaces the errors not yet collected instead of adding to them.
    Update([&] { FCommErrors = errors; });
}
void TFakeControl::FailClearCommError(int error)
{
    Update([&] { FClearError = error; });
}
void TFakeControl::SetModemStatus(uint32_t status)
{
    Update([&] { FModemStatus = status; });
}
void TFakeControl::FailModemStatus(int error)
{
    Update([&] { FModemError = error; });
}
void TFakeControl::SetMarking(bool on)
{
    Update([&] { FMarking = on; });
}
void TFakeControl::ScriptMarkKinds(std::initializer_list<uint32_t> kinds)
{
    Update([&] { FMarkKinds.insert(FMarkKinds.end(), kinds); });
}
size_t TFakeControl::MarkKindsAsked() const
{
    return Get([&] { return FMarkKindsAsked; });
}
void TFakeControl::FailBreak(int error)
{
    Update([&] { FBreakError = error; });
}
bool TFakeControl::BreakOn() const
{
    return Get([&] { return FBreakOn; });
}
int TFakeControl::BreakCalls() const
{
    return Get([&] { return FBreakCalls; });
}
void TFakeControl::FailSetCommState(int error)
{
    Update([&] { FSetStateError = error; });
}
void TFakeControl::SetDriverRate(uint32_t rate)
{
    Update([&] { FDriverRate = rate; });
}
int TFakeControl::SetCommStateCalls() const
{
    return Get([&] { return FSetStateCalls; });
}
TDCB TFakeControl::LastCommState() const
{
    return Get([&] { return FState; });
}
int TFakeControl::SetCommTimeoutsCalls() const
{
    return Get([&] { return FSetTimeoutsCalls; });
}
TCommTimeouts TFakeControl::LastTimeouts() const
{
    return Get([&] { return FTimeouts; });
}

int TFakeControl::PurgeCount(uint32_t flags) const
{
    std::lock_guard lock(FLock);
    // Matches the whole flag word: a purge that combined two flags isn't counted when asking for
    // one of them.
    return static_cast<int>(std::count(FPurges.begin(), FPurges.end(), flags));
}

// ---- Opening ----

std::unique_ptr<TCommDevice> TFakeControl::Open(const std::string& name, int& error)
{
    std::lock_guard lock(FLock);
    // The name is kept even if the open fails, whereas FOpens counts successes only. FOpenError
    // isn't used up, so opens go on failing until FailOpen(0).
    FLastName = name;
    if (FOpenError != 0) {
        error = FOpenError;
        return nullptr;
    }
    ++FOpens;
    FDeviceOpen = true;
    Changed();
    // The device's shared pointer keeps the control, and with it the descriptors, alive until the
    // device is gone.
    return std::make_unique<TFakeDevice>(shared_from_this());
}

TCommEnvironment FakeEnvironment(const std::shared_ptr<TFakeControl>& control)
{
    TCommEnvironment environment;
    // The function holds its own shared pointer, so the environment may outlive the test's, and
    // each call opens a new device over the same control.
    environment.OpenDevice
        = [control](const std::string& name, int& error) { return control->Open(name, error); };
    return environment;
}
