/*
 * Runs an open that may block on a detached worker thread and hands the outcome back through an
 * object shared with the caller. Start claims a worker place, then the worker opens the device,
 * writes its settings, stores the result and posts CWM_OPENED. Take moves that result out; Abandon
 * cuts the worker off from the queue instead. One lock guards result, done flag and queue pointer.
 */
#include "serial/open_attempt.h"

#include "serial/close_event.h"
#include "serial/comm_messages.h"
#include "serial/trace.h"

#include <cerrno>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t PURGE_ALL = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

std::atomic<int> RunningWorkers = 0;

TOpenResult Failed(const char* function, const char* message, int error, const std::string& name)
{
    TraceFailure(function, error, name);
    TOpenResult result;
    result.Message = message;
    result.Error = error;
    return result;
}

// The steps StartComm takes before its threads, on the worker.
TOpenResult OpenAndSetUp(const TOpenRequest& request, int cancelFd)
{
    int error = 0;
    std::unique_ptr<TCommDevice> device = request.Open(request.Name, error, cancelFd);
    if (!device)
        return Failed("open", "Error opening serial port", error, request.Name);
    if (int rc = device->SetupComm(4096, 4096); rc != 0)
        return Failed("SetupComm", "Cannot setup comm buffer", rc, request.Name);
    device->Purge(PURGE_ALL);
    // From here on a failure is traced but does not fail the open: the device is still handed
    // over.
    if (int rc = device->SetCommTimeouts(request.Timeouts))
        TraceFailure("SetCommTimeouts", rc, request.Name);
    TOpenResult result;
    TDCB line = request.Line;
    TDCB read;
    if (int rc = device->GetCommState(read); rc != 0)
        TraceFailure("GetCommState", rc, request.Name);
    line.EofChar = read.EofChar;
    line.EvtChar = read.EvtChar;
    result.SettingsError = device->SetCommState(line);
    if (result.SettingsError != 0)
        TraceFailure("SetCommState", result.SettingsError, request.Name);
    // Read back because a driver may round the rate; AppliedBaudRate stays 0 when the read fails.
    TDCB applied;
    if (device->GetCommState(applied) == 0)
        result.AppliedBaudRate = applied.BaudRate;
    result.Device = std::move(device);
    return result;
}

} // namespace

std::shared_ptr<TOpenAttempt> TOpenAttempt::Start(
    TOpenRequest request, TMessageQueue& queue, uintptr_t number)
{
    // Counting before comparing keeps two simultaneous starts from sharing the last place: with
    // four running, a fifth sees 4 >= 4 and takes its increment back.
    if (RunningWorkers.fetch_add(1) >= MaxRunning) {
        RunningWorkers.fetch_sub(1);
        throw std::system_error(EBUSY, std::generic_category(), "open attempts");
    }
    const int cancelFd = CreateCloseEvent();
    if (cancelFd < 0) {
        const int error = errno;
        RunningWorkers.fetch_sub(1);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    auto attempt = std::make_shared<TOpenAttempt>(cancelFd);
    // Set without the lock, since the worker does not exist yet.
    attempt->FQueue = &queue;
    attempt->FNumber = number;
    try {
        std::thread([attempt, request = std::move(request)]() mutable {
            attempt->Finish(OpenAndSetUp(request, attempt->FCancelFd));
            // What an abandoned attempt opened is closed here, before the worker counts as ended.
            attempt.reset();
            request = {};
            RunningWorkers.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        RunningWorkers.fetch_sub(1);
        throw;
    }
    return attempt;
}

int TOpenAttempt::Running()
{
    return RunningWorkers.load();
}

TOpenAttempt::TOpenAttempt(int cancelFd)
    : FCancelFd(cancelFd)
{
}

TOpenAttempt::~TOpenAttempt()
{
    // The worker holds a reference while it opens, so the descriptor cannot close under its waits.
    close(FCancelFd);
}

// The post is made under the lock, so that Abandon, once it returns, knows the queue is no longer
// touched; posting never waits.
void TOpenAttempt::Finish(TOpenResult result)
{
    std::lock_guard lock(FLock);
    // Stored before the post, so whoever receives CWM_OPENED finds Take ready.
    FResult = std::move(result);
    FDone = true;
    if (FQueue)
        (void)FQueue->Post(CWM_OPENED, FNumber, 0);
}

bool TOpenAttempt::Take(TOpenResult& result)
{
    std::lock_guard lock(FLock);
    if (!FDone)
        return false;
    // Moved out: a second call still returns true, but with no Device.
    result = std::move(FResult);
    return true;
}

void TOpenAttempt::Abandon()
{
    // If the worker has already finished, an untaken device stays open until the last reference
    // goes.
    std::lock_guard lock(FLock);
    FQueue = nullptr;
    SetCloseEvent(FCancelFd);
}
