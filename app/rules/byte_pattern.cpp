/*
 * Turns a typed byte pattern into one int per byte, walking the text once from left to right.
 * Spaces are skipped between pairs; anything else has to start a pair. The first pair that fails
 * ends the read, with the reason in the error and no partial pattern returned.
 */
#include "app/rules/byte_pattern.h"

namespace {

// ASCII only: a full-width digit is no digit here.
int DigitValue(QChar c)
{
    constexpr QStringView Digits = u"0123456789abcdefABCDEF";
    const qsizetype at = Digits.indexOf(c);
    // Lower case sits at 10 to 15 and upper case at 16 to 21, so "b" gives 11 and "B" gives 17 - 6
    // = 11; a character not found stays -1.
    return at < 16 ? static_cast<int>(at) : static_cast<int>(at) - 6;
}

QString Place(QStringView text, qsizetype at)
{
    return QStringLiteral("\"%1\" at %2").arg(text.mid(at, 1).toString()).arg(at + 1);
}

} // namespace

std::optional<TBytePattern> ReadBytePattern(QStringView text, QString& error, qsizetype mostBytes)
{
    TBytePattern bytes;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        // A space cannot split a pair: "A A" stops at its first A. The size test also keeps text[i
        // + 1] below inside the text.
        if (i + 1 >= text.size() || text[i + 1] == u' ') {
            error = Place(text, i)
                + QStringLiteral(" is half a byte: a byte is two hex digits, or ?? for any");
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
            const int high = DigitValue(text[i]);
            const int low = DigitValue(text[i + 1]);
            if (high < 0 || low < 0) {
                error = Place(text, high < 0 ? i : i + 1)
                    + QStringLiteral(" is not a hex digit (0-9, A-F) or ?");
                return std::nullopt;
            }
            bytes.push_back(high * 16 + low);
        }
        i += 2;
        // Tested after the push, so a pattern of exactly mostBytes passes.
        if (static_cast<qsizetype>(bytes.size()) > mostBytes) {
            error = QStringLiteral("the pattern is longer than %1 bytes").arg(mostBytes);
            return std::nullopt;
        }
    }
    // Spaces alone end here too.
    if (bytes.empty()) {
        error = QStringLiteral("the byte pattern is empty");
        return std::nullopt;
    }
    return bytes;
}
