#pragma once

// What was sent from the send box, newest last, with its Hex mode, and the file it is kept in
// between runs.
//
// The file is UTF-8 text, one entry a line, oldest first: "T " for text or "H " for hex, then
// the text as line_escapes.h writes it. Lines of another form are skipped.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <deque>
#include <optional>

struct THistoryEntry {
    QString Text;
    bool Hex = false;
    bool operator==(const THistoryEntry&) const = default;
};

class TSendHistory {
public:
    static constexpr qsizetype MaxEntries = 1000;
    // A longer text is sent but not kept, so the file stays small enough to write at each send.
    static constexpr qsizetype MaxEntryChars = 8192;
    // What is read of a file: the entries at their longest, escaped.
    static constexpr qsizetype MaxFileBytes = MaxEntries * (MaxEntryChars * 3 + 3);

    // Adds an entry unless it is empty, longer than MaxEntryChars or equal to the newest; the
    // oldest goes past MaxEntries.
    // True when added.
    bool Add(const THistoryEntry& entry);
    void Clear() { FEntries.clear(); }
    // Oldest first.
    const std::deque<THistoryEntry>& Entries() const { return FEntries; }

    QByteArray FileText() const;
    // Entries from a file's text; lines not understood are skipped, the newest MaxEntries kept.
    static TSendHistory FromFileText(QByteArrayView text);

private:
    std::deque<THistoryEntry> FEntries;
};

// Ctrl+Up and Ctrl+Down in the send box: steps back through the history from the text being
// typed, and forward again to that text.
class TSendHistoryCursor {
public:
    // The entry one older than the one shown; the first step keeps `typed` to come back to.
    // Nothing when there is no older one.
    std::optional<THistoryEntry> Older(const TSendHistory& history, const THistoryEntry& typed);
    // The entry one newer, or the typed text past the newest; nothing when not stepping.
    std::optional<THistoryEntry> Newer(const TSendHistory& history);
    // The box was sent or edited: the next step starts from the newest again.
    void Reset() { FIndex = -1; }

private:
    qsizetype FIndex = -1; // the entry shown; -1 while the typed text is
    THistoryEntry FTyped;
};
