#include "serial/platform/data_block.h"
#include "serial/platform/message_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t BlockMsg = 1025;
constexpr uint32_t OtherMsg = 1026;
constexpr int Generous = 10000; // ms

bool Readable(int fd, int timeoutMs = 0)
{
    pollfd p { fd, POLLIN, 0 };
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

// An eventfd standing in for the close event.
struct TStopEvent {
    int Fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~TStopEvent() { close(Fd); }
    void Set() const
    {
        uint64_t one = 1;
        ASSERT_EQ(write(Fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
};

TEST(DataBlock, HoldsNPlusOneZeroedBytes)
{
    for (size_t n : { size_t { 0 }, size_t { 1 }, size_t { 2048 }, size_t { 65535 } }) {
        TDataBlockPtr block(AllocDataBlock(n));
        ASSERT_NE(block, nullptr) << n;
        std::vector<uint8_t> zeros(n + 1, 0);
        EXPECT_EQ(std::memcmp(block.get(), zeros.data(), n + 1), 0) << n;
        // Under ASan a block one byte short fails right here.
        std::memset(block.get(), 0xAB, n);
        EXPECT_EQ(block.get()[n], 0) << n;
    }
    EXPECT_EQ(AllocDataBlock(SIZE_MAX), nullptr);
}

TEST(DataBlock, ACopyHoldsTheBytesAndTheZeroAfterThem)
{
    for (size_t n : { size_t { 0 }, size_t { 1 }, size_t { 2048 }, size_t { 65535 } }) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        TDataBlockPtr block(AllocDataBlockCopy(bytes.data(), n));
        ASSERT_NE(block, nullptr) << n;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), block.get())) << n;
        EXPECT_EQ(block.get()[n], 0) << n;
    }
    TDataBlockPtr tailed(AllocDataBlockUnfilled(3, 100));
    ASSERT_NE(tailed, nullptr);
    EXPECT_EQ(tailed.get()[3], 0);
    // Under ASan a tail one byte short fails right here.
    std::memset(tailed.get() + 4, 0xCD, 100);
    EXPECT_EQ(AllocDataBlockUnfilled(SIZE_MAX), nullptr);
    EXPECT_EQ(AllocDataBlockUnfilled(8, SIZE_MAX - 8), nullptr);
}

// Freed send-size blocks are kept and handed out again: one that held bytes before must come
// back as a fresh block would.
TEST(DataBlock, AReusedBlockIsAsFreshAsANewOne)
{
    for (size_t n : { size_t { 32768 }, size_t { 40000 }, size_t { 65535 } }) {
        std::vector<uint8_t> dirt(65535, 0xEE);
        std::vector<TDataBlockPtr> freed;
        for (int i = 0; i < 4; ++i)
            freed.emplace_back(AllocDataBlockCopy(dirt.data(), dirt.size()));
        freed.clear();
        TDataBlockPtr zeroed(AllocDataBlock(n));
        ASSERT_NE(zeroed, nullptr) << n;
        EXPECT_TRUE(std::all_of(zeroed.get(), zeroed.get() + n + 1, [](uint8_t b) {
            return b == 0;
        })) << n;
        TDataBlockPtr unfilled(AllocDataBlockUnfilled(n));
        ASSERT_NE(unfilled, nullptr) << n;
        EXPECT_EQ(unfilled.get()[n], 0) << n;
        std::memset(unfilled.get(), 0x11, n); // under ASan a block one byte short fails here
    }
}

TEST(MessageQueue, EventFdIsReadableExactlyWhileMessagesWait)
{
    TMessageQueue queue(BlockMsg);
    TMessage message;
    EXPECT_FALSE(Readable(queue.EventFd()));
    EXPECT_FALSE(queue.Take(message));

    ASSERT_TRUE(queue.Post(OtherMsg, 1, 10));
    EXPECT_TRUE(Readable(queue.EventFd()));
    ASSERT_TRUE(queue.Post(OtherMsg, 2, 20));
    EXPECT_TRUE(Readable(queue.EventFd()));
    EXPECT_EQ(queue.Pending(), 2u);

    ASSERT_TRUE(queue.Take(message));
    EXPECT_EQ(message.WParam, 1u);
    EXPECT_TRUE(Readable(queue.EventFd())) << "one message still waits";
    ASSERT_TRUE(queue.Take(message));
    EXPECT_EQ(message.WParam, 2u);
    EXPECT_FALSE(Readable(queue.EventFd()));
    EXPECT_FALSE(queue.Take(message));

    // The cycle repeats: the descriptor follows the queue, not the history of posts.
    ASSERT_TRUE(queue.Post(OtherMsg, 3, 30));
    EXPECT_TRUE(Readable(queue.EventFd()));
    ASSERT_TRUE(queue.Take(message));
    EXPECT_FALSE(Readable(queue.EventFd()));
}

