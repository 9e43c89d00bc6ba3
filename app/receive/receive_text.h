#pragma once

// The receive pane's text: an append-only sequence of UTF-16 code units kept in fixed-size chunks.
// A chunk holds one byte per character while every character in it fits Latin-1 (all of hex
// display and plain ASCII text), and two bytes once a wider character arrives. Chunks are
// allocated at their exact size, so a pane that grows without bound carries no growth slack.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TReceiveText {
public:
    static constexpr qsizetype ChunkChars = qsizetype(1) << 15;

    TReceiveText();
    ~TReceiveText();
    TReceiveText(const TReceiveText&) = delete;
    TReceiveText& operator=(const TReceiveText&) = delete;

    void Append(QStringView text);
    // Empties the text; the first chunk's memory is kept for the next append.
    void Clear();

    qsizetype Length() const { return FLength; }
    // The code unit at pos (0 <= pos < Length()).
    char16_t At(qsizetype pos) const;
    // The code units [pos, pos + count), clamped to the text.
    QString Mid(qsizetype pos, qsizetype count) const;
    // Bytes held for the characters (chunk buffers only).
    std::size_t CharBytes() const;

    // Calls f(const uint8_t*, n, pos) or f(const char16_t*, n, pos) for consecutive spans covering
    // [from, to); pos is the text position of the span's first unit.
    template <class F> void ForEachSpan(qsizetype from, qsizetype to, F&& f) const;

private:
    struct TChunk {
        std::unique_ptr<uint8_t[]> Narrow;
        std::unique_ptr<char16_t[]> Wide;
        qsizetype Size = 0;
    };

    TChunk& WritableChunk();
    static void Widen(TChunk& chunk);
    static void CopyInto(TChunk& chunk, const char16_t* src, qsizetype n);

    std::vector<TChunk> FChunks;
    qsizetype FLength = 0;
};

template <class F> void TReceiveText::ForEachSpan(qsizetype from, qsizetype to, F&& f) const
{
    while (from < to) {
        const TChunk& chunk = FChunks[std::size_t(from / ChunkChars)];
        const qsizetype offset = from % ChunkChars;
        const qsizetype n = std::min(to - from, chunk.Size - offset);
        if (chunk.Wide)
            f(chunk.Wide.get() + offset, n, from);
        else
            f(chunk.Narrow.get() + offset, n, from);
        from += n;
    }
}
