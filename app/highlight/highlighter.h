#pragma once

// The highlight rules made ready to colour rows of the receive pane. Only rows being drawn are
// matched, so data that scrolls past unseen costs nothing.

#include "app/highlight/highlight_rule.h"
#include "app/receive/pane/row_highlights.h"

#include <QRegularExpression>

#include <vector>

class THighlighter final : public TRowHighlights {
public:
    // Rules that are off or cannot be kept are left out.
    void SetRules(const std::vector<THighlightRule>& rules);
    bool Empty() const override { return FRules.empty(); }
    const QColor& Foreground(int rule) const override
    {
        return FRules[std::size_t(rule)].Foreground;
    }
    const QColor& Background(int rule) const override
    {
        return FRules[std::size_t(rule)].Background;
    }

    // The spans of the row `row` starting at text position rowStart: where the first rule that
    // matches a unit colours it, in order, apart. Byte patterns read the row's hex from `text`.
    void Spans(const TReceiveText& text, qsizetype rowStart, const QString& row,
        std::vector<THighlightSpan>& spans) const override;

private:
    struct TRule {
        QRegularExpression Regex;
        TBytePattern Bytes; // empty for a regex
        QColor Foreground;
        QColor Background;
    };
    void MatchRegex(const TRule& rule, int index, const QString& row) const;
    void MatchBytes(const TRule& rule, int index, const TReceiveText& text, qsizetype rowStart,
        qsizetype rowLength) const;
    void Claim(qsizetype from, qsizetype to, int rule) const;

    std::vector<TRule> FRules;
    mutable std::vector<int> FOwner; // per unit of the row: the rule colouring it, or -1
};
