// Receiving over the fake device: reads under the time-out rules, blocks of at most 2048 bytes in
// order, zero bytes dropped on request, the device vanishing, a refused post, back-pressure.

#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return { text.begin(), text.end() };
}

class CommReceive : public ::testing::Test {
protected:
    explicit CommReceive(TCommEnvironment environment = {})
        : Comm(WithFake(std::move(environment)))
    {
    }
    TCommEnvironment WithFake(TCommEnvironment environment)
    {
        environment.OpenDevice = FakeEnvironment(Fake).OpenDevice;
        return environment;
    }
    // Opens and takes the writer's first empty notice, so the queue holds only what follows.
    void Start()
    {
        Comm.StartComm();
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 1; }));
    }
    bool ReaderEnded() const { return Fake->PurgeCount(PURGE_RXABORT | PURGE_RXCLEAR) == 1; }

    std::shared_ptr<TFakeControl> Fake = std::make_shared<TFakeControl>();
    TComm Comm;
    TEventLog Log { Comm };
};

TEST_F(CommReceive, ABurstArrivesInOrderInBlocksOfAtMost2048WithAZeroAfterEach)
{
    Start();
    std::vector<uint8_t> burst = RandomBytes(5000, 1);
    Fake->Feed(burst);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == burst.size(); }));
    EXPECT_EQ(Log.Received(), burst);
    EXPECT_EQ(Log.DataSizes(), (std::vector<uint32_t> { 2048, 2048, 904 }));
    for (const TCommEvent& e : Log.Events)
        EXPECT_EQ(e.Kind != TEventKind::Data || e.Value == e.Bytes.size(), true);
    EXPECT_TRUE(Log.ZeroAfterData);
    EXPECT_TRUE(Log.SenderWasComm);
}

TEST_F(CommReceive, ReadCollectsArrivalsUntilTheLineIsQuiet)
{
    // A wide interval, so that the arrivals below surely come within it.
    Comm.SetReadIntervalTimeout(1000);
    Start();
    Fake->Feed(Bytes("one "));
    Fake->Feed(Bytes("two "));
    Fake->Feed(Bytes("three"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 13; }));
    EXPECT_EQ(Log.Received(), Bytes("one two three"));
    EXPECT_EQ(Log.DataSizes(), (std::vector<uint32_t> { 13 }));
}

TEST_F(CommReceive, ReturnAtOnceModeDeliversEachArrivalWithoutSpinning)
{
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Start();
    Fake->Feed(Bytes("a"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 1; }));
    size_t readsBefore = Fake->ReadCalls();
    size_t startsBefore = Fake->ReadsStarted();
    Fake->Feed(Bytes("bc"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 3; }));
    EXPECT_EQ(Log.Received(), Bytes("abc"));
    EXPECT_EQ(Log.DataSizes(), (std::vector<uint32_t> { 1, 2 }));
    // An idle reader in this mode waits for input; a spinning one would read thousands of times.
    EXPECT_LE(Fake->ReadCalls() - readsBefore, 4u);
    EXPECT_LE(Fake->ReadsStarted() - startsBefore, 4u);
}

// Whoever answers the device switches to reads returned at once while a read is under way; that
// read must not hold its bytes for the old interval's quiet (here ten minutes).
TEST_F(CommReceive, TimeOutsChangedDuringAReadRuleFromItsNextBytes)
{
    Comm.SetReadIntervalTimeout(600000);
    Start();
    const size_t readsBefore = Fake->ReadCalls();
    Fake->Feed(Bytes("a"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->ReadCalls() > readsBefore; }));
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Comm.SetReadTotalTimeoutMultiplier(MAXDWORD);
    Comm.SetReadTotalTimeoutConstant(1000);
    Fake->Feed(Bytes("b"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 2; }));
    EXPECT_EQ(Log.Received(), Bytes("ab"));
}

