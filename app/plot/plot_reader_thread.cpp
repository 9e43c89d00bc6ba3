#include "app/plot/plot_reader_thread.h"

namespace {

// Spare buffers kept for reuse, at most: enough for a steady flow, few enough to hold little.
constexpr size_t MaxSpares = 16;

} // namespace

TPlotReaderThread::TPlotReaderThread(std::function<void()> wake)
    : FWake(std::move(wake))
    , FThread([this] { Run(); })
{
}

TPlotReaderThread::~TPlotReaderThread()
{
    {
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWork.notify_all();
    FThread.join();
}

bool TPlotReaderThread::Push(std::string_view bytes, int64_t timeUs, uint64_t generation)
{
    if (bytes.empty())
        return true;
    {
        const std::lock_guard lock(FLock);
        if (FPendingBytes + bytes.size() > MaxPendingBytes || FBlocks.size() >= MaxPendingBlocks) {
            // The next block's first line is the rest of one these bytes began, unless they
            // ended at a line end.
            const char last = bytes.back();
            FStart = last == '\n' || last == '\r' ? TStart::Stream : TStart::AfterLoss;
            return false;
        }
        TBlock& block = FBlocks.emplace_back();
        if (!FSpareBlocks.empty()) {
            block.Bytes = std::move(FSpareBlocks.back());
            FSpareBlocks.pop_back();
        }
        block.Bytes.assign(bytes);
        block.TimeUs = timeUs;
        block.Generation = generation;
        block.Start = FStart;
        FStart = TStart::Continue;
        FPendingBytes += bytes.size();
    }
    FWork.notify_one();
    return true;
}

void TPlotReaderThread::StartStream()
{
    // Whatever was lost before, the new stream's first byte begins a line.
    const std::lock_guard lock(FLock);
    FStart = TStart::Stream;
}

size_t TPlotReaderThread::PendingBytes() const
{
    const std::lock_guard lock(FLock);
    return FPendingBytes;
}

std::vector<TPlotBatch> TPlotReaderThread::TakeReady()
{
    std::vector<TPlotBatch> batches;
    {
        const std::lock_guard lock(FLock);
        batches.swap(FReady);
        FReadyPoints = 0;
        FWakePending = false;
    }
    // The reader may have waited for room.
    FWork.notify_one();
    return batches;
}

void TPlotReaderThread::GiveBack(std::vector<TPlotBatch>&& batches)
{
    const std::lock_guard lock(FLock);
    for (TPlotBatch& batch : batches) {
        if (FSpareBatches.size() >= MaxSpares)
            break;
        batch.Clear();
        FSpareBatches.push_back(std::move(batch));
    }
}

void TPlotReaderThread::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWork.wait(lock, [this] {
            return FStop
                || (!FBlocks.empty() && FReadyPoints < MaxReadyPoints
                    && FReady.size() < MaxReadyBatches);
        });
        if (FStop)
            return;
        TBlock block = std::move(FBlocks.front());
        FBlocks.pop_front();
        FPendingBytes -= block.Bytes.size();
        TPlotBatch batch;
        if (!FSpareBatches.empty()) {
            batch = std::move(FSpareBatches.back());
            FSpareBatches.pop_back();
        }
        lock.unlock();

        // A block of a later generation was received after a Clear: it starts from nothing.
        if (block.Generation != FGeneration) {
            FReader.Reset();
            FGeneration = block.Generation;
        }
        if (block.Start == TStart::Stream)
            FReader.StartStream();
        else if (block.Start == TStart::AfterLoss)
            FReader.Resync();
        batch.Generation = block.Generation;
        FReader.Read(block.Bytes, block.TimeUs, batch);

        lock.lock();
        FReadyPoints += batch.Points.size();
        FReady.push_back(std::move(batch));
        if (FSpareBlocks.size() < MaxSpares)
            FSpareBlocks.push_back(std::move(block.Bytes));
        const bool wake = !FWakePending;
        FWakePending = true;
        if (wake) {
            lock.unlock();
            FWake();
            lock.lock();
        }
    }
}
