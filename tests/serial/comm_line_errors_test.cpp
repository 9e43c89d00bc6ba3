// Line errors over the fake device: in-band marks decoded by the reader and delivered through
// OnLineErrors just before the data of their block; errors the device only counts; the time a
// block was read.

#include "fakes/fake_device.h"
#include "serial/comm.h"
#include "serial/comm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <poll.h>
#include <string>

namespace {

using K = TLineErrorKind;
using TBytes = std::vector<uint8_t>;

TBytes Bytes(const std::string& text)
{
    return { text.begin(), text.end() };
}

TBytes Join(std::initializer_list<TBytes> parts)
{
    TBytes all;
    for (const TBytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The in-band code escapes with FF: FF FF is one real FF byte, FF 00 00 is a break, and FF 00 x is
// the byte x received with an error.
const TBytes RealFF = { 0xFF, 0xFF };
const TBytes Break = { 0xFF, 0, 0 };
// The byte must not be 0, as the sequence would then be the same as a break.
TBytes Bad(uint8_t byte)
{
    return { 0xFF, 0, byte };
}

// Runs a port over a scripted device and records its events. Options that have to hold from the
// first read, such as the read interval or dropping zero bytes, are set on Comm before Start.
class CommLineErrors : public ::testing::Test {
protected:
    void Start(bool marking = true)
    {
        Fake->SetMarking(marking);
        Comm.StartComm();
        // The port reports Empty once after starting. Waiting for it and clearing the log leaves
        // each test with its own events only.
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::Empty) == 1; }));
        Log.Events.clear();
    }
    // Data and line-error events only, in order.
    std::vector<TEventKind> ReceiveKinds() const
    {
        std::vector<TEventKind> kinds;
        for (TEventKind k : Log.Kinds()) {
            if (k == TEventKind::Data || k == TEventKind::LineErrors)
                kinds.push_back(k);
        }
        return kinds;
    }

    // The order of these members matters: Comm is built from Fake and Log from Comm, and they are
    // destroyed in reverse.
    std::shared_ptr<TFakeControl> Fake = std::make_shared<TFakeControl>();
    TComm Comm { FakeEnvironment(Fake) };
    TEventLog Log { Comm };
};

TEST_F(CommLineErrors, MarkedBytesArriveAsDataWithTheirMarksJustBeforeTheirBlock)
{
    Start();
    // The sequence for a bad byte does not say whether parity or framing failed, so the reader
    // asks the device. These are its answers in turn, for 'p' and then for 'f'.
    Fake->ScriptMarkKinds({ CE_RXPARITY, CE_FRAME });
    // Decoded, the 15 bytes leave seven: a, b, p, FF, c, f, d at offsets 0 to 6. The marks fall on
    // p at 2 and f at 5, while the break, which has no byte of its own, points at the c after it,
    // at 4.
    Fake->Feed(Join({ Bytes("ab"), Bad('p'), RealFF, Break, Bytes("c"), Bad('f'), Bytes("d") }));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 7; }));
    EXPECT_EQ(Log.Received(), Join({ Bytes("abp"), { 0xFF }, Bytes("cfd") }));
    EXPECT_EQ(ReceiveKinds(), (std::vector { TEventKind::LineErrors, TEventKind::Data }));
    EXPECT_EQ(Log.DataSizes(), (std::vector<uint32_t> { 7 })) << "Rx counts data bytes only";
    EXPECT_EQ(Log.StreamMarks(),
        (std::vector<TStreamMark> { { 2, K::Parity }, { 4, K::Break }, { 5, K::Framing } }));
    EXPECT_EQ(Fake->MarkKindsAsked(), 2u) << "a break needs no telling apart";
    EXPECT_TRUE(Log.ZeroAfterData);
}

