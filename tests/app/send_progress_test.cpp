// A file send's progress text and bar: counts, the time left estimated from the pace so far.

#include "app/send/file/send_progress.h"

#include <gtest/gtest.h>

// Time left is the remaining bytes at the average pace so far: 3600 bytes at 1200 per second give
// 0:03. With nothing sent there is no pace and no time is shown, and a total of -1 leaves out both
// total and time.
TEST(SendProgress, TextSaysBytesOfTotalAndTimeLeft)
{
    const struct {
        qint64 sent, total, elapsedMs;
        const char* text;
    } rows[] = {
        { 0, 4800, 0, "0 / 4800 bytes" },
        { 0, 4800, 5000, "0 / 4800 bytes" },
        { 1200, 4800, 1000, "1200 / 4800 bytes, 0:03 left" },
        { 1200, 4800, 999, "1200 / 4800 bytes, 0:03 left" }, // 2.997 s rounds up
        { 4800, 4800, 1000, "4800 / 4800 bytes, 0:00 left" },
        { 100, 100 + 61 * 100, 1000, "100 / 6200 bytes, 1:01 left" },
        { 1, 3724, 1000, "1 / 3724 bytes, 1:02:03 left" },
        { 1200, -1, 1000, "1200 bytes" },
        // 10 GB at 11.5 kB/s: hours, without overflow.
        { 11520, 10'000'000'000, 1000, "11520 / 10000000000 bytes, 241:07:35 left" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(SendProgressText(row.sent, row.total, row.elapsedMs).toStdString(), row.text)
            << row.sent << " of " << row.total;
}

// The result is rounded down, so 1 of 3 gives 333. An unknown or zero total gives 0 instead of a
// division by zero, and 9'000'000'000 * 1000 needs 64 bits.
TEST(SendProgress, PerMilleStaysInRange)
{
    const struct {
        qint64 sent, total;
        int perMille;
    } rows[] = {
        { 0, 100, 0 },
        { 1, 3, 333 },
        { 100, 100, 1000 },
        { 5, -1, 0 },
        { 0, 0, 0 },
        { 9'000'000'000, 10'000'000'000, 900 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(SendProgressPerMille(row.sent, row.total), row.perMille)
            << row.sent << " of " << row.total;
}
