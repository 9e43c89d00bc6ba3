// Feeds arbitrary input to the hex parser as UTF-16 and as UTF-8 text, and checks the formatter
// and the parser against each other on the input's own bytes.

#include "app/send/hex_convert.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * 2);
    CheckParser(utf16);
    CheckParser(QString::fromUtf8(input));

    const QString hex = ByteStrToHexStr(input);
    Check(hex.size() == (size == 0 ? 0 : qsizetype(size) * 3 - 1));
    Check(HexStrToByteStr(hex) == input);
    QString pane = QStringLiteral("AB ");
    AppendHexText(pane, input);
    Check(pane == QStringLiteral("AB ") + hex + (size == 0 ? QString() : QStringLiteral(" ")));
    return 0;
}
