// Sending over the fake device: hand-over rules, the direct write of a short block to an idle
// writer, partial writes, write failures, the empty notice, and blocks abandoned by a stop.

#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"
#include "serial/write_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return { text.begin(), text.end() };
}

class CommSend : public ::testing::Test {
protected:
    void Start()
    {
        Comm.StartComm();
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 1; }));
    }
    bool Write(const std::string& text)
    {
        return Comm.WriteCommData(text.data(), static_cast<uint16_t>(text.size()));
    }
    bool WriterEnded() const { return Fake->PurgeCount(PURGE_TXABORT | PURGE_TXCLEAR) >= 1; }

    std::shared_ptr<TFakeControl> Fake = std::make_shared<TFakeControl>();
    TComm Comm { FakeEnvironment(Fake) };
    TEventLog Log { Comm };
};

TEST_F(CommSend, NothingIsHandedOverWithoutAPortOrWithoutBytes)
{
    EXPECT_FALSE(Write("closed"));
    Start();
    EXPECT_FALSE(Comm.WriteCommData("x", 0));
    EXPECT_TRUE(Comm.SendDataEmpty());
    Comm.StopComm();
    EXPECT_FALSE(Write("closed again"));
    EXPECT_EQ(Fake->WriteCalls(), 0u);
}

// What the device makes of the hand-over's own write, and how the writer goes on from it. The
// first three are out before WriteCommData returns: the writer's wake-up is not waited for.
TEST(CommSendAtOnce, AShortBlockToAnIdleWriterIsWrittenByItsHandOver)
{
    struct TCase {
        const char* Name;
        std::vector<ssize_t> Script; // the device's answers, the hand-over's first
        std::string AtOnce; // written when WriteCommData returns
        std::string Finally;
        bool HangUp;
    };
    const TCase cases[] = {
        { "takes all", {}, "reply", "reply", false },
        { "takes part", { 2 }, "re", "reply", false },
        { "takes nothing", { 0 }, "", "reply", false },
        { "fails", { -EIO }, "", "", true },
        { "invalid handle", { -EBADF }, "", "", false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto fake = std::make_shared<TFakeControl>();
        TComm comm(FakeEnvironment(fake));
        TEventLog log(comm);
        comm.StartComm();
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Empty) == 1; }));
        for (const ssize_t answer : c.Script)
            fake->ScriptWrites({ answer });
        // What the hand-over leaves waits for the writer, which must not take it before we look.
        const bool rest = c.AtOnce != c.Finally && !c.Finally.empty();
        if (rest)
            fake->BlockWrites();
        ASSERT_TRUE(comm.WriteCommData("reply", 5));
        EXPECT_EQ(fake->Written(), Bytes(c.AtOnce));
        if (rest)
            fake->UnblockWrites();
        if (!c.Finally.empty()) {
            // The notice comes whoever wrote the last byte.
            ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Empty) == 2; }));
            EXPECT_TRUE(comm.SendDataEmpty());
        } else {
            // The writer meets the failure as its own: it ends, and later blocks are refused.
            ASSERT_TRUE(fake->WaitUntil(
                [&] { return fake->PurgeCount(PURGE_TXABORT | PURGE_TXCLEAR) == 1; }));
            EXPECT_FALSE(comm.WriteCommData("more", 4));
            if (c.HangUp) {
                ASSERT_TRUE(
                    DispatchUntil(comm, [&] { return log.Count(TEventKind::Hangup) == 1; }));
            }
        }
        EXPECT_EQ(fake->Written(), Bytes(c.Finally));
        comm.StopComm();
        comm.DispatchMessages();
        EXPECT_EQ(log.Count(TEventKind::Hangup), c.HangUp ? 1u : 0u);
    }
}

// A block the writer holds goes first, even when the device would take a later short block at
// once: here a scripted write is ready for whoever writes next, and the writer waits for room.
TEST_F(CommSend, AShortBlockNeverOvertakesTheBlockTheWriterHolds)
{
    Start();
    Fake->BlockWrites();
    ASSERT_TRUE(Write("first,"));
    // The hand-over's own try, then the writer's.
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WriteCalls() >= 2; }));
    Fake->ScriptWrites({ 100 });
    ASSERT_TRUE(Write("second"));
    EXPECT_TRUE(Fake->Written().empty());
    Fake->UnblockWrites();
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 2; }));
    EXPECT_EQ(Fake->Written(), Bytes("first,second"));
}

