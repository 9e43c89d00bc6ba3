/*
 * Converts between bytes and hex text; ByteStrToHexStr builds on AppendHexText, which writes a
 * space after every byte.
 */
#include "app/send/hex_convert.h"

namespace {

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

// Only the ASCII digits and letters count: a full-width "１" is a separator like any other.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

char16_t* WriteHexByte(char16_t* p, unsigned char byte)
{
    p[0] = HexDigits[byte >> 4];
    p[1] = HexDigits[byte & 0x0F];
    return p + 2;
}

} // namespace

QByteArray HexStrToByteStr(QStringView S)
{
    QByteArray result;
    // Enough for the worst case, lone digits between separators: "1 2 3" is 5 characters and 3
    // bytes.
    result.reserve(S.size() / 2 + 1);
    const qsizetype n = S.size();
    qsizetype pos = 0;
    while (pos < n) {
        const int high = HexValue(S[pos].unicode());
        if (high < 0) {
            ++pos;
            continue;
        }
        // A digit without a partner becomes a byte by itself: "123 4" gives 12 03 04. Stepping by
        // two then also skips the separator that ended the run.
        const int low = pos + 1 < n ? HexValue(S[pos + 1].unicode()) : -1;
        result.append(char(low < 0 ? high : high * 16 + low));
        pos += 2;
    }
    return result;
}

QString ByteStrToHexStr(QByteArrayView S)
{
    QString result;
    if (S.isEmpty())
        return result;
    AppendHexText(result, S);
    // Drops the space after the last byte.
    result.chop(1);
    return result;
}

void AppendHexText(QString& out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + 3 * bytes.size());
    // Taken after the resize, which may move the buffer; start is the old length, so existing text
    // stays.
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + start;
    for (const char c : bytes) {
        p = WriteHexByte(p, static_cast<unsigned char>(c));
        *p++ = u' ';
    }
}
