// The plot's reader thread: its hand-over refuses what crosses the bound and loses nothing below
// it, a Clear drops what was received before it even while it is being read, a new stream and a
// loss drop only the line they cut, and the thread goes cleanly while it has work. The thread is
// held, where a test needs it still, inside the wake call it makes after reading a block.

#include "app/plot/plot_feed.h"
#include "app/plot/plot_reader_thread.h"
#include "app/plot/plot_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr auto Patience = std::chrono::seconds(30);

// The reader's wake call: counted, and held while `Held` until Release.
class TGate {
public:
    void Wake()
    {
        std::unique_lock lock(FLock);
        ++FWakes;
        FInside = FHeld;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return !FHeld; });
        FInside = false;
    }
    void Hold()
    {
        const std::lock_guard lock(FLock);
        FHeld = true;
    }
    void Release()
    {
        const std::lock_guard lock(FLock);
        FHeld = false;
        FChanged.notify_all();
    }
    // True once the reader is held inside Wake.
    bool WaitInside()
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, Patience, [this] { return FInside; });
    }
    // Waits for a wake after the `seen`-th; false when none comes in time.
    bool WaitWakesPast(int seen)
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(
            lock, std::chrono::milliseconds(200), [this, seen] { return FWakes > seen; });
    }
    int Wakes()
    {
        const std::lock_guard lock(FLock);
        return FWakes;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FWakes = 0;
    bool FHeld = false;
    bool FInside = false;
};

class PlotReaderThread : public ::testing::Test {
protected:
    // A test that failed while holding the reader lets it go, so that it can be joined.
    ~PlotReaderThread() override { FGate.Release(); }

    // Takes what was read into the feed until `done`, waking at each wake call.
    bool TakeUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + Patience;
        for (;;) {
            const int seen = FGate.Wakes();
            FReader.Take([this](TPlotBatch& batch) { FFeed.Apply(batch); });
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            FGate.WaitWakesPast(seen);
        }
    }
    std::vector<double> Values(int series)
    {
        std::vector<double> values;
        FStore.ForEach(series, TPlotXMode::Index, -1e18, 1e18,
            [&](const TPlotPoint& point) { values.push_back(point.Y); });
        return values;
    }

    TGate FGate;
    TPlotStore FStore;
    TPlotFeed FFeed { FStore };
    TPlotReaderThread FReader { [this] { FGate.Wake(); } };
};

// Lines "NNNNNNN,-NNNNNN\n" of 16 bytes, numbered from `first`: 4096 of them make 64 KiB.
std::string NumberedLines(int first, int count)
{
    std::string text;
    char line[32];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, "%07d,-%06d\n", i, i % 1'000'000);
        text += line;
    }
    return text;
}

TEST_F(PlotReaderThread, BoundCrossedIsRefusedAndCountedNothingBelowItIsLost)
{
    FGate.Hold();
    ASSERT_TRUE(FReader.Push(NumberedLines(0, 1), 1, FFeed.Generation()));
    ASSERT_TRUE(FGate.WaitInside());
    // The reader is held: blocks wait in the hand-over up to its bound exactly.
    constexpr int LinesPerBlock = 4096;
    constexpr int Blocks = int(TPlotReaderThread::MaxPendingBytes / (LinesPerBlock * 16));
    for (int b = 0; b < Blocks; ++b) {
        ASSERT_TRUE(FReader.Push(
            NumberedLines(1 + b * LinesPerBlock, LinesPerBlock), 2 + b, FFeed.Generation()))
            << "block " << b << " of " << Blocks;
    }
    EXPECT_EQ(FReader.PendingBytes(), TPlotReaderThread::MaxPendingBytes);
    // One byte more is refused whole; it ends inside a line, whose rest comes next.
    const std::string cut = "5,5\n77";
    ASSERT_FALSE(FReader.Push(cut, 9000, FFeed.Generation()));
    FFeed.CountLost(cut.size());
    FGate.Release();
    ASSERT_TRUE(TakeUntil([&] { return FReader.PendingBytes() == 0; }));
    ASSERT_TRUE(FReader.Push("7,7\n8,8\n", 9001, FFeed.Generation()));

    const uint64_t lines = 1 + uint64_t(Blocks) * LinesPerBlock + 1;
    ASSERT_TRUE(TakeUntil([&] { return FFeed.Lines() >= lines; })) << FFeed.Lines();
    EXPECT_EQ(FFeed.Lines(), lines) << "the rest of the cut line is no line";
    EXPECT_EQ(FFeed.LongLines(), 0u);
    EXPECT_EQ(FFeed.LostBytes(), cut.size());
    EXPECT_EQ(FFeed.LostBlocks(), 1u);
    const std::vector<double> first = Values(0);
    ASSERT_EQ(first.size(), lines);
    for (size_t i = 0; i + 1 < first.size(); ++i)
        ASSERT_EQ(first[i], double(i)) << "line " << i;
    EXPECT_EQ(first.back(), 8);
    EXPECT_EQ(FStore.PointCount(), int64_t(lines) * 2);
}