// A read that a total time-out completed empty starts the next read; ending the reader there
// would stop reception for good on a quiet line.
// Blocks that follow each other closely share one wake of the window, but a steady trickle must
// still reach it while the trickle lasts, not once it ends or fills a batch.
TEST_F(CommReceive, ASteadyTrickleReachesTheWindowWhileItLasts)
{
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Start();
    constexpr size_t total = 3000;
    std::atomic<size_t> fed = 0;
    std::thread feeder([&] {
        for (size_t i = 0; i < total; ++i) {
            Fake->Feed(Bytes("x"));
            ++fed;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const bool seen = DispatchUntil(Comm, [&] { return !Log.Received().empty(); });
    const size_t fedWhenSeen = fed.load();
    feeder.join();
    ASSERT_TRUE(seen);
    EXPECT_LT(fedWhenSeen, total);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == total; }));
}

TEST_F(CommReceive, AQuietLineUnderATotalTimeoutKeepsReceiving)
{
    struct TCase {
        uint32_t Interval, Multiplier, Constant;
    };
    const TCase cases[] = { { 0, 0, 5 }, { 50, 0, 5 }, { MAXDWORD, MAXDWORD, 5 } };
    std::string expected;
    for (const TCase& c : cases) {
        // Time-outs apply from the next read on; each case's first read ends by a time-out too.
        Comm.SetReadIntervalTimeout(c.Interval);
        Comm.SetReadTotalTimeoutMultiplier(c.Multiplier);
        Comm.SetReadTotalTimeoutConstant(c.Constant);
        if (!Comm.IsOpen())
            Start();
        // Several empty completions, each followed by a new read.
        size_t reads = Fake->ReadsStarted();
        ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->ReadsStarted() >= reads + 3; }));
        std::string word = "late" + std::to_string(expected.size());
        expected += word;
        Fake->Feed(Bytes(word));
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == expected.size(); }));
    }
    EXPECT_EQ(Log.Received(), Bytes(expected));
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
    EXPECT_FALSE(ReaderEnded());
}

TEST_F(CommReceive, IgnoreNullCharDropsZeroBytes)
{
    Comm.SetIgnoreNullChar(true);
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Start();
    Fake->Feed(std::vector<uint8_t> { 0, 'a', 0, 0, 'b', 0 });
    Fake->Feed(std::vector<uint8_t> { 0, 0 });
    Fake->Feed(Bytes("c"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 3; }));
    EXPECT_EQ(Log.Received(), Bytes("abc"));
    EXPECT_TRUE(Log.ZeroAfterData);

    Comm.SetIgnoreNullChar(false);
    Fake->Feed(std::vector<uint8_t> { 0, 'd' });
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 5; }));
    EXPECT_EQ(Log.Received(), (std::vector<uint8_t> { 'a', 'b', 'c', 0, 'd' }));
}

TEST_F(CommReceive, BytesTheReaderHoldsWhenThePortStopsAreStillDelivered)
{
    // No time-outs: a read completes only when its 2048 bytes are in.
    Comm.SetReadIntervalTimeout(0);
    Start();
    Fake->Feed(Bytes("0123456789"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->Unread() == 0; }));
    Comm.StopComm();
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 10; }));
    EXPECT_EQ(Log.Received(), Bytes("0123456789"));
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u) << "a stop posts nothing of its own";
}

struct TVanishCase {
    const char* Name;
    void (*Vanish)(TFakeControl&);
};

