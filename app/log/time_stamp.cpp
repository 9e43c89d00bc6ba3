/*
 * Formats read times as fixed-width local stamps, keeping the last second's text between calls,
 * and tells packets apart by the time since the previous block.
 */
#include "app/log/time_stamp.h"

#include <cstring>
#include <ctime>

namespace {

void Digits(char* out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
}

} // namespace

QByteArray TStampFormatter::Format(TStampClock::time_point at)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    // Rounds down before the epoch too, so the milliseconds stay within 0 to 999: -1 ms is second
    // -1 and 999 ms.
    const int64_t second = ms.count() >= 0 ? ms.count() / 1000 : (ms.count() - 999) / 1000;
    if (second != FSecond) {
        const std::time_t t = static_cast<std::time_t>(second);
        std::tm local {};
        localtime_r(&t, &local);
        Digits(FHms, local.tm_hour, 2);
        FHms[2] = ':';
        Digits(FHms + 3, local.tm_min, 2);
        FHms[5] = ':';
        Digits(FHms + 6, local.tm_sec, 2);
        FSecond = second;
    }
    char out[13];
    std::memcpy(out, FHms, 8);
    out[8] = '.';
    Digits(out + 9, static_cast<int>(ms.count() - second * 1000), 3);
    out[12] = ' ';
    return QByteArray(out, sizeof out);
}

bool TPacketGap::StartsPacket(TStampClock::time_point at, int gapMs)
{
    // A gap of exactly gapMs still continues the packet.
    const bool starts = FFirst || at - FLast > std::chrono::milliseconds(gapMs);
    FFirst = false;
    FLast = at;
    return starts;
}
