/*
 * Replaces backslash escapes in typed bytes by the bytes they stand for, in one pass from left to
 * right. ReadEscape judges the escape at one place, and ExpandEscapes either takes its byte and
 * skips its whole length or keeps the backslash and counts it as invalid.
 */
#include "app/send/tokens/escapes.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte an escape at typed[i] (a backslash) stands for and its length; length 0 if invalid.
qsizetype ReadEscape(QByteArrayView typed, qsizetype i, char& byte)
{
    if (i + 1 >= typed.size())
        return 0;
    switch (typed[i + 1]) {
    case 'r':
        byte = '\r';
        return 2;
    case 'n':
        byte = '\n';
        return 2;
    case 't':
        byte = '\t';
        return 2;
    case '\\':
        byte = '\\';
        return 2;
    case 'x': {
        if (i + 3 >= typed.size())
            return 0;
        const int high = HexDigit(typed[i + 2]);
        const int low = HexDigit(typed[i + 3]);
        if (high < 0 || low < 0)
            return 0;
        // \x41 gives 4 * 16 + 1 = 65, the letter A.
        byte = static_cast<char>(high * 16 + low);
        return 4;
    }
    default:
        return 0;
    }
}

} // namespace

TEscaped ExpandEscapes(QByteArrayView typed)
{
    TEscaped out;
    // An escape never grows when expanded, so the typed size is enough.
    out.Bytes.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size();) {
        char byte = 0;
        const qsizetype length = typed[i] == '\\' ? ReadEscape(typed, i, byte) : 0;
        if (length > 0) {
            out.Bytes += byte;
            i += length;
            continue;
        }
        // Only the backslash is consumed here; what follows is read afresh, so in \x4\n the x4
        // stays as typed and the \n still becomes a line feed.
        if (typed[i] == '\\') {
            if (out.FirstInvalid < 0)
                out.FirstInvalid = i;
            ++out.InvalidCount;
        }
        out.Bytes += typed[i++];
    }
    return out;
}