// Each arrival is one read: a sequence cut anywhere is still decoded whole, and its mark goes
// with the block that holds its byte.
TEST_F(CommLineErrors, ASequenceSplitAcrossReadsIsDecodedWhole)
{
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Start();
    // Ten bytes, so the cuts run from 1 to 9. A cut at 2 leaves a lone FF at the end of the first
    // read and a cut at 3 leaves FF 00; neither can be decoded before the rest arrives.
    const TBytes stream = Join({ Bytes("x"), Bad('e'), RealFF, Break, Bytes("y") });
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Log.Events.clear();
        Fake->Feed(TBytes(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut)));
        // Without this wait both parts could be taken in one read, and the cut would not be
        // tested.
        ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->ReaderCaughtUp(); }));
        Fake->Feed(TBytes(stream.begin() + static_cast<ptrdiff_t>(cut), stream.end()));
        ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 4; }));
        EXPECT_EQ(Log.Received(), Join({ Bytes("xe"), { 0xFF }, Bytes("y") }));
        // The data is x, e, FF, y, so the bad e is at 1 and the break points at y, at 3.
        EXPECT_EQ(
            Log.StreamMarks(), (std::vector<TStreamMark> { { 1, K::Framing }, { 3, K::Break } }));
    }
}

TEST_F(CommLineErrors, ABreakOnAQuietLineIsReportedAloneAtOnce)
{
    Start();
    Fake->Feed(Break);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::LineErrors) == 1; }));
    ASSERT_EQ(Log.Events.size(), 1u) << "no data event for a block without bytes";
    EXPECT_EQ(Log.Events[0].Marks.size(), 1u);
    EXPECT_EQ(Log.Events[0].Marks[0].Offset, 0u);
    EXPECT_EQ(Log.Events[0].Marks[0].Kind, K::Break);

    Fake->Feed(Bytes("after"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 5; }));
    // The log was not cleared, so this covers both feeds: the break stays at stream position 0,
    // ahead of the five bytes that came later.
    EXPECT_EQ(Log.StreamMarks(), (std::vector<TStreamMark> { { 0, K::Break } }));
}

TEST_F(CommLineErrors, AMarkAtTheCutOfABlockGoesWithTheByteAfterIt)
{
    Start();
    // Exactly one full block, as the sizes 2048 and 4 below show, so the break after it falls on
    // the boundary.
    const TBytes plain(2048, 'a');
    Fake->Feed(Join({ plain, Break, Bytes("next"), Break }));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 2052; }));
    EXPECT_EQ(Log.DataSizes(), (std::vector<uint32_t> { 2048, 4 }));
    ASSERT_EQ(Log.Count(TEventKind::LineErrors), 1u);
    // The reference points into Log.Events and must not be used after the clear below. The ASSERT
    // before it makes sure that there is an event to find.
    const TCommEvent& marks = *std::find_if(Log.Events.begin(), Log.Events.end(),
        [](const TCommEvent& e) { return e.Kind == TEventKind::LineErrors; });
    ASSERT_EQ(marks.Marks.size(), 2u);
    EXPECT_EQ(marks.Marks[0].Offset, 0u) << "the first break points at 'n', in the second block";
    EXPECT_EQ(marks.Marks[1].Offset, 4u) << "the last one at the end of its block";

    Log.Events.clear();
    // The same boundary with no byte to follow: the mark cannot wait for a next block and goes
    // with the full one.
    Fake->Feed(Join({ plain, Break }));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Count(TEventKind::LineErrors) == 1; }));
    EXPECT_EQ(ReceiveKinds(), (std::vector { TEventKind::LineErrors, TEventKind::Data }));
    EXPECT_EQ(Log.Events[0].Marks[0].Offset, 2048u) << "nothing follows: the block's length";
}

TEST_F(CommLineErrors, ZeroBytesDroppedOnRequestLeaveMarksOnTheirBytes)
{
    Comm.SetIgnoreNullChar(true);
    Start();
    // The three plain zeros are dropped, but those inside the FF sequences belong to the code and
    // must survive until it is decoded. Offsets count what is left: a is 0 and b is 1, so the
    // break after a and the framing error on b both fall on 1.
    Fake->Feed(Join({ { 0, 'a', 0 }, Break, { 0 }, Bad('b') }));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 2; }));
    EXPECT_EQ(Log.Received(), Bytes("ab"));
    EXPECT_EQ(Log.StreamMarks(), (std::vector<TStreamMark> { { 1, K::Break }, { 1, K::Framing } }));
}

TEST_F(CommLineErrors, WithoutMarkingTheSameBytesAreData)
{
    Start(false);
    // Eight bytes, all delivered as they are, since FF has no special meaning when the device does
    // not mark.
    const TBytes raw = Join({ Bad('e'), RealFF, Break });
    Fake->Feed(raw);
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == raw.size(); }));
    EXPECT_EQ(Log.Received(), raw);
    EXPECT_EQ(Log.Count(TEventKind::LineErrors), 0u);
}

