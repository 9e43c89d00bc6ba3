/*
 * Stores reply rules as lines of text and turns a rule into a pattern that can be searched for.
 * TReplyPattern::Make does the checking of patterns for the file reader and for ReplyRuleProblem,
 * so both refuse the same ones, and what it makes is what Find searches with. Find gives positions
 * in bytes for each kind of pattern, from the start of the match to one past its end.
 */
#include "app/replies/reply_rule.h"

#include "app/files/line_file.h"
#include "app/rules/byte_pattern.h"
#include "app/send/tokens/line_escapes.h"
#include "app/send/tokens/send_tokens.h"

#include <QList>

#include <algorithm>
#include <array>
#include <variant>

namespace {

// PCRE gives up a match attempt after this many steps, so a pattern that backtracks heavily cannot
// hold up the program.
const QString LimitPrefix = QStringLiteral("(*LIMIT_MATCH=%1)").arg(ReplyRegexMatchLimit);

// Used in both directions, word to kind when reading and kind to word when writing.
constexpr std::array<std::pair<TReplyRule::TKind, QByteArrayView>, 3> KindWords { {
    { TReplyRule::TKind::Text, "text" },
    { TReplyRule::TKind::Regex, "regex" },
    { TReplyRule::TKind::Hex, "hex" },
} };

std::variant<TReplyRule, QString> ReadReplyLine(QByteArrayView line)
{
    // A tab inside a field has to be written as \t, or the split gives more than four parts.
    const QList<QByteArray> fields = line.toByteArray().split('\t');
    if (fields.size() != 4)
        return QStringLiteral("not four fields apart by tabs");
    TReplyRule rule;
    // The words are compared exactly, so "On" is refused.
    if (fields[0] != "on" && fields[0] != "off")
        return QStringLiteral("\"%1\" is not on or off").arg(QString::fromUtf8(fields[0]));
    rule.On = fields[0] == "on";
    const auto kind = std::find_if(KindWords.begin(), KindWords.end(),
        [&](const auto& known) { return known.second == fields[1]; });
    if (kind == KindWords.end())
        return QStringLiteral("the kind \"%1\" is not text, regex or hex")
            .arg(QString::fromUtf8(fields[1]));
    rule.Kind = kind->first;
    // Unescaped only after the split, so a \t in a pattern becomes a real tab without parting the
    // field.
    const auto pattern = UnescapedLine(fields[2]);
    const auto reply = UnescapedLine(fields[3]);
    if (!pattern || !reply)
        return QStringLiteral("a backslash not followed by \\, n, r or t");
    rule.Pattern = *pattern;
    rule.Reply = *reply;
    // Rules that are off are checked as well, so a faulty one is reported and not kept.
    if (const QString problem = ReplyRuleProblem(rule); !problem.isEmpty())
        return problem;
    return rule;
}

} // namespace

QByteArray ReplyFileText(const std::vector<TReplyRule>& rules)
{
    QByteArray out = "# Vandrel reply rules: on|off<TAB>text|regex|hex<TAB>pattern<TAB>reply\n";
    for (const TReplyRule& rule : rules) {
        // A new kind needs its entry in KindWords, as the word found is used directly.
        const auto kind = std::find_if(KindWords.begin(), KindWords.end(),
            [&](const auto& known) { return known.first == rule.Kind; });
        out += (rule.On ? "on\t" : "off\t") + kind->second.toByteArray() + '\t'
            + EscapedForLine(rule.Pattern) + '\t' + EscapedForLine(rule.Reply) + '\n';
    }
    return out;
}

TReplyFileRead ReadReplyFile(QByteArrayView text)
{
    TReplyFileRead read;
    ReadLineFile(text, ReadReplyLine, TReplyLimits::MaxRules, "rules", read.Rules, read.Problems);
    return read;
}