// A short block's first write is its hand-over's, a long one's the writer's: the rest goes on
// from the first unwritten byte either way.
TEST_F(CommSend, PartialWritesContinueFromTheFirstUnwrittenByte)
{
    Start();
    std::vector<uint8_t> expected;
    size_t notices = 1;
    for (const size_t size : { size_t { 1000 }, TWriteThread::WriteAtOnceMax + 1000 }) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> block = RandomBytes(size, 4);
        const size_t callsBefore = Fake->WriteCalls();
        // 10 bytes, none, "try later", 7, 1, then the rest at once.
        Fake->ScriptWrites({ 10, 0, -EAGAIN, 7, 1 });
        ASSERT_TRUE(Comm.WriteCommData(block.data(), static_cast<uint16_t>(block.size())));
        ASSERT_TRUE(
            DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == notices + 1; }));
        ++notices;
        expected.insert(expected.end(), block.begin(), block.end());
        EXPECT_EQ(Fake->Written(), expected);
        EXPECT_EQ(Fake->WriteCalls() - callsBefore, 6u);
        EXPECT_TRUE(Comm.SendDataEmpty());
    }
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
}

// The device does not signal room after a short write here: the writer must try again at once
// and wait only when a write takes nothing.
TEST_F(CommSend, AShortWriteIsFollowedAtOnceByTheNextTry)
{
    Start();
    Fake->ScriptWrites({ 3 });
    Fake->BlockWrites();
    ASSERT_TRUE(Write("first,"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WriteCalls() >= 2; }));
    EXPECT_EQ(Fake->Written(), Bytes("fir"));
    Fake->UnblockWrites();
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Comm.SendDataEmpty(); }));
    EXPECT_EQ(Fake->Written(), Bytes("first,"));
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
}

TEST_F(CommSend, BlocksWaitingTogetherAreWrittenInCallOrderWithOneEmptyNotice)
{
    Start();
    Fake->BlockWrites();
    ASSERT_TRUE(Write("first,"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WriteCalls() >= 1; }));
    EXPECT_FALSE(Comm.SendDataEmpty());
    ASSERT_TRUE(Write("second,"));
    ASSERT_TRUE(Write("third,"));
    ASSERT_TRUE(Write("fourth"));
    Fake->UnblockWrites();
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 2; }));
    EXPECT_EQ(Fake->Written(), Bytes("first,second,third,fourth"));

    // A later block brings the next notice; nothing came between (the queue keeps order).
    ASSERT_TRUE(Write("!"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 3; }));
    EXPECT_EQ(Log.Kinds(), std::vector<TEventKind>(3, TEventKind::Empty));
}

TEST_F(CommSend, AWriteFailureEndsTheWriterWithAHangupAndRefusesLaterBlocks)
{
    for (ssize_t failure : { -EIO, -ENXIO, -EPIPE }) {
        SCOPED_TRACE(failure);
        auto fake = std::make_shared<TFakeControl>();
        TComm comm(FakeEnvironment(fake));
        TEventLog log(comm);
        comm.StartComm();
        fake->ScriptWrites({ 3, failure });
        ASSERT_TRUE(comm.WriteCommData("abcdef", 6));
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Hangup) == 1; }));
        EXPECT_FALSE(comm.WriteCommData("more", 4));
        EXPECT_EQ(fake->Written(), Bytes("abc"));
        // The writer's clean-up: output purged, flag set.
        EXPECT_TRUE(
            fake->WaitUntil([&] { return fake->PurgeCount(PURGE_TXABORT | PURGE_TXCLEAR) == 1; }));
        EXPECT_TRUE(WaitFor([&] { return comm.SendDataEmpty(); }));
        EXPECT_TRUE(comm.IsOpen());

        // The reader goes on; a new opening brings a new writer.
        fake->Feed(Bytes("in"));
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Received().size() == 2; }));
        comm.StopComm();
        comm.StartComm();
        EXPECT_TRUE(comm.WriteCommData("more", 4));
        EXPECT_TRUE(fake->WaitUntil([&] { return fake->Written() == Bytes("abcmore"); }));
    }
}