TEST(MessageQueue, QuietPostsOweOneWakeForTheBurst)
{
    TMessageQueue queue(BlockMsg);
    bool owed = false;
    ASSERT_TRUE(queue.PostQuietly(OtherMsg, 1, 0, owed));
    EXPECT_TRUE(owed) << "the first message of an empty queue needs the signal";
    EXPECT_FALSE(Readable(queue.EventFd()));
    ASSERT_TRUE(queue.PostQuietly(OtherMsg, 2, 0, owed));
    EXPECT_TRUE(owed);
    queue.Wake();
    EXPECT_TRUE(Readable(queue.EventFd()));

    // On a queue already signalled, a quiet post owes nothing.
    bool more = false;
    ASSERT_TRUE(queue.PostQuietly(OtherMsg, 3, 0, more));
    EXPECT_FALSE(more);
    TMessage message;
    for (uintptr_t expected : { 1u, 2u, 3u }) {
        ASSERT_TRUE(queue.Take(message));
        EXPECT_EQ(message.WParam, expected);
    }
    EXPECT_FALSE(Readable(queue.EventFd()));

    // A wake owed for a message the consumer took already leaves a signal for nothing, which
    // the next Take clears.
    bool late = false;
    ASSERT_TRUE(queue.PostQuietly(OtherMsg, 4, 0, late));
    ASSERT_TRUE(queue.Take(message));
    queue.Wake();
    EXPECT_TRUE(Readable(queue.EventFd()));
    EXPECT_FALSE(queue.Take(message));
    EXPECT_FALSE(Readable(queue.EventFd()));
}

TEST(MessageQueue, KeepsEachProducersOrderAcrossThreads)
{
    constexpr int Producers = 3;
    constexpr uintptr_t PerProducer = 20000;
    TMessageQueue queue(BlockMsg, Producers * PerProducer);
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&queue, p] {
            for (uintptr_t i = 0; i < PerProducer; ++i)
                ASSERT_TRUE(queue.Post(OtherMsg, i, p));
        });
    }
    std::vector<uintptr_t> next(Producers, 0);
    size_t taken = 0;
    while (taken < Producers * PerProducer) {
        ASSERT_TRUE(Readable(queue.EventFd(), Generous)) << "stalled after " << taken;
        TMessage message;
        while (queue.Take(message)) {
            ASSERT_EQ(message.Msg, OtherMsg);
            ASSERT_EQ(message.WParam, next[message.LParam]++) << "producer " << message.LParam;
            ++taken;
        }
    }
    for (auto& t : producers)
        t.join();
    // A producer's signal may land after its message was taken; a Take finding nothing
    // clears it.
    TMessage none;
    EXPECT_FALSE(queue.Take(none));
    EXPECT_FALSE(Readable(queue.EventFd()));
}

TEST(MessageQueue, RefusesPostsAtTheLimitAndTakesThemAgainOnceRoomIsMade)
{
    TMessageQueue queue(BlockMsg, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.Post(OtherMsg, i, 0));
    // A refused block stays the caller's: if the queue kept it as well, ASan reports the
    // double free at the queue's destruction.
    TDataBlockPtr block(AllocDataBlock(8));
    EXPECT_FALSE(queue.Post(BlockMsg, 8, reinterpret_cast<intptr_t>(block.get())));
    EXPECT_EQ(queue.Pending(), 3u);

    TMessage message;
    ASSERT_TRUE(queue.Take(message));
    EXPECT_EQ(message.WParam, 0u);
    EXPECT_TRUE(queue.Post(OtherMsg, 3, 0));
    EXPECT_FALSE(queue.Post(OtherMsg, 4, 0));
    for (uintptr_t expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(queue.Take(message));
        EXPECT_EQ(message.WParam, expected);
    }
}

