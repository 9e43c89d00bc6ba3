#include "app/highlight/highlight_rule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString LimitPrefix
    = QStringLiteral("(*LIMIT_MATCH=%1)").arg(THighlightLimits::RegexMatchLimit);

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString Place(QStringView text, qsizetype at)
{
    return QStringLiteral("\"%1\" at %2").arg(text.mid(at, 1).toString()).arg(at + 1);
}

QString ColourName(const QColor& colour)
{
    return colour.isValid() ? colour.name() : QString();
}

} // namespace

std::optional<TBytePattern> ParseBytePattern(QStringView text, QString& error)
{
    TBytePattern bytes;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] == u' ') {
            error = Place(text, i)
                + QStringLiteral(" is half a byte: a byte is two hex digits, "
                                 "or ?? for any");
            return std::nullopt;
        }
        if (text[i] == u'?' || text[i + 1] == u'?') {
            if (text[i] != text[i + 1]) {
                error = Place(text, text[i] == u'?' ? i : i + 1)
                    + QStringLiteral(" stands alone: any byte is ??");
                return std::nullopt;
            }
            bytes.push_back(-1);
        } else {
            const int high = HexDigit(text[i]);
            const int low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0) {
                error = Place(text, high < 0 ? i : i + 1)
                    + QStringLiteral(" is not a hex digit (0-9, A-F) or ?");
                return std::nullopt;
            }
            bytes.push_back(high * 16 + low);
        }
        i += 2;
        if (qsizetype(bytes.size()) > THighlightLimits::MaxPatternBytes) {
            error = QStringLiteral("the pattern is longer than %1 bytes")
                        .arg(THighlightLimits::MaxPatternBytes);
            return std::nullopt;
        }
    }
    if (bytes.empty()) {
        error = QStringLiteral("the byte pattern is empty");
        return std::nullopt;
    }
    return bytes;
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
        return ParseBytePattern(rule.Pattern, error) ? QString() : error;
    }
    if (rule.Pattern.startsWith(QStringLiteral("(*")))
        return QStringLiteral("a regex may not start with (*: the match limit is the program's");
    const QRegularExpression regex(LimitedRegex(rule.Pattern));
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
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        THighlightRule rule;
        rule.On = object.value(QStringLiteral("on")).toBool(true);
        const QString kind = object.value(QStringLiteral("kind")).toString();
        if (kind != QStringLiteral("regex") && kind != QStringLiteral("bytes"))
            continue;
        rule.Kind = kind == QStringLiteral("bytes") ? THighlightRule::TKind::Bytes
                                                    : THighlightRule::TKind::Regex;
        rule.Pattern = object.value(QStringLiteral("pattern")).toString();
        rule.Foreground = QColor(object.value(QStringLiteral("foreground")).toString());
        rule.Background = QColor(object.value(QStringLiteral("background")).toString());
        if (!HighlightRuleProblem(rule).isEmpty())
            continue;
        rules.push_back(rule);
        if (int(rules.size()) == THighlightLimits::MaxRules)
            break;
    }
    return rules;
}
