/*
 * Tests how a thread object is started, waited for and destroyed, and how it takes a raised
 * priority. Two bodies drive the cases: one is held at a gate, so that a test can look while it is
 * surely running; the other sleeps and then ends by itself, so that the destructor has something
 * to wait for. Where a body runs, the test first waits on its start future to know that Execute
 * was entered, and only then opens the gate or lets the object go.
 */
#include "serial/platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A body that reports its start and then waits for the test to let it end.
class TGatedThread : public TThread {
public:
    // The gate must open before the wait, or a body still held there would never end. The wait
    // belongs here and not only in the base, because the body uses members that are gone by the
    // time the base destructor runs.
    ~TGatedThread() override
    {
        Open();
        WaitForEnd();
    }
    void Open()
    {
        // A promise can be set only once and throws the second time, yet both a test and the
        // destructor call this.
        std::call_once(FOpened, [this] { FGate.set_value(); });
    }
    // May be called once for each object; a second get_future on the same promise throws.
    std::future<void> Started() { return FStarted.get_future(); }
    std::atomic<int> Runs = 0;
    std::atomic<int> Nice = 0;

protected:
    void Execute() override
    {
        ++Runs;
        errno = 0;
        // On Linux a thread has a nice value of its own, read through its thread id. It is stored
        // before the start is reported, so a test that waited for the start sees it.
        Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        FStarted.set_value();
        FGateFuture.wait();
    }

private:
    std::promise<void> FStarted;
    std::promise<void> FGate;
    // Takes its future from the gate, so it has to be declared after it.
    std::shared_future<void> FGateFuture = FGate.get_future().share();
    std::once_flag FOpened;
};

TEST(Thread, RunsTheBodyOnlyAfterResumeAndOnlyOnce)
{
    TGatedThread thread;
    auto started = thread.Started();
    EXPECT_EQ(started.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(thread.Runs, 0);
    EXPECT_TRUE(thread.WaitFor(0)) << "a thread never started has nothing to wait for";

    thread.Resume();
    // The second call must change nothing; a second run of the body would show in Runs.
    thread.Resume();
    ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
    thread.Open();
    thread.WaitForEnd();
    EXPECT_EQ(thread.Runs, 1);
}

TEST(Thread, WaitForTimesOutWhileTheBodyRunsAndSucceedsAfterItEnds)
{
    TGatedThread thread;
    auto started = thread.Started();
    thread.Resume();
    ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(thread.WaitFor(0));
    EXPECT_FALSE(thread.WaitFor(30));
    thread.Open();
    EXPECT_TRUE(thread.WaitFor(10000));
    EXPECT_TRUE(thread.WaitFor(0));
}

// Uses nothing of its own once its body runs, so the base destructor alone must wait for it.
// (It may only be destroyed after Execute was entered: before that, a derived class without a
// WaitForEnd of its own would lose its override while the thread looks for it.)
class TSleeper : public TThread {
public:
    TSleeper(std::atomic<bool>& done, std::promise<void>& started)
        : FDone(done)
        , FStarted(started)
    {
    }

protected:
    void Execute() override
    {
        // The reference is copied to the stack first, so that after the sleep the body no longer
        // reads a member of an object that is being destroyed.
        std::atomic<bool>& done = FDone;
        FStarted.set_value();
        std::this_thread::sleep_for(100ms);
        done = true;
    }

private:
    std::atomic<bool>& FDone;
    std::promise<void>& FStarted;
};

TEST(Thread, DestructorWaitsForTheBody)
{
    std::atomic<bool> done = false;
    std::promise<void> started;
    {
        // Leaving the block destroys the thread while its body still sleeps, so done can be true
        // afterwards only if the destructor waited.
        TSleeper thread(done, started);
        thread.Resume();
        ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);
    }
    EXPECT_TRUE(done);
}

TEST(Thread, DestroyingANeverStartedThreadDoesNotHang)
{
    std::atomic<bool> done = false;
    std::promise<void> started;
    {
        TSleeper thread(done, started);
    }
    EXPECT_FALSE(done);
}

bool CanRaisePriority()
{
    bool allowed = false;
    // Tries the raise on a thread of its own that ends right away, so the caller's priority stays
    // as it was. A nice value of -20 is the limit and cannot be raised further.
    std::thread probe([&] {
        id_t tid = static_cast<id_t>(gettid());
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, tid);
        allowed = nice > -20 && setpriority(PRIO_PROCESS, tid, nice - 1) == 0;
    });
    probe.join();
    return allowed;
}

TEST(Thread, HigherPriorityIsAppliedWhenAllowedAndIgnoredOtherwise)
{
    // A nice value of -1 looks like an error return, which is why errno is cleared before
    // getpriority.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const bool allowed = CanRaisePriority();
    for (TThreadPriority priority : { TThreadPriority::Higher, TThreadPriority::Highest }) {
        TGatedThread thread;
        auto started = thread.Started();
        thread.SetPriority(priority);
        thread.Resume();
        ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
        // A lower nice value means a higher priority.
        if (allowed)
            EXPECT_LT(thread.Nice, base);
        else
            EXPECT_EQ(thread.Nice, base) << "a refused raise must leave the thread as it was";
    }
}

} // namespace