// One error word as the device would count it, with the marks expected from it in their order of
// delivery.
struct TWordCase {
    const char* Name;
    bool Marking;
    uint32_t Errors;
    std::vector<K> Kinds;
};

// Errors the device counts become marks where the stream was when they were seen; a device
// that marks in-band has marked all but the overruns already.
TEST(CommLineErrorWord, CountedErrorsBecomeMarksAtThePlaceTheyWereSeen)
{
    // With marking on, only the overrun bits make marks. With it off all kinds do, always in the
    // order break, framing, parity, overrun, and the two overrun bits together still give a single
    // mark.
    const TWordCase cases[] = {
        { "overrun", true, CE_OVERRUN, { K::Overrun } },
        { "buffer overrun", true, CE_RXOVER, { K::Overrun } },
        { "in-band kinds skipped", true, CE_FRAME | CE_RXPARITY | CE_BREAK | CE_OVERRUN,
            { K::Overrun } },
        { "in-band kinds only", true, CE_FRAME | CE_BREAK, {} },
        { "counted only", false, CE_FRAME | CE_RXPARITY | CE_BREAK | CE_OVERRUN | CE_RXOVER,
            { K::Break, K::Framing, K::Parity, K::Overrun } },
    };
    for (const TWordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto fake = std::make_shared<TFakeControl>();
        fake->SetLineEventPeriodMs(5);
        fake->SetMarking(c.Marking);
        TComm comm(FakeEnvironment(fake));
        comm.SetReadIntervalTimeout(MAXDWORD);
        TEventLog log(comm);
        comm.StartComm();
        fake->Feed(Bytes("before"));
        // These six bytes have to be delivered before the error is raised, as they fix the place
        // of the mark.
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Received().size() == 6; }));
        // The word is set before the event that makes the port look at it.
        fake->SetCommErrors(c.Errors);
        fake->ScriptLineEvent(0, EV_ERR);
        // Only when the error has been seen may more data come; otherwise the mark could land
        // behind some of it.
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Count(TEventKind::Error) == 1; }));
        fake->Feed(Bytes("after"));
        ASSERT_TRUE(DispatchUntil(comm, [&] { return log.Received().size() == 11; }));
        std::vector<TStreamMark> expected;
        // 6 is the length of "before": each mark stands between the two texts.
        for (K kind : c.Kinds)
            expected.push_back({ 6, kind });
        EXPECT_EQ(log.StreamMarks(), expected);
        EXPECT_EQ(log.Received(), Bytes("beforeafter"));
    }
}

TEST_F(CommLineErrors, ReceivedAtIsWhenTheReaderReadTheBlockNotWhenItIsDelivered)
{
    Comm.SetReadIntervalTimeout(MAXDWORD);
    Start();
    const auto before = std::chrono::system_clock::now();
    Fake->Feed(Join({ Bytes("one"), Break }));
    // Polling the queue's descriptor shows that the reader has posted the block without
    // dispatching anything, so reading and delivery can be told apart.
    pollfd queue { Comm.Handle().EventFd(), POLLIN, 0 };
    ASSERT_EQ(poll(&queue, 1, 10000), 1) << "the reader posted the block";
    const auto posted = std::chrono::system_clock::now();
    // Delivery comes strictly later than the posting was seen.
    while (std::chrono::system_clock::now() <= posted) { }
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 3; }));
    ASSERT_EQ(ReceiveKinds(), (std::vector { TEventKind::LineErrors, TEventKind::Data }));
    for (const TCommEvent& e : Log.Events) {
        // A time taken at delivery would be later than posted, because the loop above lets the
        // clock pass it first.
        EXPECT_GE(e.ReceivedAt, before);
        EXPECT_LE(e.ReceivedAt, posted);
    }
    EXPECT_EQ(Log.Events[0].ReceivedAt, Log.Events[1].ReceivedAt) << "one block, one time";

    Fake->Feed(Bytes("two"));
    ASSERT_TRUE(DispatchUntil(Comm, [&] { return Log.Received().size() == 6; }));
    // This block was fed after that moment, so its time must be its own and not carried over from
    // the first.
    EXPECT_GT(Log.Events.back().ReceivedAt, posted);
}

} // namespace
