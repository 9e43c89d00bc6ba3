// The store's envelope query: a view's column edges found in the points' X, and the lowest and
// highest value of each column read from the block summaries.

#include "app/plot/plot_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// X values are whole numbers: the first X at or past a column edge is the edge rounded up, held
// inside int64_t.
int64_t FirstXAt(double edge)
{
    constexpr double Far = 9.2e18;
    return int64_t(std::ceil(std::clamp(edge, -Far, Far)));
}

// x - base, held at the ends of int64_t: a stamp a line gives may lie anywhere in it.
int64_t Offset(int64_t x, int64_t base)
{
    int64_t offset = 0;
    if (__builtin_sub_overflow(x, base, &offset))
        return x < base ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return offset;
}

} // namespace

uint32_t TPlotStore::Seek(const TChunk& c, uint32_t from, int64_t x, uint32_t hint)
{
    const int64_t d = Offset(x, c.BaseTime);
    const uint32_t last = c.Count - 1;
    if (d <= int64_t(c.Dt[from]))
        return from;
    if (d > int64_t(c.Dt[last]))
        return c.Count;
    const uint32_t t = uint32_t(d);
    // Columns of one view hold about as many points each: look first where that many points
    // from here would end, and a step either side of it, which a steady rate makes exact. Else
    // step outwards by doubling and search between the last two steps. Dt[lo] < t <= Dt[hi]
    // throughout, so no step leaves (from, last].
    uint32_t lo = from, hi = last;
    const uint32_t probe = std::clamp(from + hint, from + 1, last);
    if (c.Dt[probe] >= t) {
        if (c.Dt[probe - 1] < t)
            return probe;
        if (c.Dt[probe - 2] < t)
            return probe - 1;
        hi = probe - 1;
        // One cache line of times at first.
        for (uint32_t step = 16;; step *= 2) {
            const uint32_t next = hi - std::min(step, hi - from);
            if (c.Dt[next] < t) {
                lo = next;
                break;
            }
            hi = next;
        }
    } else {
        if (c.Dt[probe + 1] >= t)
            return probe + 1;
        lo = probe + 1;
        for (uint32_t step = 16;; step *= 2) {
            const uint32_t next = std::min(last, lo + step);
            if (c.Dt[next] >= t) {
                hi = next;
                break;
            }
            lo = next;
        }
    }
    // A short stretch is counted rather than searched: no branch to mispredict.
    if (hi - lo <= 32) {
        uint32_t below = 0;
        for (uint32_t i = lo + 1; i < hi; ++i)
            below += c.Dt[i] < t;
        return lo + 1 + below;
    }
    return uint32_t(std::lower_bound(c.Dt.get() + lo + 1, c.Dt.get() + hi, t) - c.Dt.get());
}

uint32_t TPlotStore::EdgeIn(
    const TChunk& c, TPlotXMode mode, uint32_t from, int64_t x, uint32_t hint)
{
    if (mode == TPlotXMode::Time)
        return Seek(c, from, x, hint);
    const int64_t at = Offset(x, c.BaseIndex);
    if (at <= int64_t(from))
        return from;
    return at >= int64_t(c.Count) ? c.Count : uint32_t(at);
}

