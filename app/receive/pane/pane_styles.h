#pragma once

// The attributes of the receive pane's text in terminal mode: runs in text order, each the start
// of a style that holds until the next run. A run costs eight bytes, whatever its length; the
// distinct styles are kept once each in a table of bounded size.

#include "app/receive/terminal/ansi_parser.h"

#include <QtGlobal>

#include <cstdint>
#include <unordered_map>
#include <vector>

class TPaneStyles {
public:
    // Style 0 is the default; the table holds at most MaxStyles, and a style past that draws as
    // the default (counted in Refused()).
    static constexpr uint32_t MaxStyles = 0xFFFF;

    uint32_t Intern(const TSgr& sgr);
    const TSgr& Style(uint32_t style) const { return FTable[style]; }
    uint64_t Refused() const { return FRefused; }

    // Text from `from` on has `style`; from is at or after the start of the last run.
    void Mark(qsizetype from, uint32_t style);
    // Forgets the runs from pos on; the style in effect before pos continues.
    void TruncateTo(qsizetype pos);
    void Clear();
    bool Empty() const { return FRuns.empty(); }
    std::size_t RunCount() const { return FRuns.size(); }

    // Calls f(from, to, style) for consecutive pieces covering [from, to).
    template <class F> void ForEachPiece(qsizetype from, qsizetype to, F&& f) const;

private:
    static constexpr int StyleBits = 16;
    static qsizetype PosOf(uint64_t run) { return qsizetype(run >> StyleBits); }
    static uint32_t StyleOf(uint64_t run) { return uint32_t(run & 0xFFFF); }
    // The index of the last run starting at or before pos, or -1.
    std::ptrdiff_t RunAt(qsizetype pos) const;

    struct THash {
        std::size_t operator()(const TSgr& s) const
        {
            return std::hash<uint64_t>()(uint64_t(s.Fg) << 32 ^ uint64_t(s.Bg) << 8 ^ s.Flags);
        }
    };
    std::vector<TSgr> FTable { TSgr {} };
    std::unordered_map<TSgr, uint32_t, THash> FIndex { { TSgr {}, 0 } };
    std::vector<uint64_t> FRuns; // position << 16 | style, ascending
    uint64_t FRefused = 0;
};

template <class F> void TPaneStyles::ForEachPiece(qsizetype from, qsizetype to, F&& f) const
{
    std::ptrdiff_t run = RunAt(from);
    while (from < to) {
        const uint32_t style = run < 0 ? 0 : StyleOf(FRuns[std::size_t(run)]);
        const std::size_t next = std::size_t(run + 1);
        const qsizetype end = next < FRuns.size() ? std::min(to, PosOf(FRuns[next])) : to;
        f(from, end, style);
        from = end;
        ++run;
    }
}
