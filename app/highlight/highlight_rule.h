#pragma once

// A highlight rule: a pattern whose matches in the rows of the receive pane are drawn in the
// rule's colours. A regex is matched on each row's text as shown; a byte pattern ("0D 0A",
// "AA ?? 55") on the bytes of hex display in the row.

#include "app/rules/byte_pattern.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

struct THighlightRule {
    enum class TKind : uint8_t { Regex, Bytes };
    bool On = true;
    TKind Kind = TKind::Regex;
    QString Pattern;
    QColor Foreground = QColor(0xC0, 0x00, 0x00); // invalid: the text's own
    QColor Background; // invalid: none
    bool operator==(const THighlightRule&) const = default;
};

struct THighlightLimits {
    static constexpr int MaxRules = 50;
    static constexpr int MaxPatternBytes = 256;
    // Backtracking steps a regex gets per match in a row; past it the match fails. Rows are at
    // most a pane's width, so an honest pattern never comes near it.
    static constexpr int RegexMatchLimit = 20000;
};

// A Bytes rule's pattern, at most MaxPatternBytes long (byte_pattern.h).
std::optional<TBytePattern> HighlightBytes(QStringView pattern, QString& error);

// The regex as it is run: the pattern behind the match limit.
QString LimitedRegex(const QString& pattern);
// Why the rule cannot be kept (for a regex in the regex engine's words); empty if it can.
QString HighlightRuleProblem(const THighlightRule& rule);

// The rules as kept in the settings: a JSON array. Reading keeps the good rules, at most
// MaxRules, and drops the others.
QString HighlightRulesText(const std::vector<THighlightRule>& rules);
std::vector<THighlightRule> ReadHighlightRules(const QString& text);