namespace {

// Two lanes of doubles, for a point pair or a block's lowest and highest value: the compiler's
// vector extension, so that min and max go two at a time on any target.
using TLanes = double __attribute__((vector_size(16)));

TLanes Lanes(const void* at)
{
    TLanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

TLanes Min(TLanes a, TLanes b)
{
    return a < b ? a : b;
}

TLanes Max(TLanes a, TLanes b)
{
    return a > b ? a : b;
}

// Running min and max of lanes: each lane of Lo the lowest it saw, of Hi the highest.
struct TLaneMinMax {
    TLanes Lo;
    TLanes Hi;
    // Eight entries from `at` on, `Size` bytes each, taken pairwise rather than one after
    // another, so that the steps do not wait on each other.
    template <size_t Size> void AddEight(const void* at)
    {
        constexpr size_t N = 8 * Size / sizeof(TLanes);
        const char* bytes = static_cast<const char*>(at);
        TLanes lo[N], hi[N];
        for (size_t i = 0; i < N; ++i)
            lo[i] = hi[i] = Lanes(bytes + i * sizeof(TLanes));
        for (size_t n = N; n > 1; n /= 2) {
            for (size_t i = 0; i < n / 2; ++i) {
                lo[i] = Min(lo[2 * i], lo[2 * i + 1]);
                hi[i] = Max(hi[2 * i], hi[2 * i + 1]);
            }
        }
        Lo = Min(Lo, lo[0]);
        Hi = Max(Hi, hi[0]);
    }
};

} // namespace

// A range of at least eight entries at a level is read as its first eight and its last eight:
// they take in its ends that do not fill a block of the level above (an entry read twice changes
// nothing), and the whole blocks between are left to that level. So a column reads the same
// fixed number of entries a level, wherever its edges fall, with no branch on them to
// mispredict; only the last few at the level where it ends are counted out.
void TPlotStore::ChunkMinMax(const TChunk& c, uint32_t from, uint32_t to, double& lo, double& hi)
{
    constexpr uint32_t Mask = (1u << TChunk::BlockShift) - 1;
    // Points in both lanes; blocks' lowest in the first lane, highest in the second.
    TLaneMinMax points { TLanes { lo, lo }, TLanes { hi, hi } }, blocks = points;
    int k = 0;
    if (to - from >= 8) {
        points.AddEight<sizeof(double)>(&c.Y[from]);
        points.AddEight<sizeof(double)>(&c.Y[to - 8]);
        from = (from + Mask) >> TChunk::BlockShift;
        to >>= TChunk::BlockShift;
        for (k = 1; k < TChunk::Levels && to >= from + 8; ++k) {
            const TMinMax* level = &c.Summary[TChunk::LevelOffset(k)];
            blocks.AddEight<sizeof(TMinMax)>(&level[from]);
            blocks.AddEight<sizeof(TMinMax)>(&level[to - 8]);
            from = (from + Mask) >> TChunk::BlockShift;
            to >>= TChunk::BlockShift;
        }
    }
    double low = std::min({ points.Lo[0], points.Lo[1], blocks.Lo[0] });
    double high = std::max({ points.Hi[0], points.Hi[1], blocks.Hi[1] });
    if (k == 0) {
        for (uint32_t i = from; i < to; ++i) {
            low = std::min(low, c.Y[i]);
            high = std::max(high, c.Y[i]);
        }
    } else {
        const TMinMax* level = &c.Summary[TChunk::LevelOffset(k)];
        for (uint32_t i = from; i < to; ++i) {
            low = std::min(low, level[i].Lo);
            high = std::max(high, level[i].Hi);
        }
    }
    lo = low;
    hi = high;
}

// The view's columns walk through memory too far apart for the hardware to foresee: the lines
// a column edge a few columns on will read are asked for while this one is worked out: its
// time, the eight points either side and the eight blocks of 8 either side.
void TPlotStore::Prefetch(const TChunk& c, uint32_t at)
{
    if (at + 8 >= c.Count || at < 64)
        return;
    const TMinMax* blocks = &c.Summary[TChunk::LevelOffset(1)];
    __builtin_prefetch(&c.Dt[at]);
    __builtin_prefetch(&c.Y[at - 8]);
    __builtin_prefetch(&c.Y[at + 7]);
    for (uint32_t i = (at >> TChunk::BlockShift) - 8; i < (at >> TChunk::BlockShift) + 8; i += 4)
        __builtin_prefetch(&blocks[i]);
}

void TPlotStore::Envelope(int series, TPlotXMode mode, double x0, double x1, int count,
    std::vector<TPlotColumn>& columns) const
{
    columns.assign(size_t(std::max(count, 0)), {});
    const TSeries& s = *FSeries[size_t(series)];
    if (count <= 0 || !(x1 > x0) || s.Chunks.empty())
        return;
    const double width = (x1 - x0) / count;
    const TPos first = Locate(s, mode, x0);
    if (first == End(s))
        return;
    size_t k = first.Chunk;
    uint32_t at = first.At;
    uint32_t hint = 1;
    for (int c = 0; c < count; ++c) {
        const int64_t edge = FirstXAt(c + 1 == count ? x1 : x0 + width * (c + 1));
        TPlotColumn& column = columns[size_t(c)];
        // Through the chunks the column reaches into; `at` is its first point in chunk k.
        for (;;) {
            const TChunk& chunk = s.Chunks[k];
            const uint32_t to = EdgeIn(chunk, mode, at, edge, hint);
            if (to > at) {
                hint = to - at;
                // The edges of the columns a few on, while this one is worked out.
                Prefetch(chunk, at + 3 * hint);
                if (!column.Any)
                    column = { true, chunk.Y[at], 0, chunk.Y[at], chunk.Y[at] };
                column.Last = chunk.Y[to - 1];
                ChunkMinMax(chunk, at, to, column.Min, column.Max);
            }
            if (to < chunk.Count) {
                at = to;
                break;
            }
            if (++k == s.Chunks.size())
                return;
            at = s.Chunks[k].Start;
        }
    }
}