TEST(MessageQueue, ReservedPlacesTakeOnlyTheirOwnNumberBeyondTheLimit)
{
    constexpr uint32_t Urgent = 1027;
    TMessageQueue queue(BlockMsg, 2);
    queue.Reserve(Urgent, 2);
    ASSERT_TRUE(queue.Post(OtherMsg, 0, 0));
    ASSERT_TRUE(queue.Post(OtherMsg, 1, 0));
    EXPECT_FALSE(queue.Post(OtherMsg, 2, 0));
    EXPECT_TRUE(queue.Post(Urgent, 3, 0));
    EXPECT_FALSE(queue.Post(OtherMsg, 4, 0)) << "a reserved place is not for other messages";
    EXPECT_TRUE(queue.Post(Urgent, 5, 0));
    EXPECT_FALSE(queue.Post(Urgent, 6, 0));
    TMessage message;
    for (const uintptr_t expected : { 0u, 1u, 3u, 5u }) {
        ASSERT_TRUE(queue.Take(message));
        EXPECT_EQ(message.WParam, expected);
    }
}

TEST(MessageQueue, DefaultLimitIsTenThousand)
{
    TMessageQueue queue(BlockMsg);
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(queue.Post(OtherMsg, 0, 0)) << i;
    EXPECT_FALSE(queue.Post(OtherMsg, 0, 0));
}

TEST(MessageQueue, FreesBlocksOfQueuedMessagesOnlyAtDestruction)
{
    int notABlock = 0;
    {
        TMessageQueue queue(BlockMsg);
        for (size_t n : { 1, 100, 2048 }) {
            TDataBlockPtr block(AllocDataBlock(n));
            ASSERT_TRUE(queue.Post(BlockMsg, n, reinterpret_cast<intptr_t>(block.get())));
            block.release();
        }
        // Another number's lParam is no block: freeing this stack address would abort under
        // ASan; the leak check catches blocks that are not freed.
        ASSERT_TRUE(queue.Post(OtherMsg, 4, reinterpret_cast<intptr_t>(&notABlock)));

        TMessage message;
        ASSERT_TRUE(queue.Take(message));
        TDataBlockPtr taken(reinterpret_cast<uint8_t*>(message.LParam));
        taken.get()[0] = 1; // still ours to use: the queue must not have freed it
    }
    EXPECT_EQ(notABlock, 0);
}

struct TWaterCase {
    const char* Name;
    TQueueWater Water;
    uintptr_t BytesPerMessage;
    size_t Fill; // messages posted before the producer asks for room
    size_t DrainTo; // the producer must wait while more than this many are queued
};

class MessageQueueWater : public ::testing::TestWithParam<TWaterCase> { };

// Posts `count` block messages of `bytes` each.
void Fill(TMessageQueue& queue, size_t count, uintptr_t bytes)
{
    for (size_t i = 0; i < count; ++i) {
        TDataBlockPtr block(AllocDataBlock(bytes));
        ASSERT_TRUE(queue.Post(BlockMsg, bytes, reinterpret_cast<intptr_t>(block.get())));
        block.release();
    }
}

// A producer that posts with Post owes no wake.
bool WaitForRoom(TMessageQueue& queue, int stopFd)
{
    bool wakeOwed = false;
    return queue.WaitForRoom(stopFd, wakeOwed);
}

