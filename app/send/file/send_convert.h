#pragma once

// The bytes that "Send File" sends for a text file, made piece by piece: with a UTF-8 mark the
// bytes after it, with a UTF-16 mark (either order) the text in UTF-8 (a surrogate without its
// partner, or an odd last byte after a whole character, as U+FFFD), without a mark the file's own
// bytes; cut at the first NUL character; CR LF, a lone CR and a lone LF each end a line, and every
// line is ended by CR LF, the last included; an empty file gives nothing.
//
// The file may be cut into pieces anywhere: the bytes made are the same for every cut.

#include <QByteArray>
#include <QByteArrayView>

class TSendConverter {
public:
    // Converts the next piece of the file, appending to `out`. Does nothing once Cut().
    void Feed(QByteArrayView piece, QByteArray& out);
    // The file has ended: appends what the bytes held back give, and the last line end.
    void Finish(QByteArray& out);
    // A NUL was met: nothing after it is sent, so the rest of the file need not be read.
    bool Cut() const { return FCut; }

private:
    enum class TMode { Undecided, Bytes, Utf16LE, Utf16BE };

    void Decide(QByteArray& out);
    void FeedBytes(QByteArrayView bytes, QByteArray& out);
    void FeedUtf16(QByteArrayView bytes, QByteArray& out);
    void PutUnit(char16_t unit, QByteArray& out);
    void PutCodePoint(char32_t code, QByteArray& out);
    void PutLineEnd(char c, QByteArray& out);

    TMode FMode = TMode::Undecided;
    QByteArray FHead; // the first bytes, until the mark can be told
    bool FCut = false;
    bool FAfterCr = false; // an LF that comes next belongs to the CR before it
    bool FLineOpen = false; // text after the last line end, which still needs its CR LF
    bool FHasOddByte = false;
    bool FUnitSeen = false; // a whole UTF-16 unit came after the mark
    unsigned char FOddByte = 0;
    char16_t FHighSurrogate = 0; // 0: none waits for its partner
};
