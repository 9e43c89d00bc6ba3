#pragma once

// The plotted points: up to MaxSeries series, at most PointLimit() points in all (the oldest go
// first), about 14 bytes a point. Standard C++ only; used on the window's thread.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What X is: the line's time in microseconds since the epoch, or the point's number in its
// series (from 0, counting points already dropped).
enum class TPlotXMode : uint8_t { Time, Index };

// One pixel column of a series over a visible range: the first, last, lowest and highest value
// of the points that fall in it.
struct TPlotColumn {
    bool Any = false;
    double First = 0;
    double Last = 0;
    double Min = 0;
    double Max = 0;
};

struct TPlotPoint {
    int64_t Time = 0;
    int64_t Index = 0;
    double Y = 0;
};

class TPlotStore {
public:
    static constexpr int MaxSeries = 32;
    static constexpr int64_t DefaultPointLimit = 10'000'000;
    static constexpr int64_t MinPointLimit = 100'000;
    static constexpr int64_t MaxPointLimit = 100'000'000;

    TPlotStore();
    ~TPlotStore();
    TPlotStore(TPlotStore&&) noexcept;
    TPlotStore& operator=(TPlotStore&&) noexcept;

    // The series named `name`, made if there is room; -1 (and the value counted as dropped) when
    // MaxSeries are taken.
    int SeriesFor(std::string_view name);
    // Adds a point at `time` (microseconds); a time earlier than the series' last is taken as
    // the last, so each series stays in order.
    void Append(int series, int64_t time, double y);
    // Values of series that `SeriesFor` could not make, as it counts its own.
    void CountDroppedValues(int64_t count) { FDroppedValues += count; }
    // Forgets every point and series. The chunks stay for the points that follow, as many as
    // the point limit can use, so refilling costs no fresh memory.
    void Clear();

    // Clamped to [MinPointLimit, MaxPointLimit]; dropping the oldest if needed.
    void SetPointLimit(int64_t limit);
    int64_t PointLimit() const { return FPointLimit; }
    int64_t PointCount() const { return FPoints; }
    int64_t DroppedPoints() const { return FDroppedPoints; }
    int64_t DroppedValues() const { return FDroppedValues; }
    size_t BytesUsed() const;

    int SeriesCount() const { return int(FSeries.size()); }
    const std::string& Name(int series) const;
    int64_t Size(int series) const;
    // The point's X in `mode`, for a range's ends and the nearest point.
    bool Range(int series, TPlotXMode mode, int64_t& first, int64_t& last) const;

    // Fills `columns` (resized to `count`) with the envelope of the points with X in [x0, x1),
    // column c covering [x0 + c * w, x0 + (c + 1) * w). Cost grows with `count` and the log of
    // the points, not with the points in range.
    void Envelope(int series, TPlotXMode mode, double x0, double x1, int count,
        std::vector<TPlotColumn>& columns) const;
    // The point whose X is nearest `x`; false for an empty series.
    bool Nearest(int series, TPlotXMode mode, double x, TPlotPoint& point) const;
    // The last point whose X is below `x`; false when there is none.
    bool Before(int series, TPlotXMode mode, double x, TPlotPoint& point) const;
    // Calls f(TPlotPoint) for each point with X in [x0, x1], in order.
    template <typename F>
    void ForEach(int series, TPlotXMode mode, double x0, double x1, F&& f) const;

    class TCursor;
    // Walks a series in order from its first point with X >= x.
    TCursor Cursor(int series, TPlotXMode mode, double x) const;

private:
    // Points in fixed blocks: X as microseconds after the chunk's first time, Y as given, and
    // the lowest and highest Y of each aligned block of 8, 64, 512 and 4096 points, so that an
    // envelope column reads a few dozen entries whatever number of points it covers. Points
    // before Start were dropped as the oldest.
    struct TMinMax {
        double Lo;
        double Hi;
    };
    struct TChunk {
        static constexpr uint32_t Capacity = 8192;
        static constexpr int Levels = 4; // blocks of 8^1 .. 8^Levels points
        static constexpr uint32_t BlockShift = 3;
        // Where level k (1 ..) begins in Summary: the blocks of the levels below come first.
        static constexpr uint32_t LevelOffset(int k)
        {
            uint32_t offset = 0;
            for (int i = 1; i < k; ++i)
                offset += Capacity >> (BlockShift * uint32_t(i));
            return offset;
        }
        static constexpr uint32_t SummarySize
            = Capacity / 8 + Capacity / 64 + Capacity / 512 + Capacity / 4096;
        int64_t BaseTime = 0;
        int64_t LastTime = 0;
        int64_t BaseIndex = 0;
        uint64_t Seq = 0;
        uint32_t Start = 0;
        uint32_t Count = 0;
        std::unique_ptr<uint32_t[]> Dt;
        std::unique_ptr<double[]> Y;
        std::unique_ptr<TMinMax[]> Summary;
    };
    // Every chunk holds at least one kept point.
    struct TSeries {
        std::string Name;
        std::deque<TChunk> Chunks;
        int64_t Count = 0;
        int64_t NextIndex = 0;
        TChunk* Open = nullptr; // Chunks.back(), where points go; null while Chunks is empty
    };
    // A point's place; {Chunks.size(), 0} is the end.
    struct TPos {
        size_t Chunk = 0;
        uint32_t At = 0;
        bool operator==(const TPos&) const = default;
    };
    static TPos End(const TSeries& s) { return { s.Chunks.size(), 0 }; }

