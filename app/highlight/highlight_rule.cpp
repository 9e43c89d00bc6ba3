/*
 * Checks highlight rules and turns them into JSON text and back. HighlightRuleProblem is the gate
 * for both the editor and ReadHighlightRules, so a stored rule has to pass the same pattern check
 * as a typed one. Regexes are compiled with a match limit put in front, which makes a pattern that
 * backtracks without end fail instead of holding up the program.
 */
#include "app/highlight/highlight_rule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString LimitPrefix
    = QStringLiteral("(*LIMIT_MATCH=%1)").arg(THighlightLimits::RegexMatchLimit);

QString ColourName(const QColor& colour)
{
    // An absent colour is stored as empty text, which reads back as an invalid colour.
    return colour.isValid() ? colour.name() : QString();
}

} // namespace

std::optional<TBytePattern> HighlightBytes(QStringView pattern, QString& error)
{
    return ReadBytePattern(pattern, error, THighlightLimits::MaxPatternBytes);
}

QString LimitedRegex(const QString& pattern)
{
    return LimitPrefix + pattern;
}

QString HighlightRuleProblem(const THighlightRule& rule)
{
    if (rule.Pattern.isEmpty())
        return QStringLiteral("the pattern is empty");
    if (rule.Kind == THighlightRule::TKind::Bytes) {
        QString error;
        return HighlightBytes(rule.Pattern, error) ? QString() : error;
    }
    // The engine reads such options at the start of a pattern, and would still do so right after
    // the prefix.
    if (rule.Pattern.startsWith(QStringLiteral("(*")))
        return QStringLiteral("a regex may not start with (*: the match limit is the program's");
    const QRegularExpression regex(LimitedRegex(rule.Pattern));
    // The engine counts from the start of the prefixed text. With a prefix of 20 characters, an
    // error it puts at 23 is reported at 3, where the user sees it.
    if (!regex.isValid())
        return QStringLiteral("%1 (at offset %2)")
            .arg(regex.errorString())
            .arg(regex.patternErrorOffset() - LimitPrefix.size());
    return {};
}

QString HighlightRulesText(const std::vector<THighlightRule>& rules)
{
    QJsonArray array;
    for (const THighlightRule& rule : rules)
        array.append(QJsonObject {
            { QStringLiteral("on"), rule.On },
            { QStringLiteral("kind"),
                rule.Kind == THighlightRule::TKind::Bytes ? QStringLiteral("bytes")
                                                          : QStringLiteral("regex") },
            { QStringLiteral("pattern"), rule.Pattern },
            { QStringLiteral("foreground"), ColourName(rule.Foreground) },
            { QStringLiteral("background"), ColourName(rule.Background) },
        });
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::vector<THighlightRule> ReadHighlightRules(const QString& text)
{
    std::vector<THighlightRule> rules;
    // Text that is not a JSON array gives an empty one, and so no rules.
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        THighlightRule rule;
        rule.On = object.value(QStringLiteral("on")).toBool(true);
        const QString kind = object.value(QStringLiteral("kind")).toString();
        // A missing or unknown kind drops the rule, as its pattern could not be read with
        // certainty; a missing "on" merely counts as on.
        if (kind != QStringLiteral("regex") && kind != QStringLiteral("bytes"))
            continue;
        rule.Kind = kind == QStringLiteral("bytes") ? THighlightRule::TKind::Bytes
                                                    : THighlightRule::TKind::Regex;
        rule.Pattern = object.value(QStringLiteral("pattern")).toString();
        rule.Foreground = QColor(object.value(QStringLiteral("foreground")).toString());
        rule.Background = QColor(object.value(QStringLiteral("background")).toString());
        // A bad rule costs only itself; those after it are still read.
        if (!HighlightRuleProblem(rule).isEmpty())
            continue;
        rules.push_back(rule);
        // Only kept rules count towards the limit, since the skipped ones never get here.
        if (int(rules.size()) == THighlightLimits::MaxRules)
            break;
    }
    return rules;
}
