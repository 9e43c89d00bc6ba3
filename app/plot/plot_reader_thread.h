#pragma once

// The plot's line reading on a thread of its own, so received lines cost the window's thread
// only a copy. The window's thread hands blocks over (Push) and takes the batches read from
// them back (Take) into its TPlotFeed; both hand-overs are bounded. A block that would cross the
// input's bound is refused, never queued: the caller counts and says it. Standard C++ only.
//
// Shared between the two threads, under FLock only: FBlocks, FPendingBytes, FReady,
// FReadyPoints, FSpareBlocks, FSpareBatches, FWakePending, FStart, FStop. The reader (FReader,
// FGeneration) is the reader thread's alone. One lock, nothing else taken under it; `wake` is
// called without it.

#include "app/plot/plot_line_reader.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TPlotReaderThread {
public:
    // Received bytes, and blocks, waiting to be read, at most; a block past either is refused.
    static constexpr size_t MaxPendingBytes = 8u << 20;
    static constexpr size_t MaxPendingBlocks = 4096;
    // Points, and batches, read and not yet taken, at most (about a second of a fast line): past
    // either the reader waits, and the blocks wait in the input's bounds.
    static constexpr size_t MaxReadyPoints = 1u << 20;
    static constexpr size_t MaxReadyBatches = 256;

    // `wake` is called on the reader's thread when batches are ready after a Take emptied them
    // (once until the next Take): it should have the owner's thread call Take soon.
    explicit TPlotReaderThread(std::function<void()> wake);
    // Stops the reader at its next block (what waits is dropped) and joins it.
    ~TPlotReaderThread();
    TPlotReaderThread(const TPlotReaderThread&) = delete;
    TPlotReaderThread& operator=(const TPlotReaderThread&) = delete;

    // Copies `bytes`, read at `timeUs` while the feed was at `generation`; false (nothing kept)
    // when they would cross MaxPendingBytes or MaxPendingBlocks. After a refusal the next block
    // starts afresh: the line the lost bytes cut is dropped whole.
    bool Push(std::string_view bytes, int64_t timeUs, uint64_t generation);
    // A new stream begins with the next block: a partial line held from the last one is dropped.
    void StartStream();
    // Calls apply(TPlotBatch&) for each batch read since the last Take, in order, on the
    // caller's thread and without the lock held.
    template <typename F> void Take(F&& apply);

    size_t PendingBytes() const;

private:
    enum class TStart : uint8_t { Continue, Stream, AfterLoss };
    struct TBlock {
        std::string Bytes;
        int64_t TimeUs = 0;
        uint64_t Generation = 0;
        TStart Start = TStart::Continue;
    };

    void Run();
    std::vector<TPlotBatch> TakeReady();
    void GiveBack(std::vector<TPlotBatch>&& batches);

    const std::function<void()> FWake;
    mutable std::mutex FLock;
    std::condition_variable FWork;
    std::deque<TBlock> FBlocks;
    size_t FPendingBytes = 0;
    std::vector<TPlotBatch> FReady;
    size_t FReadyPoints = 0;
    std::vector<std::string> FSpareBlocks; // buffers of read blocks, for the next Push
    std::vector<TPlotBatch> FSpareBatches; // taken batches, emptied, for the next block
    bool FWakePending = false;
    TStart FStart = TStart::Continue; // for the next pushed block
    bool FStop = false;

    TPlotLineReader FReader;
    uint64_t FGeneration = 0;
    std::thread FThread; // last: it starts once everything above is made
};

template <typename F> void TPlotReaderThread::Take(F&& apply)
{
    std::vector<TPlotBatch> batches = TakeReady();
    for (TPlotBatch& batch : batches)
        apply(batch);
    GiveBack(std::move(batches));
}