TEST_F(CommReceive, AVanishedDeviceIsAHangupAfterTheBytesBeforeIt)
{
    const TVanishCase cases[] = {
        { "read returns 0", [](TFakeControl& f) { f.HangUp(); } },
        { "EIO", [](TFakeControl& f) { f.FailReads(EIO); } },
        { "ENXIO", [](TFakeControl& f) { f.FailReads(ENXIO); } },
        { "ENODEV", [](TFakeControl& f) { f.FailReads(ENODEV); } },
        { "POLLHUP", [](TFakeControl& f) { f.DropConnection(); } },
    };
    for (const TVanishCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto fake = std::make_shared<TFakeControl>();
        TComm comm(FakeEnvironment(fake));
        TEventLog log(comm);
        comm.StartComm();
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Empty) == 1; }));
        fake->Feed(Bytes("last words"));
        c.Vanish(*fake);
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Hangup) == 1; }));
        EXPECT_EQ(log.Received(), Bytes("last words"));
        EXPECT_EQ(log.Kinds().back(), TEventKind::Hangup);
        EXPECT_TRUE(comm.IsOpen()) << "the component takes no action of its own";
        EXPECT_TRUE(
            fake->WaitUntil([&] { return fake->PurgeCount(PURGE_RXABORT | PURGE_RXCLEAR) == 1; }));
        EXPECT_TRUE(comm.WriteCommData("w", 1)) << "the writer goes on";
        EXPECT_TRUE(fake->WaitUntil([&] { return fake->Written() == Bytes("w"); }));
    }
}

TEST_F(CommReceive, TheInvalidHandleErrorEndsTheReaderWithoutAMessage)
{
    Start();
    Fake->FailReads(EBADF);
    ASSERT_TRUE(Fake->WaitUntil([&] { return ReaderEnded(); }));
    Comm.StopComm();
    Comm.DispatchMessages();
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
}

class CommReceiveSmallQueue : public CommReceive {
protected:
    static TCommEnvironment Small()
    {
        TCommEnvironment environment;
        environment.WindowQueueLimit = 3;
        return environment;
    }
    CommReceiveSmallQueue()
        : CommReceive(Small())
    {
    }
};

// Messages of a full queue are refused: the reader frees the block it could not post and ends,
// and its hang-up still finds the place kept for it.
TEST_F(CommReceiveSmallQueue, ARefusedPostEndsTheReaderAndFreesTheBlock)
{
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Start();
    // One read per arrival: each is fed once the reader has posted the one before.
    for (const char* arrival : { "1", "2", "3", "4" }) {
        Fake->Feed(Bytes(arrival));
        ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->ReaderCaughtUp() || ReaderEnded(); }));
    }
    ASSERT_TRUE(Fake->WaitUntil([&] { return ReaderEnded(); }));
    Comm.DispatchMessages();
    EXPECT_EQ(Log.Received(), Bytes("123"));
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 1u);

    // The port stays open; reception is over until it is opened again.
    Comm.StopComm();
    Comm.StartComm();
    Fake->Feed(Bytes("again"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 8; }));
    EXPECT_EQ(Log.Received(), Bytes("123again"));
}

class CommReceiveBackPressure : public CommReceive {
protected:
    static TCommEnvironment LowWater()
    {
        TCommEnvironment environment;
        environment.WindowWater = { 4, 1u << 30, 2, 1u << 30 };
        return environment;
    }
    CommReceiveBackPressure()
        : CommReceive(LowWater())
    {
    }
};

TEST_F(CommReceiveBackPressure, ASlowWindowHoldsTheReaderAndLosesNothing)
{
    Start();
    std::vector<uint8_t> flood = RandomBytes(64 * 2048 + 77, 2);
    Fake->Feed(flood);
    ASSERT_TRUE(WaitFor([&] { return Comm.Handle().ProducerWaiting(); }));
    EXPECT_EQ(Comm.Handle().Pending(), 5u) << "one read past the high-water mark, then the wait";
    EXPECT_GT(Fake->Unread(), 50u * 2048) << "the rest waits in the device";

    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == flood.size(); }));
    EXPECT_EQ(Log.Received(), flood);
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
    for (uint32_t size : Log.DataSizes())
        EXPECT_LE(size, 2048u);
}

TEST_F(CommReceiveBackPressure, AStopIsServedWhileTheReaderWaitsForRoom)
{
    Start();
    Fake->Feed(RandomBytes(32 * 2048, 3));
    ASSERT_TRUE(WaitFor([&] { return Comm.Handle().ProducerWaiting(); }));
    Comm.StopComm();
    EXPECT_FALSE(Comm.IsOpen());
    EXPECT_EQ(Comm.DispatchMessages(), 5u);
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
}

} // namespace
