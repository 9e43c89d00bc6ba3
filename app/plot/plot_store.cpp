/*
 * Holds each series as a queue of fixed-size chunks and finds points in them by X. Appended points
 * fill a series' open chunk and its summaries of lowest and highest values; past the point limit,
 * DropOldest trims the chunk made first and passes emptied ones through the spares back to
 * NewChunk. Lookups go through Locate, which relies on X never falling within a series. Series
 * numbers are not checked, so callers must not pass the -1 of a refused series.
 */
#include "app/plot/plot_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

TPlotStore::TPlotStore() = default;
TPlotStore::~TPlotStore() = default;
TPlotStore::TPlotStore(TPlotStore&&) noexcept = default;
TPlotStore& TPlotStore::operator=(TPlotStore&&) noexcept = default;

int TPlotStore::SeriesFor(std::string_view name)
{
    for (size_t i = 0; i < FSeries.size(); ++i) {
        if (FSeries[i]->Name == name)
            return int(i);
    }
    if (FSeries.size() >= size_t(MaxSeries)) {
        ++FDroppedValues;
        return -1;
    }
    // The number is the place in FSeries, and only Clear removes series, so it holds until then
    // even if all the series' points are dropped.
    FSeries.push_back(std::make_unique<TSeries>());
    FSeries.back()->Name = name;
    return int(FSeries.size() - 1);
}

TPlotStore::TChunk& TPlotStore::NewChunk(TSeries& s, int64_t time)
{
    // The levels take 1024, 128, 16 and 2 entries and so begin at 0, 1024, 1152 and 1168; the end,
    // 1170, must equal the array's size.
    static_assert(TChunk::SummarySize == TChunk::LevelOffset(TChunk::Levels + 1));
    TChunk& chunk = s.Chunks.emplace_back();
    // A spare's arrays still hold old values, and new ones are uninitialised: nothing at or past
    // Count may be read.
    if (!FSpares.empty()) {
        chunk = std::move(FSpares.back());
        FSpares.pop_back();
        chunk.Start = 0;
        chunk.Count = 0;
    } else {
        chunk.Dt = std::make_unique_for_overwrite<uint32_t[]>(TChunk::Capacity);
        chunk.Y = std::make_unique_for_overwrite<double[]>(TChunk::Capacity);
        chunk.Summary = std::make_unique_for_overwrite<TMinMax[]>(TChunk::SummarySize);
    }
    chunk.BaseTime = time;
    chunk.LastTime = time;
    // NextIndex also counts dropped points, so a point's index is BaseIndex plus its place and
    // does not shift when older points go.
    chunk.BaseIndex = s.NextIndex;
    chunk.Seq = FChunkSeq++;
    s.Open = &chunk;
    return chunk;
}

// As many as the limit's points fill: enough for a store that refills to its limit after Clear,
// or that drops its oldest chunk for each new one.
size_t TPlotStore::MaxSpares() const
{
    // Rounded up: a limit of 100,000 points needs 12.2 chunks, so 13 may be kept.
    return size_t((FPointLimit + TChunk::Capacity - 1) / TChunk::Capacity);
}

void TPlotStore::Recycle(TChunk&& chunk)
{
    // When the spares are full the chunk is not moved from, and its arrays are freed when the
    // caller removes it.
    if (FSpares.size() < MaxSpares())
        FSpares.push_back(std::move(chunk));
}

// A block's summary is begun by its first point; a level above hears of a block once it is
// whole, which is the only way a query uses it.
void TPlotStore::AddToChunk(TChunk& chunk, int64_t time, double y)
{
    constexpr uint32_t Mask = (1u << TChunk::BlockShift) - 1;
    const uint32_t at = chunk.Count++;
    // Append makes this fit: it raises an earlier time to the last one and opens a new chunk once
    // the offset would pass 32 bits, about 71 minutes.
    chunk.Dt[at] = uint32_t(time - chunk.BaseTime);
    chunk.Y[at] = y;
    chunk.LastTime = time;
    TMinMax& block = chunk.Summary[at >> TChunk::BlockShift];
    if ((at & Mask) == 0) {
        block = { y, y };
    } else {
        block.Lo = std::min(block.Lo, y);
        block.Hi = std::max(block.Hi, y);
    }
    if ((at & Mask) == Mask)
        SummariseUp(chunk, at);
}

