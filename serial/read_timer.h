#pragma once
// The read time-out rules of the classic serial API for one read, rendered for a poll() loop:
// the interval time-out runs between bytes once the first has come; the total time-out is
// multiplier x requested bytes + constant (both 0: none); interval all-ones with both totals 0
// returns at once with what is there; interval and multiplier all-ones with a constant
// between 0 and all-ones waits up to the constant for a first byte and then returns at once.

#include "serial/platform/comm_types.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

class TReadTimer {
public:
    using TClock = std::chrono::steady_clock;

    TReadTimer(const TCommTimeouts& timeouts, size_t requested, TClock::time_point start);

    void ByteArrived(TClock::time_point now) { FLastByte = now; }
    // With `n` bytes in and nothing more to read now: 0 when the read is complete, -1 to wait
    // for more without a limit, else the milliseconds to wait at most.
    int WaitMs(size_t n, TClock::time_point now) const;
    // The "return at once" mode: a read that completed empty must wait for input before the
    // next one, or the reader would spin.
    bool ReturnsAtOnce() const { return FMode == TMode::AtOnce; }
    // Both modes that return as soon as bytes are in: whoever chose them wants each block now.
    bool Prompt() const { return FMode != TMode::Timed; }
    const TCommTimeouts& Timeouts() const { return FTimeouts; }

private:
    enum class TMode { Timed, AtOnce, FirstByte };

    TCommTimeouts FTimeouts;
    TMode FMode = TMode::Timed;
    uint32_t FInterval = 0; // 0: no interval time-out
    bool FHasTotal = false;
    TClock::time_point FTotalDeadline {};
    TClock::time_point FLastByte {};
};
