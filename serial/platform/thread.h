#pragma once
// A small thread class: created without running, started by Resume, stopped only by the
// thread body itself. The destructor waits for the body to end.
//
// A derived class must call WaitForEnd() in its own destructor: by the time ~TThread runs, the
// derived members the body may still be using are already gone. Resume, SetPriority, WaitFor
// and WaitForEnd are called by the owning thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <thread>

enum class TThreadPriority { Normal, Higher, Highest };

class TThread {
public:
    TThread() = default;
    virtual ~TThread(); // waits for the end (see above: derived classes call WaitForEnd first)
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the body on a new thread. Throws std::system_error when no thread can be had.
    void Resume();
    // Best effort: failures (no privilege to raise a priority) are ignored.
    void SetPriority(TThreadPriority priority);
    // Waits at most `timeoutMs` for the body to end; true when it has ended (or never started).
    bool WaitFor(uint32_t timeoutMs);
    // Waits without a limit and joins.
    void WaitForEnd();

protected:
    virtual void Execute() = 0;

private:
    void Run();
    void ApplyPriority(); // under FLock, once the thread runs

    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FEnded;
    bool FFinished = false;
    bool FStarted = false;
    TThreadPriority FPriority = TThreadPriority::Normal;
    pid_t FTid = 0; // the running thread's id, for setpriority
    int FBaseNice = 0; // the nice value the thread started with
};
