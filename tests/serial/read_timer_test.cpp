// The read time-out rules: when a read with n bytes in is complete, and how long it may wait.

#include "serial/read_timer.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

struct TTimerCase {
    const char* Name;
    TCommTimeouts Timeouts; // interval, total multiplier, total constant
    size_t Bytes; // in the buffer
    int SinceStartMs;
    int SinceLastByteMs; // < 0: no byte came
    int Expected; // WaitMs: 0 complete, -1 no limit
};

TEST(ReadTimer, RulesOfTheClassicSerialApi)
{
    // The total is the multiplier times the buffer size of 2048 plus the constant: 1 x 2048 + 100
    // = 2148, of which 2100 are left after 48 ms. The interval runs only once a byte has come,
    // from the last one: 100 - 30 = 70. With both running the smaller rest counts: 50 against 30 -
    // 10 gives 20, and 50 against 300 - 10 gives 50.
    const TTimerCase cases[] = {
        { "defaults, nothing yet: wait without limit", { 100, 0, 0 }, 0, 5000, -1, -1 },
        { "defaults, a byte came: the interval runs", { 100, 0, 0 }, 10, 40, 30, 70 },
        { "defaults, quiet for the interval: complete", { 100, 0, 0 }, 10, 400, 100, 0 },
        { "no time-outs at all: wait for a full buffer", { 0, 0, 0 }, 10, 9000, 8000, -1 },
        { "total = multiplier x 2048 + constant", { 0, 1, 100 }, 0, 48, -1, 2100 },
        { "total runs out with bytes in", { 0, 1, 100 }, 5, 2148, 10, 0 },
        { "the nearer of interval and total", { 50, 0, 30 }, 5, 10, 0, 20 },
        { "the nearer of interval and total (2)", { 50, 0, 300 }, 5, 10, 0, 50 },
        { "return at once, empty", { MAXDWORD, 0, 0 }, 0, 0, -1, 0 },
        { "return at once, bytes in", { MAXDWORD, 0, 0 }, 3, 0, 0, 0 },
        { "first byte: wait up to the constant", { MAXDWORD, MAXDWORD, 250 }, 0, 50, -1, 200 },
        { "first byte: it came, complete at once", { MAXDWORD, MAXDWORD, 250 }, 1, 50, 0, 0 },
        { "first byte: the constant ran out", { MAXDWORD, MAXDWORD, 250 }, 0, 250, -1, 0 },
        { "all-ones interval alone is just long", { MAXDWORD, 0, 500 }, 4, 100, 0, 400 },
        { "huge totals mean no limit", { 0, MAXDWORD, MAXDWORD }, 0, 10, -1, -1 },
    };
    // The timer is told the time in each call, so the rows need no sleeping and give the same
    // result on a slow machine.
    auto start = TReadTimer::TClock::now();
    for (const TTimerCase& c : cases) {
        TReadTimer timer(c.Timeouts, 2048, start);
        auto now = start + milliseconds(c.SinceStartMs);
        // Without this call the timer takes it that no byte has come, and the interval does not
        // run.
        if (c.SinceLastByteMs >= 0)
            timer.ByteArrived(now - milliseconds(c.SinceLastByteMs));
        EXPECT_EQ(timer.WaitMs(c.Bytes, now), c.Expected) << c.Name;
    }
}

TEST(ReadTimer, OnlyTheReturnAtOnceModeNeedsAWaitAfterAnEmptyRead)
{
    auto now = TReadTimer::TClock::now();
    // An interval of MAXDWORD is not enough for this mode: both totals must be zero too. With a
    // multiplier of MAXDWORD the read waits for a first byte instead.
    EXPECT_TRUE(TReadTimer({ MAXDWORD, 0, 0 }, 2048, now).ReturnsAtOnce());
    EXPECT_FALSE(TReadTimer({ MAXDWORD, MAXDWORD, 10 }, 2048, now).ReturnsAtOnce());
    EXPECT_FALSE(TReadTimer({ 100, 0, 0 }, 2048, now).ReturnsAtOnce());
}

} // namespace
