/*
 * Keeps each series as a row of chunks holding times, values and a pyramid of minima and maxima,
 * so that a view of many points can be drawn from few reads. Append adds at the back and
 * DropOldest takes from the front once all series together pass the point limit. Queries turn an X
 * into a position with Locate and then read points or summaries from there. They rely on times
 * that never go down within a series and on each chunk having at least one point left, which
 * Append and DropOldest see to.
 */
#include "app/plot/plot_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

TPlotStore::TPlotStore() = default;
TPlotStore::~TPlotStore() = default;
TPlotStore::TPlotStore(TPlotStore&&) noexcept = default;
TPlotStore& TPlotStore::operator=(TPlotStore&&) noexcept = default;

// Returns the index of the series with this name, adding it when new. At MaxSeries a new name
// gives -1 and counts one dropped value per call; -1 must not be passed on to Append, which uses
// the index unchecked.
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
    FSeries.push_back(std::make_unique<TSeries>());
    FSeries.back()->Name = name;
    return int(FSeries.size() - 1);
}

// Returns a chunk with room for a point at `time`, beginning one when the last is full or `time`
// is too far from its base. Offsets are 32 bits wide, which for microseconds is about 71 minutes,
// so a series with long pauses has chunks that are partly filled. Append has already raised `time`
// to the last one stored, so the difference is not negative.
TPlotStore::TChunk& TPlotStore::ChunkFor(TSeries& s, int64_t time)
{
    if (!s.Chunks.empty()) {
        TChunk& last = s.Chunks.back();
        if (last.Count < TChunk::Capacity
            && uint64_t(time - last.BaseTime) <= std::numeric_limits<uint32_t>::max())
            return last;
    }
    static_assert(TChunk::SummarySize == TChunk::LevelOffset(TChunk::Levels + 1));
    TChunk& chunk = s.Chunks.emplace_back();
    chunk.BaseTime = time;
    chunk.LastTime = time;
    chunk.BaseIndex = s.NextIndex;
    // Numbered across all series, which lets DropOldest compare the ages of chunks of different
    // series.
    chunk.Seq = FChunkSeq++;
    // The arrays start with undefined contents: entries from Count on, and summaries of blocks not
    // yet begun, must not be read.
    chunk.Dt = std::make_unique_for_overwrite<uint32_t[]>(TChunk::Capacity);
    chunk.Y = std::make_unique_for_overwrite<double[]>(TChunk::Capacity);
    chunk.Summary = std::make_unique_for_overwrite<TMinMax[]>(TChunk::SummarySize);
    return chunk;
}