    static TPos Locate(const TSeries& s, TPlotXMode mode, double x);
    static TPlotPoint At(const TSeries& s, TPos pos);
    static TPos Next(const TSeries& s, TPos pos);
    static TPos Previous(const TSeries& s, TPos pos);
    static void ChunkMinMax(const TChunk& c, uint32_t from, uint32_t to, double& lo, double& hi);
    static void Prefetch(const TChunk& c, uint32_t at);
    // The first place at or after `from` in chunk `c` whose X is at least `x`, or c.Count; Seek
    // for times. `hint` is how many points the caller expects to pass.
    static uint32_t EdgeIn(
        const TChunk& c, TPlotXMode mode, uint32_t from, int64_t x, uint32_t hint);
    static uint32_t Seek(const TChunk& c, uint32_t from, int64_t x, uint32_t hint);
    static void AddToChunk(TChunk& chunk, int64_t time, double y);
    static void SummariseUp(TChunk& chunk, uint32_t at);
    TChunk& NewChunk(TSeries& s, int64_t time);
    void DropOldest(int64_t count);
    // Keeps a chunk's arrays for a later NewChunk while the point limit could use them.
    void Recycle(TChunk&& chunk);
    size_t MaxSpares() const;

    std::vector<std::unique_ptr<TSeries>> FSeries;
    std::vector<TChunk> FSpares; // emptied chunks whose arrays wait to be filled again
    int64_t FPointLimit = DefaultPointLimit;
    int64_t FPoints = 0;
    int64_t FDroppedPoints = 0;
    int64_t FDroppedValues = 0;
    uint64_t FChunkSeq = 0;
};

// Inline: the feed stores every value of every line through here.
inline void TPlotStore::Append(int series, int64_t time, double y)
{
    TSeries& s = *FSeries[size_t(series)];
    TChunk* chunk = s.Open;
    if (chunk)
        time = std::max(time, chunk->LastTime);
    if (!chunk || chunk->Count == TChunk::Capacity
        || uint64_t(time - chunk->BaseTime) > std::numeric_limits<uint32_t>::max())
        chunk = &NewChunk(s, time);
    AddToChunk(*chunk, time, y);
    ++s.Count;
    ++s.NextIndex;
    if (++FPoints > FPointLimit)
        DropOldest(FPoints - FPointLimit);
}

class TPlotStore::TCursor {
public:
    bool AtEnd() const { return FPos == End(*FSeries); }
    TPlotPoint Point() const { return At(*FSeries, FPos); }
    void Next() { FPos = TPlotStore::Next(*FSeries, FPos); }

private:
    friend class TPlotStore;
    TCursor(const TSeries& series, TPos pos)
        : FSeries(&series)
        , FPos(pos)
    {
    }
    const TSeries* FSeries;
    TPos FPos;
};

inline TPlotStore::TCursor TPlotStore::Cursor(int series, TPlotXMode mode, double x) const
{
    const TSeries& s = *FSeries[size_t(series)];
    return { s, Locate(s, mode, x) };
}

template <typename F>
void TPlotStore::ForEach(int series, TPlotXMode mode, double x0, double x1, F&& f) const
{
    const TSeries& s = *FSeries[size_t(series)];
    for (TPos pos = Locate(s, mode, x0); !(pos == End(s)); pos = Next(s, pos)) {
        const TPlotPoint point = At(s, pos);
        if (double(mode == TPlotXMode::Time ? point.Time : point.Index) > x1)
            break;
        f(point);
    }
}