bool WaitUntilProducerWaits(const TMessageQueue& queue)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Generous);
    while (!queue.ProducerWaiting()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TakeOne(TMessageQueue& queue)
{
    TMessage message;
    ASSERT_TRUE(queue.Take(message));
    FreeDataBlock(reinterpret_cast<void*>(message.LParam));
}

TEST_P(MessageQueueWater, ProducerOverTheMarkWaitsUntilTheConsumerDrainsToLow)
{
    const TWaterCase& c = GetParam();
    TMessageQueue queue(BlockMsg, TMessageQueue::DefaultLimit, c.Water);
    TStopEvent stop;
    Fill(queue, c.Fill, c.BytesPerMessage);

    auto room = std::async(std::launch::async, [&] { return WaitForRoom(queue, stop.Fd); });
    ASSERT_TRUE(WaitUntilProducerWaits(queue));
    while (queue.Pending() > c.DrainTo + 1)
        TakeOne(queue);
    // One message above the low mark: the producer must still be waiting. (A short look only
    // catches a producer that returns too early; it cannot fail a correct queue.)
    EXPECT_EQ(room.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    TakeOne(queue);
    ASSERT_EQ(room.wait_for(std::chrono::milliseconds(Generous)), std::future_status::ready);
    EXPECT_TRUE(room.get());
    EXPECT_EQ(queue.Pending(), c.DrainTo);
}

INSTANTIATE_TEST_SUITE_P(Marks, MessageQueueWater,
    ::testing::Values(TWaterCase { "messages", { 4, 1u << 20, 2, 1u << 20 }, 1, 5, 2 },
        TWaterCase { "bytes", { 1000, 3000, 1000, 1000 }, 1000, 4, 1 },
        TWaterCase { "defaults", {}, 2048, 1025, 500 }),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(MessageQueue, WaitForRoomReturnsAtOnceAtOrBelowTheHighMark)
{
    TMessageQueue queue(BlockMsg, 100, { 4, 1u << 20, 2, 1u << 20 });
    TStopEvent stop;
    Fill(queue, 4, 1);
    EXPECT_TRUE(WaitForRoom(queue, stop.Fd));
    // Not over the mark: room is answered even when a stop is pending.
    stop.Set();
    EXPECT_TRUE(WaitForRoom(queue, stop.Fd));
}

// A producer that posted quietly past the mark gives the wake it owes before it waits: the
// consumer would otherwise never learn of the messages that hold the producer back.
TEST(MessageQueue, AQuietProducerWakesTheConsumerBeforeWaitingForRoom)
{
    TMessageQueue queue(BlockMsg, 100, { 4, 1u << 20, 2, 1u << 20 });
    TStopEvent stop;
    bool wakeOwed = false;
    for (int i = 0; i < 5; ++i) {
        TDataBlockPtr block(AllocDataBlock(1));
        ASSERT_TRUE(
            queue.PostQuietly(BlockMsg, 1, reinterpret_cast<intptr_t>(block.get()), wakeOwed));
        block.release();
    }
    ASSERT_TRUE(wakeOwed);
    ASSERT_FALSE(Readable(queue.EventFd()));

    auto room
        = std::async(std::launch::async, [&] { return queue.WaitForRoom(stop.Fd, wakeOwed); });
    // A failed check below must not leave the producer waiting for ever.
    struct TStopOnExit {
        TStopEvent& Stop;
        ~TStopOnExit() { Stop.Set(); }
    } stopOnExit { stop };
    ASSERT_TRUE(Readable(queue.EventFd(), Generous));
    while (queue.Pending() > 2)
        TakeOne(queue);
    ASSERT_EQ(room.wait_for(std::chrono::milliseconds(Generous)), std::future_status::ready);
    EXPECT_TRUE(room.get());
    EXPECT_FALSE(wakeOwed);
    while (queue.Pending() > 0)
        TakeOne(queue);
}

TEST(MessageQueue, WaitForRoomEndsWithFalseWhenStopped)
{
    TMessageQueue queue(BlockMsg, 100, { 4, 1u << 20, 2, 1u << 20 });
    TStopEvent stop;
    Fill(queue, 5, 1);

    auto room = std::async(std::launch::async, [&] { return WaitForRoom(queue, stop.Fd); });
    ASSERT_TRUE(WaitUntilProducerWaits(queue));
    EXPECT_EQ(room.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    stop.Set();
    ASSERT_EQ(room.wait_for(std::chrono::milliseconds(Generous)), std::future_status::ready);
    EXPECT_FALSE(room.get());
    EXPECT_EQ(queue.Pending(), 5u);

    // A stop already set is served before anything else.
    EXPECT_FALSE(WaitForRoom(queue, stop.Fd));
}

TEST(MessageQueue, ProducersThrottledByTheMarksDeliverEverythingInOrder)
{
    constexpr int Producers = 2;
    constexpr uintptr_t PerProducer = 5000;
    TMessageQueue queue(OtherMsg + 1, 64, { 16, 1u << 20, 4, 1u << 20 });
    TStopEvent stop;
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            for (uintptr_t i = 0; i < PerProducer; ++i) {
                if (!WaitForRoom(queue, stop.Fd))
                    return;
                // Two producers may both see room: the limit leaves space for both.
                ASSERT_TRUE(queue.Post(OtherMsg, i, p));
            }
        });
    }
    std::vector<uintptr_t> next(Producers, 0);
    size_t taken = 0;
    size_t most = 0;
    while (taken < Producers * PerProducer) {
        if (!Readable(queue.EventFd(), Generous)) {
            ADD_FAILURE() << "stalled after " << taken;
            break;
        }
        most = std::max(most, queue.Pending());
        TMessage message;
        if (queue.Take(message)) {
            ASSERT_EQ(message.WParam, next[message.LParam]++);
            ++taken;
        }
    }
    stop.Set();
    for (auto& t : producers)
        t.join();
    EXPECT_LE(most, 16u + Producers);
}

} // namespace