// The block of 8 that ends at `at` is whole: it goes into the levels above, as far as it
// completes their blocks too.
void TPlotStore::SummariseUp(TChunk& chunk, uint32_t at)
{
    TMinMax value = chunk.Summary[at >> TChunk::BlockShift];
    for (int k = 2; k <= TChunk::Levels; ++k) {
        const uint32_t shift = TChunk::BlockShift * uint32_t(k);
        TMinMax& block = chunk.Summary[TChunk::LevelOffset(k) + (at >> shift)];
        // This is the finished lower block's place among the eight of its parent. At point 63,
        // level 2 gets its eighth block (63 >> 3 = 7) and is whole; level 3 then gets its first
        // (63 >> 6 = 0), which overwrites any stale entry, and the climb stops because 64 is not a
        // multiple of 512.
        if ((at >> (shift - TChunk::BlockShift) & ((1u << TChunk::BlockShift) - 1)) == 0) {
            block = value;
        } else {
            block.Lo = std::min(block.Lo, value.Lo);
            block.Hi = std::max(block.Hi, value.Hi);
        }
        // Not the block's last point yet: the levels above wait for it.
        if ((at + 1) & ((1u << shift) - 1))
            return;
        value = block;
    }
}

void TPlotStore::Clear()
{
    // The chunks must be recycled before FSeries is cleared, which would free their arrays.
    for (const auto& s : FSeries) {
        for (TChunk& chunk : s->Chunks)
            Recycle(std::move(chunk));
    }
    FSeries.clear();
    FPoints = 0;
    FDroppedPoints = 0;
    FDroppedValues = 0;
}

void TPlotStore::SetPointLimit(int64_t limit)
{
    FPointLimit = std::clamp(limit, MinPointLimit, MaxPointLimit);
    if (FPoints > FPointLimit)
        DropOldest(FPoints - FPointLimit);
    // Spares gathered under a higher limit may now be too many; Recycle only refuses new ones.
    if (FSpares.size() > MaxSpares()) {
        FSpares.resize(MaxSpares());
        FSpares.shrink_to_fit();
    }
}

// Takes from the front of the series whose first chunk was made first.
void TPlotStore::DropOldest(int64_t count)
{
    while (count > 0) {
        TSeries* oldest = nullptr;
        // Chunks within a series are in Seq order, so comparing the fronts is enough. Age goes by
        // chunk, not by point: a slow series' old chunk is trimmed first even if it holds recent
        // points.
        for (const auto& s : FSeries) {
            if (!s->Chunks.empty()
                && (!oldest || s->Chunks.front().Seq < oldest->Chunks.front().Seq))
                oldest = s.get();
        }
        if (!oldest)
            return;
        TChunk& front = oldest->Chunks.front();
        // To drop 500 from a chunk with Start 8000 and Count 8192, this takes 192, and the next
        // round takes 308 from whichever chunk is then oldest.
        const uint32_t n = uint32_t(std::min<int64_t>(count, front.Count - front.Start));
        front.Start += n;
        oldest->Count -= n;
        FPoints -= n;
        FDroppedPoints += n;
        count -= n;
        // An emptied chunk has to go at once, since Range, Previous and Locate count on a kept
        // point in each. If it was the open one, Open must not be left pointing at it.
        if (front.Start == front.Count) {
            Recycle(std::move(front));
            oldest->Chunks.pop_front();
            if (oldest->Chunks.empty())
                oldest->Open = nullptr;
        }
    }
}

size_t TPlotStore::BytesUsed() const
{
    // Counts full arrays however few points a chunk holds: 98,304 bytes of points and 18,720 of
    // summaries.
    constexpr size_t PerChunk = sizeof(TChunk)
        + TChunk::Capacity * (sizeof(uint32_t) + sizeof(double))
        + TChunk::SummarySize * sizeof(TMinMax);
    size_t bytes = sizeof(*this) + FSpares.size() * PerChunk;
    for (const auto& s : FSeries)
        bytes += sizeof(TSeries) + s->Name.capacity() + s->Chunks.size() * PerChunk;
    return bytes;
}

const std::string& TPlotStore::Name(int series) const
{
    return FSeries[size_t(series)]->Name;
}

int64_t TPlotStore::Size(int series) const
{
    return FSeries[size_t(series)]->Count;
}

