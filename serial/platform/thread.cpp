#include "serial/platform/thread.h"

#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Nice steps below the thread's starting value. Raising a priority needs CAP_SYS_NICE or an
// RLIMIT_NICE allowance; without them setpriority fails with EACCES and the thread simply
// keeps its normal priority.
int NiceOffset(TThreadPriority priority)
{
    switch (priority) {
    case TThreadPriority::Higher:
        return -5;
    case TThreadPriority::Highest:
        return -10;
    case TThreadPriority::Normal:
        break;
    }
    return 0;
}

} // namespace

TThread::~TThread()
{
    WaitForEnd();
}

void TThread::Resume()
{
    {
        std::lock_guard lock(FLock);
        if (FStarted)
            return;
        FStarted = true;
    }
    try {
        FThread = std::thread(&TThread::Run, this);
    } catch (...) {
        std::lock_guard lock(FLock);
        FStarted = false;
        throw;
    }
}

void TThread::SetPriority(TThreadPriority priority)
{
    std::lock_guard lock(FLock);
    FPriority = priority;
    if (FTid != 0 && !FFinished)
        ApplyPriority();
}

void TThread::ApplyPriority()
{
    int nice = FBaseNice + NiceOffset(FPriority);
    if (nice < -20)
        nice = -20;
    // Linux applies PRIO_PROCESS with a thread id to that thread alone.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(FTid), nice);
}

void TThread::Run()
{
    {
        std::lock_guard lock(FLock);
        FTid = gettid();
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(FTid));
        FBaseNice = errno == 0 ? nice : 0;
        if (FPriority != TThreadPriority::Normal)
            ApplyPriority();
    }
    Execute();
    std::lock_guard lock(FLock);
    FFinished = true;
    FEnded.notify_all();
}

bool TThread::WaitFor(uint32_t timeoutMs)
{
    std::unique_lock lock(FLock);
    if (!FStarted)
        return true;
    return FEnded.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this] { return FFinished; });
}

void TThread::WaitForEnd()
{
    if (FThread.joinable())
        FThread.join();
}
