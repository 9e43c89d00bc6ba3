/*
 * Turns highlight rules into coloured spans of a row. SetRules prepares the usable rules in order;
 * Spans then lets each one claim units of the row in FOwner and gathers neighbouring units with
 * the same owner into spans. Span indices refer to FRules, so they hold only until the next
 * SetRules.
 */
#include "app/highlight/highlighter.h"

#include "app/receive/pane/receive_text.h"

#include <algorithm>

void THighlighter::SetRules(const std::vector<THighlightRule>& rules)
{
    FRules.clear();
    for (const THighlightRule& rule : rules) {
        // Skipped rules leave no gap, so an index here can differ from the rule's place in the
        // settings.
        if (!rule.On || !HighlightRuleProblem(rule).isEmpty())
            continue;
        TRule made { {}, {}, rule.Foreground, rule.Background };
        if (rule.Kind == THighlightRule::TKind::Bytes) {
            QString error;
            made.Bytes = *HighlightBytes(rule.Pattern, error);
        } else {
            made.Regex.setPattern(LimitedRegex(rule.Pattern));
            made.Regex.optimize();
        }
        FRules.push_back(std::move(made));
    }
}

void THighlighter::Spans(const TReceiveText& text, qsizetype rowStart, const QString& row,
    std::vector<THighlightSpan>& spans) const
{
    spans.clear();
    if (FRules.empty() || row.isEmpty())
        return;
    FOwner.assign(std::size_t(row.size()), -1);
    for (std::size_t i = 0; i < FRules.size(); ++i) {
        // An empty byte pattern marks a regex rule.
        if (FRules[i].Bytes.empty())
            MatchRegex(FRules[i], int(i), row);
        else
            MatchBytes(FRules[i], int(i), text, rowStart, row.size());
    }
    // Owners -1 0 0 1 give the spans [1, 3) for rule 0 and [3, 4) for rule 1; touching matches of
    // one rule merge.
    for (qsizetype i = 0; i < row.size();) {
        const int owner = FOwner[std::size_t(i)];
        qsizetype end = i + 1;
        while (end < row.size() && FOwner[std::size_t(end)] == owner)
            ++end;
        if (owner >= 0)
            spans.push_back({ i, end, owner });
        i = end;
    }
}

// A match that fails on the match limit ends the rule's matches in this row.
void THighlighter::MatchRegex(const TRule& rule, int index, const QString& row) const
{
    QRegularExpressionMatchIterator matches = rule.Regex.globalMatch(row);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        Claim(match.capturedStart(), match.capturedEnd(), index);
    }
}

// Hex shows each byte as "XY ": a match covers its bytes' digits, not the space after the last.
void THighlighter::MatchBytes(const TRule& rule, int index, const TReceiveText& text,
    qsizetype rowStart, qsizetype rowLength) const
{
    const qsizetype rowEnd = rowStart + rowLength;
    const qsizetype n = qsizetype(rule.Bytes.size());
    text.ForEachRun(rowStart, rowEnd, [&](const TReceiveText::TRun& run) {
        if (!run.Hex)
            return true;
        // The run's bytes whose digits lie in the row.
        const qsizetype first = std::max<qsizetype>(0, (rowStart - run.Unit + 2) / 3);
        // Rounded so that the last byte needs both digits in the row but not its space: 5 units
        // from the run's start give (5 + 1) / 3 = 2 bytes.
        const qsizetype last = std::min(run.Count, (rowEnd - run.Unit + 1) / 3);
        for (qsizetype at = first; at + n <= last; ++at) {
            // A negative pattern element matches any byte.
            const bool equal = std::equal(rule.Bytes.begin(), rule.Bytes.end(), run.Bytes + at,
                [](int want, uint8_t byte) { return want < 0 || want == byte; });
            if (equal)
                Claim(run.Unit + 3 * at - rowStart, run.Unit + 3 * (at + n) - 1 - rowStart, index);
        }
        return true;
    });
}

void THighlighter::Claim(qsizetype from, qsizetype to, int rule) const
{
    // Clamping keeps the writes inside the row; an empty match claims nothing. Only unowned units
    // are taken, which is why earlier rules win.
    from = std::clamp<qsizetype>(from, 0, qsizetype(FOwner.size()));
    to = std::clamp<qsizetype>(to, from, qsizetype(FOwner.size()));
    for (qsizetype i = from; i < to; ++i)
        if (FOwner[std::size_t(i)] < 0)
            FOwner[std::size_t(i)] = rule;
}
