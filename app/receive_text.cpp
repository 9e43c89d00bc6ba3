/*
 * Holds a growing text in chunks of ChunkChars characters, so that appending never moves what is
 * already stored. A chunk starts with one byte a character and is widened to 16 bits when a
 * character above 0xFF arrives, which leaves the other chunks narrow. Append fills the last chunk
 * before opening another, so the chunks before it are full and a position is found by division
 * alone.
 */
#include "app/receive_text.h"

TReceiveText::TReceiveText() = default;
TReceiveText::~TReceiveText() = default;

void TReceiveText::Append(QStringView text)
{
    const char16_t* src = text.utf16();
    qsizetype left = text.size();
    while (left > 0) {
        TChunk& chunk = WritableChunk();
        // At least 1, because WritableChunk never returns a full chunk; that is what ends the
        // loop.
        const qsizetype n = std::min(left, ChunkChars - chunk.Size);
        CopyInto(chunk, src, n);
        src += n;
        left -= n;
        FLength += n;
    }
}

void TReceiveText::Clear()
{
    // Keeping the first buffer makes "empty, then append one block" (auto clear) allocation-free.
    if (FChunks.size() > 1)
        FChunks.erase(FChunks.begin() + 1, FChunks.end());
    // The buffer keeps its width: a chunk that was widened stays wide after Clear.
    if (!FChunks.empty())
        FChunks.front().Size = 0;
    FLength = 0;
}

char16_t TReceiveText::At(qsizetype pos) const
{
    // There is no range check: pos must be from 0 to below the length.
    const TChunk& chunk = FChunks[std::size_t(pos / ChunkChars)];
    const qsizetype offset = pos % ChunkChars;
    return chunk.Wide ? chunk.Wide[offset] : char16_t(chunk.Narrow[offset]);
}

QString TReceiveText::Mid(qsizetype pos, qsizetype count) const
{
    // The position is clamped first, so that the room left for count is never negative. In a text
    // of 10, Mid(8, 5) gives 2 characters.
    pos = std::clamp<qsizetype>(pos, 0, FLength);
    count = std::clamp<qsizetype>(count, 0, FLength - pos);
    QString out(count, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    // Spans come as bytes or as 16-bit units, hence the generic lambda; the copy widens bytes on
    // the way.
    ForEachSpan(pos, pos + count, [&dst](const auto* span, qsizetype n, qsizetype) {
        std::copy(span, span + n, dst);
        dst += n;
    });
    return out;
}

std::size_t TReceiveText::CharBytes() const
{
    std::size_t bytes = 0;
    // Counts whole buffers, not the characters in use, so a chunk holding one character counts in
    // full.
    for (const TChunk& chunk : FChunks)
        bytes += std::size_t(ChunkChars) * (chunk.Wide ? sizeof(char16_t) : 1);
    return bytes;
}

TReceiveText::TChunk& TReceiveText::WritableChunk()
{
    if (FChunks.empty() || FChunks.back().Size == ChunkChars) {
        TChunk chunk;
        chunk.Narrow = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(ChunkChars));
        FChunks.push_back(std::move(chunk));
    }
    return FChunks.back();
}

void TReceiveText::Widen(TChunk& chunk)
{
    chunk.Wide = std::make_unique_for_overwrite<char16_t[]>(std::size_t(ChunkChars));
    // Only the first Size characters are copied; the rest of either buffer was never initialised.
    std::copy(chunk.Narrow.get(), chunk.Narrow.get() + chunk.Size, chunk.Wide.get());
    chunk.Narrow.reset();
}

void TReceiveText::CopyInto(TChunk& chunk, const char16_t* src, qsizetype n)
{
    if (!chunk.Wide) {
        // Two simple loops rather than one with an early exit: both vectorise.
        char16_t all = 0;
        // The OR of the units is above 0xFF exactly when at least one of them is: 0x41 | 0x20AC
        // gives 0x20ED, so the chunk is widened before anything is written.
        for (qsizetype i = 0; i < n; ++i)
            all |= src[i];
        if (all <= 0xFF) {
            uint8_t* dst = chunk.Narrow.get() + chunk.Size;
            for (qsizetype i = 0; i < n; ++i)
                dst[i] = uint8_t(src[i]);
            chunk.Size += n;
            return;
        }
        Widen(chunk);
    }
    std::copy(src, src + n, chunk.Wide.get() + chunk.Size);
    chunk.Size += n;
}
