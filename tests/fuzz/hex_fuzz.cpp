// Feeds arbitrary input to the hex parser and to the rules' byte-pattern reader as UTF-16 and as
// UTF-8 text, and checks the formatter and both readers against each other on the input's own
// bytes.

#include "app/rules/byte_pattern.h"
#include "app/send/hex_convert.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The same rule seen as runs: each maximal run of digits pairs from the left, an odd run ends in a
// lone digit. Written apart from the parser so the two can disagree.
QByteArray ParseByRuns(QStringView text, qsizetype& digits)
{
    QByteArray bytes;
    digits = 0;
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && IsHexDigit(text[i].unicode());
        digits += digit;
        if (digit && runStart < 0)
            runStart = i;
        if (digit || runStart < 0)
            continue;
        for (qsizetype j = runStart; j < i; j += 2) {
            const QString pair = text.sliced(j, std::min<qsizetype>(2, i - j)).toString();
            bytes.append(char(pair.toUInt(nullptr, 16)));
        }
        runStart = -1;
    }
    return bytes;
}

void CheckParser(QStringView text)
{
    qsizetype digits = 0;
    const QByteArray expected = ParseByRuns(text, digits);
    const QByteArray bytes = HexStrToByteStr(text);
    Check(bytes.size() <= digits);
    Check(bytes == expected);
}

// The byte-pattern rule seen as words apart by spaces, each of whole pairs.
std::optional<TBytePattern> PatternByWords(QStringView text)
{
    TBytePattern bytes;
    for (const QStringView word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (word.size() % 2 != 0)
            return std::nullopt;
        for (qsizetype i = 0; i < word.size(); i += 2) {
            const QStringView pair = word.sliced(i, 2);
            if (pair == u"??") {
                bytes.push_back(-1);
                continue;
            }
            if (!IsHexDigit(pair[0].unicode()) || !IsHexDigit(pair[1].unicode()))
                return std::nullopt;
            bytes.push_back(static_cast<int>(pair.toString().toUInt(nullptr, 16)));
        }
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

void CheckBytePattern(QStringView text)
{
    QString error;
    const auto bytes = ReadBytePattern(text, error);
    const auto expected = PatternByWords(text);
    Check(bytes == expected);
    if (!bytes) {
        Check(!error.isEmpty());
        return;
    }
    const qsizetype count = static_cast<qsizetype>(bytes->size());
    Check(ReadBytePattern(text, error, count) == bytes);
    Check(!ReadBytePattern(text, error, count - 1));
    Check(error == QStringLiteral("the pattern is longer than %1 bytes").arg(count - 1));
    QString spelled;
    for (const int byte : *bytes)
        spelled += byte < 0 ? QStringLiteral("?? ")
                            : QStringLiteral("%1 ").arg(byte, 2, 16, QChar(u'0'));
    Check(ReadBytePattern(spelled, error) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * 2);
    CheckParser(utf16);
    CheckParser(QString::fromUtf8(input));
    CheckBytePattern(utf16);
    CheckBytePattern(QString::fromUtf8(input));

    const QString hex = ByteStrToHexStr(input);
    Check(hex.size() == (size == 0 ? 0 : qsizetype(size) * 3 - 1));
    Check(HexStrToByteStr(hex) == input);
    QString error;
    const auto pattern = ReadBytePattern(hex, error);
    Check(pattern.has_value() == (size > 0));
    Check(!pattern
        || std::equal(pattern->begin(), pattern->end(), input.begin(), input.end(),
            [](int want, char got) { return want == static_cast<uint8_t>(got); }));
    QString pane = QStringLiteral("AB ");
    AppendHexText(pane, input);
    Check(pane == QStringLiteral("AB ") + hex + (size == 0 ? QString() : QStringLiteral(" ")));
    return 0;
}
