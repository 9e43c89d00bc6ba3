#pragma once

// Stamps on received data: the time the reader read a block, as the pane and the log show it.

#include <QByteArray>

#include <chrono>
#include <cstdint>

using TStampClock = std::chrono::system_clock;

// "hh:mm:ss.zzz " in local time. Caches the local time of the last second it formatted, so a fast
// line costs no time-zone lookup per block.
class TStampFormatter {
public:
    static constexpr qsizetype Length = 13;
    QByteArray Format(TStampClock::time_point at);

private:
    int64_t FSecond = INT64_MIN;
    char FHms[8] = {}; // "hh:mm:ss"
};

// Where lines start: after LF, after CR LF and after a lone CR. A line's stamp goes before its
// first byte, so a break at the end of one block stamps the line that the next block begins.
class TLineStarts {
public:
    // Calls atStart(i) for each i in [0, n) where a line starts, in order.
    template <typename Char, typename F> void Scan(const Char* p, qsizetype n, F&& atStart)
    {
        for (qsizetype i = 0; i < n; ++i) {
            const Char c = p[i];
            if (FState == TState::AfterCR && c == Char('\n')) {
                FState = TState::Start;
                continue;
            }
            if (FState != TState::Middle)
                atStart(i);
            FState = c == Char('\r') ? TState::AfterCR
                : c == Char('\n')    ? TState::Start
                                     : TState::Middle;
        }
    }
    // A new stream begins on a fresh line.
    void Reset() { FState = TState::Start; }

private:
    enum class TState : uint8_t { Start, Middle, AfterCR };
    TState FState = TState::Start;
};

// Hex display: a new packet (a new stamped row) starts when a block arrives after a quiet gap
// longer than GapMs since the previous block.
class TPacketGap {
public:
    bool StartsPacket(TStampClock::time_point at, int gapMs);
    void Reset() { FFirst = true; }

private:
    bool FFirst = true;
    TStampClock::time_point FLast;
};