// A block's summary is begun by its first point; a level above hears of a block once it is
// whole, which is the only way a query uses it.
void TPlotStore::AddToChunk(TChunk& chunk, int64_t time, double y)
{
    constexpr uint32_t Mask = (1u << TChunk::BlockShift) - 1;
    const uint32_t at = chunk.Count++;
    chunk.Dt[at] = uint32_t(time - chunk.BaseTime);
    chunk.Y[at] = y;
    chunk.LastTime = time;
    // Level 1 lies at the start of Summary, so the block number is the index. Point 13 is the
    // sixth of block 1 and is merged; point 8 began that block and overwrote what was there.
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
    // With at = 63, block 7 of level 1 is merged into entry 0 of level 2 as its eighth and last
    // part. That entry is now whole, so it goes on to level 3, where it is the first part and is
    // copied; 64 points do not fill a block of 512, and the loop ends.
    for (int k = 2; k <= TChunk::Levels; ++k) {
        const uint32_t shift = TChunk::BlockShift * uint32_t(k);
        TMinMax& block = chunk.Summary[TChunk::LevelOffset(k) + (at >> shift)];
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

void TPlotStore::Append(int series, int64_t time, double y)
{
    TSeries& s = *FSeries[size_t(series)];
    // A time before the last one is raised to it, so 480 after 500 is stored as 500. The binary
    // searches need this order.
    if (!s.Chunks.empty())
        time = std::max(time, s.Chunks.back().LastTime);
    AddToChunk(ChunkFor(s, time), time, y);
    ++s.Count;
    ++s.NextIndex;
    // Points are counted over all series, so the one dropped here may belong to another series
    // than the one appended to.
    if (++FPoints > FPointLimit)
        DropOldest(FPoints - FPointLimit);
}

// Series indices handed out before are void afterwards. The point limit stays, and so does
// FChunkSeq, where only the order of the numbers matters.
void TPlotStore::Clear()
{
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
}

// Takes from the front of the series whose first chunk was made first.
void TPlotStore::DropOldest(int64_t count)
{
    // Each round finds the oldest front chunk anew. To drop 10 when it has 4 points left, the 4 go
    // with the chunk and the next round takes 6 from whichever is oldest then. Dropping within a
    // chunk only moves Start: memory is freed when the whole chunk goes, and the other points keep
    // their positions.
    while (count > 0) {
        TSeries* oldest = nullptr;
        for (const auto& s : FSeries) {
            if (!s->Chunks.empty()
                && (!oldest || s->Chunks.front().Seq < oldest->Chunks.front().Seq))
                oldest = s.get();
        }
        if (!oldest)
            return;
        TChunk& front = oldest->Chunks.front();
        const uint32_t n = uint32_t(std::min<int64_t>(count, front.Count - front.Start));
        front.Start += n;
        oldest->Count -= n;
        FPoints -= n;
        FDroppedPoints += n;
        count -= n;
        if (front.Start == front.Count)
            oldest->Chunks.pop_front();
    }
}

// A chunk counts at its full size however few points it holds, since its arrays are allocated
// whole.
size_t TPlotStore::BytesUsed() const
{
    constexpr size_t PerChunk = sizeof(TChunk)
        + TChunk::Capacity * (sizeof(uint32_t) + sizeof(double))
        + TChunk::SummarySize * sizeof(TMinMax);
    size_t bytes = sizeof(*this);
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

// An empty series gives false and leaves `first` and `last` as they were. Otherwise both ends
// exist, because a chunk without points is removed.
bool TPlotStore::Range(int series, TPlotXMode mode, int64_t& first, int64_t& last) const
{
    const TSeries& s = *FSeries[size_t(series)];
    if (s.Chunks.empty())
        return false;
    const TPlotPoint a = At(s, { 0, s.Chunks.front().Start });
    const TPlotPoint b = At(s, { s.Chunks.size() - 1, s.Chunks.back().Count - 1 });
    first = mode == TPlotXMode::Time ? a.Time : a.Index;
    last = mode == TPlotXMode::Time ? b.Time : b.Index;
    return true;
}

TPlotPoint TPlotStore::At(const TSeries& s, TPos pos)
{
    const TChunk& c = s.Chunks[pos.Chunk];
    // The index counts from the series' first point ever appended, so dropping old points does not
    // renumber the rest.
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

// From the end position this is the series' last point. There is nothing before the first point,
// so callers must rule that position out.
TPlotStore::TPos TPlotStore::Previous(const TSeries& s, TPos pos)
{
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
    // The last X of the chunks never goes down, so the first chunk that ends at or after x holds
    // the point sought, even when x falls in a gap before it.
    const auto chunk = std::partition_point(
        s.Chunks.begin(), s.Chunks.end(), [&](const TChunk& c) { return lastX(c) < x; });
    if (chunk == s.Chunks.end())
        return End(s);
    const size_t index = size_t(chunk - s.Chunks.begin());
    const TChunk& c = *chunk;
    if (!byTime) {
        // Indices have no gaps within a chunk, so the position is computed: x = 103.2 with base
        // 100 gives ceil(3.2) = 4. The clamp moves an x before the chunk, or among its dropped
        // points, to the first one left.
        const double from = std::ceil(x - double(c.BaseIndex));
        return { index, uint32_t(std::clamp(from, double(c.Start), double(c.Count - 1))) };
    }
    const double dt = std::ceil(x - double(c.BaseTime));
    if (dt <= 0)
        return { index, c.Start };
    // The lower bound picks the first of several points with the same time.
    const uint32_t* found = std::lower_bound(c.Dt.get() + c.Start, c.Dt.get() + c.Count, dt,
        [](uint32_t v, double t) { return double(v) < t; });
    return { index, uint32_t(found - c.Dt.get()) };
}

// Finds the first point at or after both `from` and x, or returns Count when the chunk has none.
// `hint` is a guess at the distance and affects speed, not the result. After the two tests below,
// x lies within the chunk's offsets, so it fits 32 bits.
uint32_t TPlotStore::Seek(const TChunk& c, uint32_t from, double x, uint32_t hint)
{
    const double d = std::ceil(x - double(c.BaseTime));
    const uint32_t last = c.Count - 1;
    if (d <= double(c.Dt[from]))
        return from;
    if (d > double(c.Dt[last]))
        return c.Count;
    const uint32_t t = uint32_t(d);
    // Columns of one view hold about as many points each: look first where that many points
    // from here would end, then step outwards by doubling and search between the last two steps.
    // Dt[lo] < t <= Dt[hi] throughout.
    uint32_t lo = from, hi = last;
    uint32_t probe = std::min(last, from + std::max<uint32_t>(hint, 1));
    // One cache line of times at first.
    uint32_t step = 16;
    // From 100 with hint 50 the first look is at 150. If that is too early, 166, 198 and 262
    // follow, ending at `last` at the latest, whose time is known to reach t. If it is late
    // enough, the steps go back to 134, then 102, and stop at `from`, whose time is known to be
    // below t.
    if (c.Dt[probe] < t) {
        lo = probe;
        for (probe = std::min(last, lo + step); c.Dt[probe] < t;
             probe = std::min(last, lo + step)) {
            lo = probe;
            step *= 2;
        }
        hi = probe;
    } else {
        hi = probe;
        for (probe = hi - std::min(step, hi - lo); probe > lo && c.Dt[probe] >= t;
             probe = hi - std::min(step, hi - lo)) {
            hi = probe;
            step *= 2;
        }
        lo = probe;
    }
    // A short stretch is counted rather than searched: no branch to mispredict.
    if (hi - lo <= 32) {
        // The times are in order, so the number of them below t is also the distance from lo + 1
        // to the answer.
        uint32_t below = 0;
        for (uint32_t i = lo + 1; i < hi; ++i)
            below += c.Dt[i] < t;
        return lo + 1 + below;
    }
    return uint32_t(std::lower_bound(c.Dt.get() + lo + 1, c.Dt.get() + hi, t) - c.Dt.get());
}

TPlotStore::TPos TPlotStore::LocateFrom(
    const TSeries& s, TPlotXMode mode, double x, TPos from, uint32_t hint)
{
    // Most columns end in the chunk they begin in: searching it alone skips the chunk search.
    if (from.Chunk >= s.Chunks.size() || mode != TPlotXMode::Time)
        return Locate(s, mode, x);
    const TChunk& c = s.Chunks[from.Chunk];
    // A chunk that ends at or after x has a point to find, so Seek does not return Count here.
    // `from` must not lie past the answer, as Seek does not look before it.
    if (double(c.LastTime) >= x)
        return { from.Chunk, Seek(c, from.At, x, hint) };
    // Else most often in the next chunk.
    if (from.Chunk + 1 < s.Chunks.size() && double(s.Chunks[from.Chunk + 1].LastTime) >= x) {
        const TChunk& next = s.Chunks[from.Chunk + 1];
        return { from.Chunk + 1, Seek(next, next.Start, x, hint) };
    }
    return Locate(s, mode, x);
}

// At each level the whole blocks at the ends that do not fill a block of the level above are
// read, and the rest is left to that level: a few entries a level, however wide the range.
void TPlotStore::ChunkMinMax(const TChunk& c, uint32_t from, uint32_t to, double& lo, double& hi)
{
    constexpr uint32_t Mask = (1u << TChunk::BlockShift) - 1;
    // In registers: the compiler cannot know that lo and hi are not in Y.
    double low = lo, high = hi;
    const auto points = [&](uint32_t i, uint32_t j) {
        for (; i < j; ++i) {
            low = std::min(low, c.Y[i]);
            high = std::max(high, c.Y[i]);
        }
    };
    const auto blocks = [&](const TMinMax* level, uint32_t i, uint32_t j) {
        for (; i < j; ++i) {
            low = std::min(low, level[i].Lo);
            high = std::max(high, level[i].Hi);
        }
    };
    // For points 5 to 149: level 0 reads 5 to 7 and 144 to 149, level 1 reads blocks 1 to 7 and 16
    // to 17, and level 2 reads its block 1 for points 64 to 127. That is 19 entries for 145
    // points. Only blocks wholly inside the range are used, so unfinished summaries and dropped
    // points stay out of the result.
    for (int k = 0; from < to; ++k) {
        const uint32_t up = (from + Mask) & ~Mask, down = to & ~Mask;
        // At the top level, or when no whole block is left between the ends, the head takes all
        // that remains and the tail is empty.
        const bool top = k == TChunk::Levels || up >= down;
        const uint32_t headEnd = top ? to : up, tailStart = top ? to : down;
        if (k == 0) {
            points(from, headEnd);
            points(tailStart, to);
        } else {
            const TMinMax* level = &c.Summary[TChunk::LevelOffset(k)];
            blocks(level, from, headEnd);
            blocks(level, tailStart, to);
        }
        if (top)
            break;
        from = up >> TChunk::BlockShift;
        to = down >> TChunk::BlockShift;
    }
    lo = low;
    hi = high;
}

// The range runs up to `to` but leaves it out. `lo` and `hi` are widened, not set, so the caller
// gives them a starting value from the range. The test against the chunk count lets `to` be the
// end position.
void TPlotStore::MinMax(const TSeries& s, TPos from, TPos to, double& lo, double& hi)
{
    for (size_t k = from.Chunk; k < s.Chunks.size() && k <= to.Chunk; ++k) {
        const TChunk& c = s.Chunks[k];
        const uint32_t i = k == from.Chunk ? from.At : c.Start;
        const uint32_t j = k == to.Chunk ? to.At : c.Count;
        ChunkMinMax(c, i, j, lo, hi);
    }
}

// The view's columns walk through memory too far apart for the hardware to foresee: the lines
// a column edge a few columns on will read are asked for while this one is worked out.
void TPlotStore::Prefetch(const TChunk& c, uint32_t at)
{
    if (at >= c.Count)
        return;
    constexpr uint32_t Line = 64;
    // Whole 64-byte lines are asked for, which hold 16 times or 8 values. These are hints to the
    // processor and change no result.
    const auto range = [](const void* data, size_t from, size_t to) {
        for (size_t i = from & ~size_t(Line - 1); i < to; i += Line)
            __builtin_prefetch(static_cast<const char*>(data) + i);
    };
    const uint32_t shift = TChunk::BlockShift;
    range(c.Dt.get(), size_t(at >= 16 ? at - 16 : 0) * 4, size_t(std::min(at + 16, c.Count)) * 4);
    range(c.Y.get(), size_t(at >= 8 ? at - 8 : 0) * 8, size_t(std::min(at + 8, c.Count)) * 8);
    for (int k = 1; k <= 2; ++k) {
        const uint32_t block = at >> (shift * uint32_t(k));
        const uint32_t n = TChunk::Capacity >> (shift * uint32_t(k));
        const TMinMax* level = &c.Summary[TChunk::LevelOffset(k)];
        range(level, size_t(block >= 8 ? block - 8 : 0) * sizeof(TMinMax),
            size_t(std::min(block + 8, n)) * sizeof(TMinMax));
    }
}

// Splits x0 to x1 into `count` equal columns and sums up the points in each. A column includes its
// left edge but not its right: from 0 to 100 in 4 columns, a point at 25 belongs to column 1, and
// one at 100 to none. Each column starts where the one before ended, so no point is counted twice.
// Columns without points keep Any unset, and bad ranges, NaN included, leave them all empty.
void TPlotStore::Envelope(int series, TPlotXMode mode, double x0, double x1, int count,
    std::vector<TPlotColumn>& columns) const
{
    columns.assign(size_t(std::max(count, 0)), {});
    const TSeries& s = *FSeries[size_t(series)];
    if (count <= 0 || !(x1 > x0) || s.Chunks.empty())
        return;
    const double width = (x1 - x0) / count;
    TPos pos = Locate(s, mode, x0);
    uint32_t hint = 1;
    for (int c = 0; c < count && !(pos == End(s)); ++c) {
        Prefetch(s.Chunks[pos.Chunk], pos.At + 3 * hint);
        // The last edge is x1 itself, so rounding in the width cannot move the end of the view.
        const TPos to = LocateFrom(s, mode, c + 1 == count ? x1 : x0 + width * (c + 1), pos, hint);
        if (to == pos)
            continue;
        // Positions in different chunks cannot be subtracted, so the hint then stays as it was.
        if (to.Chunk == pos.Chunk)
            hint = to.At - pos.At;
        TPlotColumn& column = columns[size_t(c)];
        column.Any = true;
        column.First = At(s, pos).Y;
        column.Last = At(s, Previous(s, to)).Y;
        column.Min = column.First;
        column.Max = column.First;
        MinMax(s, pos, to, column.Min, column.Max);
        pos = to;
    }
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
    // With a point on either side the nearer wins, and a tie goes to the later one: between 10 and
    // 20, x = 14 gives 10 and x = 15 gives 20. Beyond either end the outermost point is the
    // answer.
    if (!(after == TPos { 0, s.Chunks.front().Start })) {
        const TPlotPoint before = At(s, Previous(s, after));
        if (x - xOf(before) < xOf(point) - x)
            point = before;
    }
    return true;
}

// Gives the last point strictly before x: with points at 10 and 20, x = 20 gives 10. When there is
// none, `point` is left as it was.
bool TPlotStore::Before(int series, TPlotXMode mode, double x, TPlotPoint& point) const
{
    const TSeries& s = *FSeries[size_t(series)];
    if (s.Chunks.empty())
        return false;
    const TPos after = Locate(s, mode, x);
    if (after == TPos { 0, s.Chunks.front().Start })
        return false;
    point = At(s, Previous(s, after));
    return true;
}
