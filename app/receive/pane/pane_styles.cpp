/*
 * Keeps style runs sorted by position, so lookups and cuts are binary searches, and numbers
 * distinct styles by their place in a table.
 */
#include "app/receive/pane/pane_styles.h"

#include <algorithm>

uint32_t TPaneStyles::Intern(const TSgr& sgr)
{
    const auto found = FIndex.find(sgr);
    if (found != FIndex.end())
        return found->second;
    // With the default the table can reach 0x10000 entries, so the last number is 0xFFFF and still
    // fits a run's 16 style bits.
    if (FTable.size() > MaxStyles) {
        ++FRefused;
        return 0;
    }
    const auto style = uint32_t(FTable.size());
    FTable.push_back(sgr);
    FIndex.emplace(sgr, style);
    return style;
}

void TPaneStyles::Mark(qsizetype from, uint32_t style)
{
    if (!FRuns.empty() && PosOf(FRuns.back()) >= from) {
        FRuns.pop_back(); // the last run held nothing yet
        // With runs (10, 2) and (20, 3), marking 20 with 2 drops the second and adds nothing.
        Mark(from, style);
        return;
    }
    const uint32_t current = FRuns.empty() ? 0 : StyleOf(FRuns.back());
    if (style != current)
        FRuns.push_back(uint64_t(from) << StyleBits | style);
}

void TPaneStyles::TruncateTo(qsizetype pos)
{
    const auto first = std::lower_bound(
        FRuns.begin(), FRuns.end(), pos, [](uint64_t run, qsizetype p) { return PosOf(run) < p; });
    FRuns.erase(first, FRuns.end());
}

void TPaneStyles::Clear()
{
    // The table stays, so style numbers handed out earlier remain valid.
    FRuns.clear();
}

std::ptrdiff_t TPaneStyles::RunAt(qsizetype pos) const
{
    const auto after = std::upper_bound(
        FRuns.begin(), FRuns.end(), pos, [](qsizetype p, uint64_t run) { return p < PosOf(run); });
    return (after - FRuns.begin()) - 1;
}
