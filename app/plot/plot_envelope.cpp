// The store's envelope query: a view's column edges found in the points' X, and the lowest and
// highest value of each column read from the block summaries.

#include "app/plot/plot_store.h"

#include <algorithm>
#include <cmath>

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
    for (int k = 0; from < to; ++k) {
        const uint32_t up = (from + Mask) & ~Mask, down = to & ~Mask;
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
        const TPos to = LocateFrom(s, mode, c + 1 == count ? x1 : x0 + width * (c + 1), pos, hint);
        if (to == pos)
            continue;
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
