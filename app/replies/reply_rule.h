#pragma once

// An auto-reply rule: a pattern watched for in the received bytes and the text sent when it
// matches (with the send tokens of send_tokens.h, in text mode).

#include "app/rules/byte_pattern.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TReplyRule {
    enum class TKind : uint8_t { Text, Regex, Hex };
    bool On = true;
    TKind Kind = TKind::Text;
    QString Pattern;
    QString Reply;
    bool operator==(const TReplyRule&) const = default;
};

// A regex gets at most this many backtracking steps per match; past it the match fails. Measured
// on catastrophic patterns over a 4 KiB window: under 0.1 ms a match, where the engine's default
// took up to 0.5 s (README, "Auto-reply rules").
constexpr int ReplyRegexMatchLimit = 20000;

// A rule's pattern made ready to search received bytes.
class TReplyPattern {
public:
    // Nothing, with the reason in `error`, for an empty pattern, a regex the engine refuses (its
    // own message) or hex that is not pairs of digits and "??".
    static std::optional<TReplyPattern> Make(const TReplyRule& rule, QString& error);

    // The first match in `bytes` at or after `from` that is not empty: its start and end.
    std::optional<std::pair<qsizetype, qsizetype>> Find(
        const QByteArray& bytes, qsizetype from) const;

private:
    TReplyRule::TKind FKind = TReplyRule::TKind::Text;
    QByteArray FText;
    TBytePattern FHex;
    QRegularExpression FRegex;
};

// Why the rule cannot be kept (its pattern's or its reply's fault); empty if it can.
QString ReplyRuleProblem(const TReplyRule& rule);

struct TReplyLimits {
    static constexpr qsizetype MaxRules = 100;
    static constexpr qsizetype MaxFileBytes = 1024 * 1024;
};

// The rules' file: UTF-8 text, one rule a line, four fields apart by a tab:
//   on|off <TAB> text|regex|hex <TAB> pattern <TAB> reply
// with the pattern and the reply as line_escapes.h writes them. Empty lines and lines starting
// with "#" are skipped.
struct TReplyFileRead {
    std::vector<TReplyRule> Rules;
    QStringList Problems; // "line 3: ...", one per line left out
};
QByteArray ReplyFileText(const std::vector<TReplyRule>& rules);
// The good lines' rules, the first MaxRules of them, and a problem named for every other line.
TReplyFileRead ReadReplyFile(QByteArrayView text);
