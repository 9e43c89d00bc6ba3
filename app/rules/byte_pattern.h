#pragma once
// The byte patterns of highlight and reply rules: pairs of hex digits ("0D", "aa") or "??" for
// any byte, with spaces anywhere between pairs ("0D 0A", "AA??55").

#include <QString>
#include <QStringView>

#include <limits>
#include <optional>
#include <vector>

// A byte, or -1 for "??".
using TBytePattern = std::vector<int>;

// Nothing, with the reason in `error` (the character and its place, counted from 1), for
// anything but pairs and spaces, for an empty pattern and for one of more than `mostBytes`.
std::optional<TBytePattern> ReadBytePattern(
    QStringView text, QString& error, qsizetype mostBytes = std::numeric_limits<qsizetype>::max());
