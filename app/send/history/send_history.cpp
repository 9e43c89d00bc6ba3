/*
 * Keeps the sent entries within their limits, converts them to and from the file's lines, and
 * steps through them. Loading goes through Add, so the length limit, the count limit and the check
 * for repeats hold for a file's entries too. The cursor keeps an index, not an entry, so it needs
 * a Reset when the history changes.
 */
#include "app/send/history/send_history.h"

#include "app/send/tokens/line_escapes.h"

#include <QList>

bool TSendHistory::Add(const THistoryEntry& entry)
{
    if (entry.Text.isEmpty() || entry.Text.size() > MaxEntryChars
        || (!FEntries.empty() && FEntries.back() == entry))
        return false;
    FEntries.push_back(entry);
    while (FEntries.size() > static_cast<size_t>(MaxEntries))
        FEntries.pop_front();
    return true;
}

QByteArray TSendHistory::FileText() const
{
    QByteArray out;
    for (const THistoryEntry& entry : FEntries)
        out += (entry.Hex ? "H " : "T ") + EscapedForLine(entry.Text) + '\n';
    return out;
}

TSendHistory TSendHistory::FromFileText(QByteArrayView text)
{
    TSendHistory history;
    for (QByteArrayView line : QByteArray::fromRawData(text.data(), text.size()).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1); // a file edited where lines end in CR LF
        // The size is tested first because line[0] and line[1] need two characters. "H 41 42"
        // passes and gives the text "41 42" in Hex mode.
        if (line.size() < 2 || (line[0] != 'T' && line[0] != 'H') || line[1] != ' ')
            continue;
        if (const auto entry = UnescapedLine(line.sliced(2)))
            history.Add(THistoryEntry { *entry, line[0] == 'H' });
    }
    return history;
}

std::optional<THistoryEntry> TSendHistoryCursor::Older(
    const TSendHistory& history, const THistoryEntry& typed)
{
    const auto& entries = history.Entries();
    const qsizetype count = static_cast<qsizetype>(entries.size());
    if (FIndex < 0) {
        if (count == 0)
            return std::nullopt;
        FTyped = typed;
        // One past the newest: with 3 entries this is 3, and the decrement below returns entry 2.
        FIndex = count;
    }
    // At the oldest entry the index stays 0, so further steps back change nothing.
    if (FIndex == 0 || FIndex > count)
        return std::nullopt;
    return entries[static_cast<size_t>(--FIndex)];
}

std::optional<THistoryEntry> TSendHistoryCursor::Newer(const TSendHistory& history)
{
    const auto& entries = history.Entries();
    if (FIndex < 0)
        return std::nullopt;
    // With 3 entries, a step from index 2 reaches 3, ends the stepping and gives back the typed
    // text.
    if (++FIndex >= static_cast<qsizetype>(entries.size())) {
        FIndex = -1;
        return FTyped;
    }
    return entries[static_cast<size_t>(FIndex)];
}