bool TPlotStore::Range(int series, TPlotXMode mode, int64_t& first, int64_t& last) const
{
    const TSeries& s = *FSeries[size_t(series)];
    if (s.Chunks.empty())
        return false;
    const TPlotPoint a = At(s, { 0, s.Chunks.front().Start });
    const TPlotPoint b = At(s, { s.Chunks.size() - 1, s.Chunks.back().Count - 1 });
    // X never falls within a series, so its first and last kept points bound it; both ends are
    // inclusive.
    first = mode == TPlotXMode::Time ? a.Time : a.Index;
    last = mode == TPlotXMode::Time ? b.Time : b.Index;
    return true;
}

TPlotPoint TPlotStore::At(const TSeries& s, TPos pos)
{
    const TChunk& c = s.Chunks[pos.Chunk];
    return { c.BaseTime + c.Dt[pos.At], c.BaseIndex + pos.At, c.Y[pos.At] };
}

TPlotStore::TPos TPlotStore::Next(const TSeries& s, TPos pos)
{
    if (++pos.At < s.Chunks[pos.Chunk].Count)
        return pos;
    if (++pos.Chunk == s.Chunks.size())
        return End(s);
    return { pos.Chunk, s.Chunks[pos.Chunk].Start };
}

TPlotStore::TPos TPlotStore::Previous(const TSeries& s, TPos pos)
{
    // The end place is accepted and gives the last point. The first kept point of the series is
    // not: there is no chunk before it, so callers test for it.
    if (pos.Chunk < s.Chunks.size() && pos.At > s.Chunks[pos.Chunk].Start)
        return { pos.Chunk, pos.At - 1 };
    return { pos.Chunk - 1, s.Chunks[pos.Chunk - 1].Count - 1 };
}

// The first point with X >= x.
TPlotStore::TPos TPlotStore::Locate(const TSeries& s, TPlotXMode mode, double x)
{
    const bool byTime = mode == TPlotXMode::Time;
    const auto lastX = [byTime](const TChunk& c) {
        return double(byTime ? c.LastTime : c.BaseIndex + c.Count - 1);
    };
    // Finds the first chunk whose last X reaches x, so among points of equal time the earliest is
    // found, even across chunks.
    const auto chunk = std::partition_point(
        s.Chunks.begin(), s.Chunks.end(), [&](const TChunk& c) { return lastX(c) < x; });
    if (chunk == s.Chunks.end())
        return End(s);
    const size_t index = size_t(chunk - s.Chunks.begin());
    const TChunk& c = *chunk;
    if (!byTime) {
        // Indices are consecutive, so no search is needed: with BaseIndex 8192, x = 8200.5 gives
        // ceil(8.5) = 9, point 8201. The clamp skips dropped points.
        const double from = std::ceil(x - double(c.BaseIndex));
        return { index, uint32_t(std::clamp(from, double(c.Start), double(c.Count - 1))) };
    }
    const double dt = std::ceil(x - double(c.BaseTime));
    if (dt <= 0)
        return { index, c.Start };
    const uint32_t* found = std::lower_bound(c.Dt.get() + c.Start, c.Dt.get() + c.Count, dt,
        [](uint32_t v, double t) { return double(v) < t; });
    return { index, uint32_t(found - c.Dt.get()) };
}

bool TPlotStore::Nearest(int series, TPlotXMode mode, double x, TPlotPoint& point) const
{
    const TSeries& s = *FSeries[size_t(series)];
    if (s.Chunks.empty())
        return false;
    const TPos after = Locate(s, mode, x);
    const auto xOf = [mode](const TPlotPoint& p) {
        return double(mode == TPlotXMode::Time ? p.Time : p.Index);
    };
    if (after == End(s)) {
        point = At(s, Previous(s, after));
        return true;
    }
    point = At(s, after);
    if (!(after == TPos { 0, s.Chunks.front().Start })) {
        const TPlotPoint before = At(s, Previous(s, after));
        // A tie goes to the later point: x = 4.5 between indices 4 and 5 gives 5.
        if (x - xOf(before) < xOf(point) - x)
            point = before;
    }
    return true;
}

bool TPlotStore::Before(int series, TPlotXMode mode, double x, TPlotPoint& point) const
{
    const TSeries& s = *FSeries[size_t(series)];
    if (s.Chunks.empty())
        return false;
    const TPos after = Locate(s, mode, x);
    // The first kept point is already at or past x, so nothing lies below it.
    if (after == TPos { 0, s.Chunks.front().Start })
        return false;
    point = At(s, Previous(s, after));
    return true;
}