std::optional<TReplyPattern> TReplyPattern::Make(const TReplyRule& rule, QString& error)
{
    TReplyPattern made;
    made.FKind = rule.Kind;
    // An empty pattern would be found at every position.
    if (rule.Pattern.isEmpty()) {
        error = QStringLiteral("the pattern is empty");
        return std::nullopt;
    }
    switch (rule.Kind) {
    case TReplyRule::TKind::Text:
        // Text is compared as UTF-8, so a typed "é" looks for the two bytes C3 A9. In a regex it
        // stands for the single byte E9.
        made.FText = rule.Pattern.toUtf8();
        break;
    case TReplyRule::TKind::Hex: {
        QString which; // a reply's hex is refused in one wording, whatever is wrong in it
        auto bytes = ReadBytePattern(rule.Pattern, which);
        if (!bytes) {
            error = QStringLiteral("the hex pattern is not pairs of hex digits or ??");
            return std::nullopt;
        }
        made.FHex = std::move(*bytes);
        break;
    }
    case TReplyRule::TKind::Regex:
        if (rule.Pattern.startsWith(QStringLiteral("(*"))) {
            error
                = QStringLiteral("a regex may not start with (*: the match limit is the program's");
            return std::nullopt;
        }
        // Received bytes are searched as Latin-1, one character a byte.
        made.FRegex.setPattern(LimitPrefix + rule.Pattern);
        if (!made.FRegex.isValid()) {
            // The offset is counted from the start of the user's own pattern, so the prefix put
            // before it is taken off.
            error = QStringLiteral("%1 (at offset %2)")
                        .arg(made.FRegex.errorString())
                        .arg(made.FRegex.patternErrorOffset() - LimitPrefix.size());
            return std::nullopt;
        }
        break;
    }
    return made;
}

std::optional<std::pair<qsizetype, qsizetype>> TReplyPattern::Find(
    const QByteArray& bytes, qsizetype from) const
{
    switch (FKind) {
    case TReplyRule::TKind::Text: {
        // FText is not empty here, since Make refuses an empty pattern, so a match always covers
        // at least one byte.
        const qsizetype at = bytes.indexOf(FText, from);
        if (at < 0)
            return std::nullopt;
        return std::pair { at, at + FText.size() };
    }
    case TReplyRule::TKind::Hex: {
        const qsizetype length = static_cast<qsizetype>(FHex.size());
        // With 10 bytes and a pattern of 3, the last start tried is 7. With fewer bytes than the
        // pattern the loop does not run.
        for (qsizetype at = from; at + length <= bytes.size(); ++at) {
            // A negative entry matches any byte. The cast matters where char is signed: the byte
            // FF would otherwise be -1 and never equal 255.
            const bool equal = std::equal(FHex.begin(), FHex.end(), bytes.begin() + at,
                [](int want, char got) { return want < 0 || want == static_cast<uint8_t>(got); });
            if (equal)
                return std::pair { at, at + length };
        }
        return std::nullopt;
    }
    case TReplyRule::TKind::Regex: {
        // Latin-1 makes one character of each byte, so positions in the text are also positions in
        // `bytes`.
        const QString text = QString::fromLatin1(bytes);
        // For the pattern a* and the bytes "baa", the match at 0 is empty, so the search goes on
        // from 1 and finds 1 to 3. The whole text is passed each time, so a lookbehind still sees
        // the bytes before `at`.
        for (qsizetype at = from; at <= text.size();) {
            const QRegularExpressionMatch match = FRegex.match(text, at);
            // Running into the match limit also ends up here, as no match.
            if (!match.hasMatch())
                return std::nullopt;
            if (match.capturedLength() > 0)
                return std::pair { match.capturedStart(), match.capturedEnd() };
            // An empty match would fire on nothing, for ever: look past it.
            at = match.capturedStart() + 1;
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// Empty means the rule can be kept. The pattern is checked first, so its problem is the one told
// when the reply is wrong too.
QString ReplyRuleProblem(const TReplyRule& rule)
{
    QString error;
    if (!TReplyPattern::Make(rule, error))
        return QStringLiteral("Pattern: %1").arg(error);
    // Parsed with the same arguments as in TReplyController::Prepare, so a reply accepted here is
    // not skipped there.
    const TTokenResult reply = ParseSendTokens(rule.Reply, false);
    if (!reply.Ok())
        return QStringLiteral("Reply: %1").arg(reply.Error);
    // A reply goes out at once, whole: nothing in it may wait.
    if (!reply.Plan.Plain())
        return QStringLiteral("Reply: a reply takes only data and checksums");
    return {};
}
