/*
 * Converts a file to the bytes to send while it is being read. Feed holds back the first three
 * bytes, Decide picks the mode by them, and later pieces go straight to FeedBytes or FeedUtf16.
 * What a piece breaks off in the middle, such as a CR before its LF, half a UTF-16 unit or a high
 * surrogate, is kept in fields for the next one. Finish has to follow the last piece, as it gives
 * out what is still held and closes an open line.
 */
#include "app/send/file/send_convert.h"

#include <QChar>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype MarkBytes = 3;

// Surrogates never come here: a pair arrives joined, a lone one as U+FFFD.
void AppendUtf8(char32_t code, QByteArray& out)
{
    char bytes[4];
    int n = 0;
    if (code < 0x80) {
        bytes[n++] = char(code);
    } else if (code < 0x800) {
        // The shift binds tighter than the bar: for U+00E9 the bytes are C0 | 03 = C3 and 80 | 29
        // = A9, in hex.
        bytes[n++] = char(0xC0 | code >> 6);
        bytes[n++] = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[n++] = char(0xE0 | code >> 12);
        bytes[n++] = char(0x80 | (code >> 6 & 0x3F));
        bytes[n++] = char(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | code >> 18);
        bytes[n++] = char(0x80 | (code >> 12 & 0x3F));
        bytes[n++] = char(0x80 | (code >> 6 & 0x3F));
        bytes[n++] = char(0x80 | (code & 0x3F));
    }
    out.append(bytes, n);
}

bool IsSpecial(char c)
{
    return c == '\0' || c == '\r' || c == '\n';
}

} // namespace

void TSendConverter::Feed(QByteArrayView piece, QByteArray& out)
{
    if (FCut || piece.isEmpty())
        return;
    if (FMode == TMode::Undecided) {
        // If the first piece has 1 byte it is held whole; a second of 5 bytes then gives 2 to the
        // head, and its other 3 go on below.
        const qsizetype take = std::min(MarkBytes - FHead.size(), piece.size());
        FHead.append(piece.first(take));
        piece = piece.sliced(take);
        if (FHead.size() < MarkBytes)
            return;
        Decide(out);
        if (FCut)
            return;
    }
    if (FMode == TMode::Bytes)
        FeedBytes(piece, out);
    else
        FeedUtf16(piece, out);
}

void TSendConverter::Finish(QByteArray& out)
{
    // A file shorter than three bytes never filled the head, so its mode is chosen only now.
    if (FMode == TMode::Undecided)
        Decide(out);
    if (!FCut && FHighSurrogate != 0)
        PutCodePoint(QChar::ReplacementCharacter, out);
    // A text of one byte alone gives nothing at all, as the whole-file decoding did.
    if (!FCut && FHasOddByte && FUnitSeen)
        PutCodePoint(QChar::ReplacementCharacter, out);
    FHighSurrogate = 0;
    FHasOddByte = false;
    // Done after a cut as well: the text before the NUL still gets its line end.
    if (FLineOpen)
        out.append("\r\n", 2);
    FLineOpen = false;
}

// The mark is checked UTF-8 first, then UTF-16 little-endian, then big-endian; it is dropped,
// and what the head holds after it is converted in the chosen mode.
void TSendConverter::Decide(QByteArray& out)
{
    const QByteArray head = std::exchange(FHead, {});
    qsizetype skip = 0;
    FMode = TMode::Bytes;
    if (head.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        FMode = TMode::Utf16LE;
        skip = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        FMode = TMode::Utf16BE;
        skip = 2;
    }
    // After a two-byte mark one byte of a full head is left: the first half of a unit, which
    // FeedUtf16 holds until its other half comes.
    const QByteArrayView rest = QByteArrayView(head).sliced(skip);
    if (FMode == TMode::Bytes)
        FeedBytes(rest, out);
    else
        FeedUtf16(rest, out);
}

void TSendConverter::FeedBytes(QByteArrayView bytes, QByteArray& out)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype run = i;
        while (run < bytes.size() && !IsSpecial(bytes[run]))
            ++run;
        // An empty run must leave FAfterCr alone, so that a CR at the end of one piece still meets
        // its LF at the start of the next.
        if (run > i) {
            out.append(bytes.data() + i, run - i);
            FAfterCr = false;
            FLineOpen = true;
        }
        if (run == bytes.size())
            return;
        if (bytes[run] == '\0') {
            FCut = true;
            return;
        }
        PutLineEnd(bytes[run], out);
        i = run + 1;
    }
}

void TSendConverter::FeedUtf16(QByteArrayView bytes, QByteArray& out)
{
    const bool little = FMode == TMode::Utf16LE;
    for (qsizetype i = 0; i < bytes.size() && !FCut; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!FHasOddByte) {
            FOddByte = byte;
            FHasOddByte = true;
            continue;
        }
        FHasOddByte = false;
        FUnitSeen = true;
        // FOddByte is the earlier byte: 41 00 makes U+0041 in little-endian order, 00 41 in
        // big-endian.
        PutUnit(little ? char16_t(FOddByte | byte << 8) : char16_t(FOddByte << 8 | byte), out);
    }
    if (FCut)
        FHasOddByte = false;
}

void TSendConverter::PutUnit(char16_t unit, QByteArray& out)
{
    if (FHighSurrogate != 0) {
        // D83D then DE00 join into U+1F600. D83D then 0041 give U+FFFD, and the 0041 goes on below
        // as a unit of its own; a second high surrogate would be held there in turn.
        const char16_t high = std::exchange(FHighSurrogate, 0);
        if (QChar::isLowSurrogate(unit)) {
            PutCodePoint(QChar::surrogateToUcs4(high, unit), out);
            return;
        }
        PutCodePoint(QChar::ReplacementCharacter, out);
    }
    if (unit == 0)
        FCut = true;
    else if (QChar::isHighSurrogate(unit))
        FHighSurrogate = unit;
    else if (QChar::isLowSurrogate(unit))
        PutCodePoint(QChar::ReplacementCharacter, out);
    else if (unit == u'\r' || unit == u'\n')
        PutLineEnd(char(unit), out);
    else
        PutCodePoint(unit, out);
}

void TSendConverter::PutCodePoint(char32_t code, QByteArray& out)
{
    AppendUtf8(code, out);
    FAfterCr = false;
    FLineOpen = true;
}

void TSendConverter::PutLineEnd(char c, QByteArray& out)
{
    // CR LF LF makes two line ends: the CR writes the first, the LF after it is swallowed and
    // clears the flag, and the last LF writes the second.
    if (c == '\n' && FAfterCr) {
        FAfterCr = false;
        return;
    }
    out.append("\r\n", 2);
    FAfterCr = c == '\r';
    FLineOpen = false;
}