TEST_F(CommSend, TheInvalidHandleErrorEndsTheWriterWithoutAMessage)
{
    Start();
    Fake->ScriptWrites({ -EBADF });
    ASSERT_TRUE(Write("x"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return WriterEnded(); }));
    EXPECT_FALSE(Write("y"));
    Comm.StopComm();
    Comm.DispatchMessages();
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
}

TEST_F(CommSend, ADeviceThatVanishesWhileItTakesNothingIsAHangup)
{
    Start();
    Fake->BlockWrites();
    Fake->DropConnection();
    ASSERT_TRUE(Write("x"));
    // The reader sees the vanished device as well: one hang-up from each thread.
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Hangup) == 2; }));
    ASSERT_TRUE(Fake->WaitUntil([&] { return WriterEnded(); }));
    EXPECT_FALSE(Write("y"));
}

TEST_F(CommSend, AStopAbandonsTheBlockInHandAndFreesTheQueuedOnes)
{
    Start();
    Fake->BlockWrites();
    ASSERT_TRUE(Write("in hand"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WriteCalls() >= 1; }));
    ASSERT_TRUE(Write("queued 1"));
    ASSERT_TRUE(Write("queued 2"));
    Comm.StopComm();
    EXPECT_TRUE(Comm.SendDataEmpty());
    EXPECT_TRUE(Fake->Written().empty());
    EXPECT_EQ(Comm.DispatchMessages(), 0u) << "no hang-up and no empty notice for a stop";
}

// Nothing handed over before a purge is written after it: not the rest of the block being
// written, not the queued blocks; a block handed over after it goes out as usual.
TEST_F(CommSend, APurgeDropsWhatTheWriterHoldsAndLaterBlocksGoOut)
{
    EXPECT_FALSE(Comm.PurgeWrite());
    Start();
    Fake->ScriptWrites({ 3 });
    Fake->BlockWrites();
    ASSERT_TRUE(Write("first,"));
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WriteCalls() >= 1; }));
    ASSERT_TRUE(Write("second,"));
    ASSERT_TRUE(Write("third,"));
    ASSERT_TRUE(Comm.PurgeWrite());
    EXPECT_EQ(Fake->PurgeCount(PURGE_TXCLEAR), 1);
    ASSERT_TRUE(Write("after"));
    Fake->UnblockWrites();
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->Written().size() >= 8; }));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Comm.SendDataEmpty(); }));
    EXPECT_EQ(Fake->Written(), Bytes("firafter"));
    EXPECT_EQ(Log.Count(TEventKind::Hangup), 0u);
}

// A purge is asked for when the writer's queue is full; it still finds a place.
TEST(CommSendPurge, APurgeFindsRoomInAFullQueue)
{
    auto fake = std::make_shared<TFakeControl>();
    TCommEnvironment environment = FakeEnvironment(fake);
    environment.WriterQueueLimit = 2;
    TComm comm(environment);
    comm.StartComm();
    auto write = [&](const char* text) {
        return comm.WriteCommData(text, static_cast<uint16_t>(std::strlen(text)));
    };
    fake->BlockWrites();
    ASSERT_TRUE(write("in hand"));
    // The hand-over's own try, then the writer's: the writer holds the block.
    ASSERT_TRUE(fake->WaitUntil([&] { return fake->WriteCalls() >= 2; }));
    ASSERT_TRUE(write("queued 1"));
    ASSERT_TRUE(write("queued 2"));
    ASSERT_FALSE(write("refused"));
    ASSERT_TRUE(comm.PurgeWrite());
    fake->UnblockWrites();
    ASSERT_TRUE(DispatchUntil(comm, [&] { return comm.SendDataEmpty(); }));
    ASSERT_TRUE(write("next"));
    ASSERT_TRUE(fake->WaitUntil([&] { return fake->Written().size() >= 4; }));
    EXPECT_EQ(fake->Written(), Bytes("next"));
}

} // namespace