// Many small blocks are bounded by their count as well.
TEST_F(PlotReaderThread, BlocksPastTheirCountAreRefused)
{
    FGate.Hold();
    ASSERT_TRUE(FReader.Push("1\n", 1, FFeed.Generation()));
    ASSERT_TRUE(FGate.WaitInside());
    for (size_t b = 0; b < TPlotReaderThread::MaxPendingBlocks; ++b)
        ASSERT_TRUE(FReader.Push("2\n", 2, FFeed.Generation())) << "block " << b;
    EXPECT_FALSE(FReader.Push("3\n", 3, FFeed.Generation()));
    FGate.Release();
    const uint64_t lines = 1 + TPlotReaderThread::MaxPendingBlocks;
    ASSERT_TRUE(TakeUntil([&] { return FFeed.Lines() >= lines; }));
    EXPECT_EQ(FStore.PointCount(), int64_t(lines));
    ASSERT_TRUE(FReader.Push("4\n", 4, FFeed.Generation()));
    ASSERT_TRUE(TakeUntil([&] { return FFeed.Lines() > lines; }));
    EXPECT_EQ(Values(0).back(), 4);
    EXPECT_EQ(FFeed.Lines(), lines + 1);
}

// What the next block starts with after a new stream or a refused block.
TEST_F(PlotReaderThread, NewStreamOrLossDropsOnlyTheLineCut)
{
    // Between "1\n6" and "5\n4\n": blocks refused as past the bound, and a new stream or not.
    const struct {
        const char* Name;
        std::vector<std::string> Refused;
        bool NewStream;
        std::vector<double> Expected;
    } cases[] = {
        { "new stream", {}, true, { 1, 5, 4 } },
        { "loss inside a line", { "2\n3" }, false, { 1, 4 } },
        { "loss at a line end", { "2\n3\n" }, false, { 1, 5, 4 } },
        { "loss at a CR", { "2\n3\r" }, false, { 1, 5, 4 } },
        { "losses, the last at a line end", { "2\n3", "7\n" }, false, { 1, 5, 4 } },
        { "losses, the last inside a line", { "2\n", "3" }, false, { 1, 4 } },
        { "loss, then a new stream", { "2\n3" }, true, { 1, 5, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FFeed.Clear();
        FGate.Hold();
        ASSERT_TRUE(FReader.Push("1\n", 1, FFeed.Generation()));
        ASSERT_TRUE(FGate.WaitInside());
        // The hand-over full up to its bound, its last byte the start of a line.
        if (!c.Refused.empty()) {
            ASSERT_TRUE(FReader.Push(
                std::string(TPlotReaderThread::MaxPendingBytes - 1, '\n'), 2, FFeed.Generation()));
        }
        ASSERT_TRUE(FReader.Push("6", 3, FFeed.Generation()));
        for (const std::string& refused : c.Refused)
            ASSERT_FALSE(FReader.Push(refused, 4, FFeed.Generation()));
        if (c.NewStream)
            FReader.StartStream();
        FGate.Release();
        ASSERT_TRUE(TakeUntil([&] { return FReader.PendingBytes() == 0; }));
        ASSERT_TRUE(FReader.Push("5\n4\n", 5, FFeed.Generation()));
        ASSERT_TRUE(TakeUntil([&] { return FStore.SeriesCount() > 0 && Values(0).back() == 4; }));
        EXPECT_EQ(Values(0), c.Expected);
    }
}

TEST_F(PlotReaderThread, ClearDropsWhatWasReceivedBeforeIt)
{
    FGate.Hold();
    ASSERT_TRUE(FReader.Push("a,b\n1,2\n", 1, FFeed.Generation()));
    ASSERT_TRUE(FGate.WaitInside());
    // Read but not taken, and not read yet: both were received before the Clear.
    ASSERT_TRUE(FReader.Push("3,4\nno numbers\n5,", 2, FFeed.Generation()));
    FFeed.Clear();
    ASSERT_TRUE(FReader.Push("6\n7,8\n", 3, FFeed.Generation()));
    FGate.Release();
    ASSERT_TRUE(TakeUntil([&] { return FFeed.Lines() >= 2; }));
    EXPECT_EQ(FFeed.Lines(), 2u) << "the line begun before the Clear is not part of it";
    EXPECT_EQ(FFeed.LinesWithoutNumbers(), 0u);
    // The header went with the Clear: the places name the series again.
    ASSERT_EQ(FStore.SeriesCount(), 2);
    EXPECT_EQ(FStore.Name(0), "1");
    EXPECT_EQ(FStore.Name(1), "2");
    EXPECT_EQ(Values(0), (std::vector<double> { 6, 7 }));
    EXPECT_EQ(Values(1), (std::vector<double> { 8 }));
}

TEST(PlotReaderThreadEnd, GoesWhileItHasWork)
{
    std::atomic<bool> gone = false;
    std::atomic<int> wakesAfter = 0;
    TGate gate;
    {
        TPlotReaderThread reader([&] {
            if (gone)
                ++wakesAfter;
            gate.Wake();
        });
        gate.Hold();
        ASSERT_TRUE(reader.Push(NumberedLines(0, 10), 1, 0));
        ASSERT_TRUE(gate.WaitInside());
        for (int b = 0; b < 64; ++b)
            ASSERT_TRUE(reader.Push(NumberedLines(0, 4096), 2, 0));
        // Released into a queue of work, and told to stop at once.
        gate.Release();
    }
    gone = true;
    EXPECT_EQ(wakesAfter, 0);
    EXPECT_GE(gate.Wakes(), 1);
}

} // namespace
