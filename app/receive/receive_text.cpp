/*
 * Keeps text in fixed-size chunks and reads it back by position. Append cuts its input at chunk
 * ends, and CopyInto stores each piece as bytes until a unit above 0xFF makes it widen that one
 * chunk. Only the last chunk may be partly filled, so a position divided by ChunkChars gives its
 * chunk directly.
 */
#include "app/receive/receive_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Copies units to dst as bytes while they fit Latin-1; returns how many were copied.
qsizetype NarrowLatin1(const char16_t* src, qsizetype n, uint8_t* dst)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF00));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        // OR-ing both halves lets one test cover 16 units: a high byte stays nonzero if either
        // unit is above 0xFF.
        const __m128i wide = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, zero)) != 0xFFFF)
            break;
        // The pack saturates, so it keeps values intact only because the test above has passed.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
#endif
    // Handles the tail under 16 units, and finds the exact wide unit in a block the vector loop
    // gave up on.
    for (; i < n && src[i] <= 0xFF; ++i)
        dst[i] = uint8_t(src[i]);
    return i;
}

} // namespace

TReceiveText::TReceiveText() = default;
TReceiveText::~TReceiveText() = default;

void TReceiveText::Append(QStringView text)
{
    const char16_t* src = text.utf16();
    qsizetype left = text.size();
    while (left > 0) {
        TChunk& chunk = WritableChunk();
        // With 32760 units in the chunk, 20 more split into 8 here and 12 in a new chunk.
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
    // A widened first chunk stays wide.
    if (!FChunks.empty())
        FChunks.front().Size = 0;
    FLength = 0;
}

char16_t TReceiveText::At(qsizetype pos) const
{
    const TChunk& chunk = FChunks[std::size_t(pos / ChunkChars)];
    const qsizetype offset = pos % ChunkChars;
    return chunk.Wide ? chunk.Wide[offset] : char16_t(chunk.Narrow[offset]);
}

QString TReceiveText::Mid(qsizetype pos, qsizetype count) const
{
    pos = std::clamp<qsizetype>(pos, 0, FLength);
    // Clamped after pos, so the upper bound is never negative.
    count = std::clamp<qsizetype>(count, 0, FLength - pos);
    QString out(count, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    ForEachSpan(pos, pos + count, [&dst](const auto* span, qsizetype n, qsizetype) {
        std::copy(span, span + n, dst);
        dst += n;
    });
    return out;
}

std::size_t TReceiveText::CharBytes() const
{
    std::size_t bytes = 0;
    for (const TChunk& chunk : FChunks)
        bytes += std::size_t(ChunkChars) * (chunk.Wide ? sizeof(char16_t) : 1);
    return bytes;
}

TReceiveText::TChunk& TReceiveText::WritableChunk()
{
    // Adding a chunk may move the others, so a reference returned earlier must not be kept.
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
    std::copy(chunk.Narrow.get(), chunk.Narrow.get() + chunk.Size, chunk.Wide.get());
    chunk.Narrow.reset();
}

void TReceiveText::CopyInto(TChunk& chunk, const char16_t* src, qsizetype n)
{
    if (!chunk.Wide) {
        const qsizetype narrowed = NarrowLatin1(src, n, chunk.Narrow.get() + chunk.Size);
        // Size must grow before Widen, which copies just Size units: for "ab€" it carries over
        // "ab", then "€" is stored wide.
        chunk.Size += narrowed;
        if (narrowed == n)
            return;
        Widen(chunk);
        src += narrowed;
        n -= narrowed;
    }
    std::copy(src, src + n, chunk.Wide.get() + chunk.Size);
    chunk.Size += n;
}
