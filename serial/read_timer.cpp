/*
 * Settles one read's time-outs into a mode and at most one total deadline when the read starts.
 * Each later wait is worked out from these and the time of the last byte, with the caller
 * supplying the clock reading.
 */
#include "serial/read_timer.h"

#include <algorithm>
#include <climits>

namespace {

// Longer than any read anyone waits for; keeps the deadline arithmetic far from overflow.
constexpr uint64_t MaxTotalMs = 100ull * 24 * 3600 * 1000;

int MsUntil(TReadTimer::TClock::time_point deadline, TReadTimer::TClock::time_point now)
{
    if (deadline <= now)
        return 0;
    // Rounded up, so 0.3 ms left gives 1, not a 0 that would end the read early.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

} // namespace

TReadTimer::TReadTimer(const TCommTimeouts& timeouts, size_t requested, TClock::time_point start)
    : FTimeouts(timeouts)
    , FInterval(timeouts.ReadIntervalTimeout)
    , FLastByte(start)
{
    uint32_t multiplier = timeouts.ReadTotalTimeoutMultiplier;
    uint32_t constant = timeouts.ReadTotalTimeoutConstant;
    if (FInterval == MAXDWORD && multiplier == 0 && constant == 0) {
        FMode = TMode::AtOnce;
        return;
    }
    if (FInterval == MAXDWORD && multiplier == MAXDWORD && constant > 0 && constant < MAXDWORD) {
        FMode = TMode::FirstByte;
        // Leaves the constant alone as the total: 500 gives the first byte 500 ms.
        multiplier = 0;
    }
    if (multiplier == 0 && constant == 0)
        return;
    uint64_t total = uint64_t(multiplier) * requested + constant;
    if (total > MaxTotalMs)
        return;
    FHasTotal = true;
    FTotalDeadline = start + std::chrono::milliseconds(total);
}

int TReadTimer::WaitMs(size_t n, TClock::time_point now) const
{
    if (FMode == TMode::AtOnce || (FMode == TMode::FirstByte && n > 0))
        return 0;
    bool hasDeadline = FHasTotal;
    TClock::time_point deadline = FTotalDeadline;
    if (FMode == TMode::Timed && n > 0 && FInterval > 0) {
        TClock::time_point quiet = FLastByte + std::chrono::milliseconds(FInterval);
        // The earlier limit wins: with the total due at 120 ms, a last byte at 90 and an interval
        // of 50, the wait ends at 120, not 140.
        deadline = hasDeadline ? std::min(deadline, quiet) : quiet;
        hasDeadline = true;
    }
    return hasDeadline ? MsUntil(deadline, now) : -1;
}
