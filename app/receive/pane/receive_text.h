#pragma once

// The receive pane's text: an append-only sequence of UTF-16 units kept in the one-byte form of
// receive_codes.h, in chunks of fixed size. Text display stays one byte per character whatever
// the data (control pictures and U+FFFD included); hex display keeps the received bytes
// themselves, each standing for its three units "XY ". Runs of text and of hex (segments)
// follow each other in any order, as the display is switched. Chunks are allocated at their
// exact size, so a pane that grows without bound carries no growth slack.

#include "app/receive/pane/receive_codes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TReceiveText {
public:
    static constexpr qsizetype ChunkBytes = qsizetype(1) << 15;

    TReceiveText();
    ~TReceiveText();
    TReceiveText(const TReceiveText&) = delete;
    TReceiveText& operator=(const TReceiveText&) = delete;

    void Append(QStringView text);
    // Appends text already in the one-byte form: `escaped` holds the unit of each Escape code in
    // `codes`, in order.
    void AppendCodes(const uint8_t* codes, qsizetype n, const char16_t* escaped);
    // Appends each byte as its hex text: two upper-case digits and a space.
    void AppendHex(QByteArrayView bytes);
    // Empties the text; the first chunk's memory is kept for the next append.
    void Clear();
    // Drops the units from pos on (in hex, from the byte holding pos), so that the end of the
    // text can be written again: terminal mode rewrites the line being received.
    void TruncateTo(qsizetype pos);

    qsizetype Length() const { return FLength; }
    // The unit at pos (0 <= pos < Length()).
    char16_t At(qsizetype pos) const;
    // The units [pos, pos + count), clamped to the text.
    QString Mid(qsizetype pos, qsizetype count) const;
    // Bytes held for the characters (chunk buffers and escaped units), for tests.
    std::size_t CharBytes() const;

    // Calls f(codes, n, pos, escaped) for consecutive spans in the one-byte form covering
    // [from, to); pos is the text position of the span's first unit, and escaped points at the
    // unit of the span's first Escape code (the rest follow in order). Hex text is handed over
    // spelled out, in pieces of at most a few hundred units.
    template <class F> void ForEachSpan(qsizetype from, qsizetype to, F&& f) const;

    // The stored form itself, for scans that read hex as bytes: calls f(run) for consecutive
    // runs covering [from, to) until f returns false. A hex run holds whole received bytes, so
    // its first unit may lie before `from` and its last after `to`.
    struct TRun {
        const uint8_t* Bytes;
        qsizetype Count; // codes, or hex bytes of three units each
        qsizetype Unit; // text position of the first code or of the first byte's first digit
        const char16_t* Escaped; // the first Escape code's unit (text runs)
        bool Hex;
    };
    template <class F> void ForEachRun(qsizetype from, qsizetype to, F&& f) const;

private:
    struct TChunk {
        std::unique_ptr<uint8_t[]> Bytes;
        qsizetype Used = 0;
        std::vector<char16_t> Escaped;
    };
    // A run of one kind inside one chunk; it ends where the next segment starts.
    struct TSegment {
        qsizetype Unit; // text position of its first unit
        uint32_t Chunk;
        uint32_t Byte; // offset of its first byte in the chunk
        uint32_t FirstEscape; // index in the chunk's Escaped of its first escaped unit
        bool Hex;
    };
    static constexpr qsizetype HexPiece = 256; // bytes spelled out per span

    TChunk& Room(bool hex);
    std::size_t SegmentOf(qsizetype pos) const;
    qsizetype SegmentEnd(std::size_t segment) const;
    qsizetype EscapesBefore(std::size_t segment, qsizetype offset) const;
    static void SpellHex(const uint8_t* bytes, qsizetype n, uint8_t* out);

    std::vector<TChunk> FChunks;
    std::vector<TSegment> FSegments;
    qsizetype FLength = 0;
    // The last rank found, where the next look-up (the wrap going on after an append, the next
    // row painted) usually starts its count.
    struct TRank {
        std::size_t Segment = SIZE_MAX;
        qsizetype Offset = 0;
        qsizetype Escapes = 0;
    };
    mutable TRank FLastRank;
};

template <class F> void TReceiveText::ForEachSpan(qsizetype from, qsizetype to, F&& f) const
{
    if (from >= to)
        return;
    std::size_t index = SegmentOf(from);
    std::array<uint8_t, 3 * HexPiece> spelled;
    while (from < to) {
        const TSegment& segment = FSegments[index];
        const TChunk& chunk = FChunks[segment.Chunk];
        const qsizetype end = std::min(to, SegmentEnd(index));
        const qsizetype offset = from - segment.Unit;
        if (!segment.Hex) {
            const char16_t* escaped = chunk.Escaped.data() + EscapesBefore(index, offset);
            f(chunk.Bytes.get() + segment.Byte + offset, end - from, from, escaped);
            from = end;
        } else {
            // Spell whole bytes and hand over the part that lies in [from, end).
            const qsizetype first = offset / 3;
            const qsizetype bytes
                = std::min<qsizetype>(HexPiece, (end - segment.Unit + 2) / 3 - first);
            SpellHex(chunk.Bytes.get() + segment.Byte + first, bytes, spelled.data());
            const qsizetype skip = offset - 3 * first;
            const qsizetype n = std::min(3 * bytes - skip, end - from);
            f(spelled.data() + skip, n, from, static_cast<const char16_t*>(nullptr));
            from += n;
        }
        if (from == SegmentEnd(index))
            ++index;
    }
}

template <class F> void TReceiveText::ForEachRun(qsizetype from, qsizetype to, F&& f) const
{
    if (from >= to)
        return;
    for (std::size_t index = SegmentOf(from); from < to; ++index) {
        const TSegment& segment = FSegments[index];
        const TChunk& chunk = FChunks[segment.Chunk];
        const qsizetype end = std::min(to, SegmentEnd(index));
        const qsizetype offset = from - segment.Unit;
        const uint8_t* bytes = chunk.Bytes.get() + segment.Byte;
        TRun run;
        if (!segment.Hex) {
            const char16_t* escaped = chunk.Escaped.data() + EscapesBefore(index, offset);
            run = { bytes + offset, end - from, from, escaped, false };
        } else {
            const qsizetype first = offset / 3;
            const qsizetype last = (end - segment.Unit + 2) / 3;
            run = { bytes + first, last - first, segment.Unit + 3 * first, nullptr, true };
        }
        if (!f(run))
            return;
        from = end;
    }
}
