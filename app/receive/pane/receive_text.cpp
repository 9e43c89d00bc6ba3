/*
 * Keeps the pane's text as byte chunks, with a list of segments telling where in the text each run
 * of codes or hex bytes starts. The appends go through Room, which supplies free space and opens a
 * segment when the kind or the chunk changes; the caller then fills the space and advances Used
 * and FLength. Reading goes the other way: SegmentOf finds the segment, and the offset inside it
 * leads to a code or to a third of a hex byte. Escaped units are found by counting Escape codes
 * from a cached rank, which has to be reset whenever the text gets shorter.
 */
#include "app/receive/pane/receive_text.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace

TReceiveText::TReceiveText() = default;
TReceiveText::~TReceiveText() = default;

// Splits the text at chunk ends: with 10 bytes free and 25 units to add, the first pass stores 10
// and the second 15 in a new chunk.
void TReceiveText::Append(QStringView text)
{
    const char16_t* units = text.utf16();
    qsizetype left = text.size();
    while (left > 0) {
        TChunk& chunk = Room(false);
        const qsizetype n = std::min(left, ChunkBytes - chunk.Used);
        uint8_t* out = chunk.Bytes.get() + chunk.Used;
        for (qsizetype i = 0; i < n; ++i) {
            out[i] = ReceiveCodes::CodeOf(units[i]);
            if (out[i] == ReceiveCodes::Escape)
                chunk.Escaped.push_back(units[i]);
        }
        chunk.Used += n;
        // Raised after Room has run, because Room takes FLength as the start of a segment it
        // opens.
        FLength += n;
        units += n;
        left -= n;
    }
}

void TReceiveText::AppendCodes(const uint8_t* codes, qsizetype n, const char16_t* escaped)
{
    while (n > 0) {
        TChunk& chunk = Room(false);
        const qsizetype take = std::min(n, ChunkBytes - chunk.Used);
        const uint8_t* const end = codes + take;
        std::copy(codes, end, chunk.Bytes.get() + chunk.Used);
        // Each chunk has to hold exactly the units of its own Escape codes, so the piece's escapes
        // are counted before their units are copied.
        const auto escapes = std::count(codes, end, ReceiveCodes::Escape);
        chunk.Escaped.insert(chunk.Escaped.end(), escaped, escaped + escapes);
        escaped += escapes;
        chunk.Used += take;
        FLength += take;
        codes = end;
        n -= take;
    }
}

void TReceiveText::AppendHex(QByteArrayView bytes)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    qsizetype n = bytes.size();
    while (n > 0) {
        TChunk& chunk = Room(true);
        const qsizetype take = std::min(n, ChunkBytes - chunk.Used);
        std::copy(data, data + take, chunk.Bytes.get() + chunk.Used);
        chunk.Used += take;
        FLength += 3 * take;
        data += take;
        n -= take;
    }
}

void TReceiveText::Clear()
{
    // Keeping the first buffer makes "empty, then append one block" (auto clear) allocation-free.
    if (FChunks.size() > 1)
        FChunks.erase(FChunks.begin() + 1, FChunks.end());
    if (!FChunks.empty()) {
        FChunks.front().Used = 0;
        FChunks.front().Escaped.clear();
    }
    FSegments.clear();
    FLength = 0;
    // The rank names its segment by index, and after this the same index stands for other bytes.
    FLastRank = {};
}

void TReceiveText::TruncateTo(qsizetype pos)
{
    if (pos >= FLength)
        return;
    if (pos <= 0) {
        Clear();
        return;
    }
    const std::size_t index = SegmentOf(pos);
    // A copy, because the resize below may remove this segment while its Unit and Chunk are still
    // needed.
    const TSegment segment = FSegments[index];
    TChunk& chunk = FChunks[segment.Chunk];
    qsizetype offset = pos - segment.Unit;
    if (segment.Hex) {
        // A byte is kept whole or not at all: offset 5, the space of the second byte, goes back to
        // 3 and one byte stays.
        offset -= offset % 3;
        chunk.Used = segment.Byte + offset / 3;
    } else {
        // The index of the first escape at the cut is also the number to keep. It is looked up
        // while the segment still exists.
        chunk.Escaped.resize(std::size_t(EscapesBefore(index, offset)));
        chunk.Used = segment.Byte + offset;
    }
    FSegments.resize(offset == 0 ? index : index + 1);
    FChunks.resize(std::size_t(segment.Chunk) + 1);
    if (FChunks.back().Used == 0 && FChunks.size() > 1)
        FChunks.pop_back();
    FLength = segment.Unit + offset;
    FLastRank = {};
}

char16_t TReceiveText::At(qsizetype pos) const
{
    const std::size_t index = SegmentOf(pos);
    const TSegment& segment = FSegments[index];
    const TChunk& chunk = FChunks[segment.Chunk];
    const qsizetype offset = pos - segment.Unit;
    if (segment.Hex) {
        const uint8_t byte = chunk.Bytes[std::size_t(segment.Byte + offset / 3)];
        // The byte 0x4F reads as '4' for 0, 'F' for 1 and a space for 2.
        const int digit = int(offset % 3);
        return digit == 2 ? u' ' : char16_t(HexDigits[digit == 0 ? byte >> 4 : byte & 0xF]);
    }
    const uint8_t code = chunk.Bytes[std::size_t(segment.Byte + offset)];
    if (code != ReceiveCodes::Escape)
        return ReceiveCodes::Units[code];
    return chunk.Escaped[std::size_t(EscapesBefore(index, offset))];
}

QString TReceiveText::Mid(qsizetype pos, qsizetype count) const
{
    // Clamped first, so that the upper limit for count cannot be negative.
    pos = std::clamp<qsizetype>(pos, 0, FLength);
    count = std::clamp<qsizetype>(count, 0, FLength - pos);
    QString out(count, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    ForEachSpan(pos, pos + count,
        [&dst](const uint8_t* codes, qsizetype n, qsizetype, const char16_t* escaped) {
            for (qsizetype i = 0; i < n; ++i)
                *dst++
                    = codes[i] == ReceiveCodes::Escape ? *escaped++ : ReceiveCodes::Units[codes[i]];
        });
    return out;
}

std::size_t TReceiveText::CharBytes() const
{
    std::size_t bytes = 0;
    for (const TChunk& chunk : FChunks)
        bytes += std::size_t(ChunkBytes) + chunk.Escaped.capacity() * sizeof(char16_t);
    return bytes;
}

// The chunk to append to, with room for at least one byte, and a segment of the kind asked
// for open at its end.
TReceiveText::TChunk& TReceiveText::Room(bool hex)
{
    const bool full = FChunks.empty() || FChunks.back().Used == ChunkBytes;
    if (full) {
        if (!FChunks.empty())
            FChunks.back().Escaped.shrink_to_fit();
        TChunk chunk;
        chunk.Bytes = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(ChunkBytes));
        FChunks.push_back(std::move(chunk));
    }
    TChunk& chunk = FChunks.back();
    // A text cut back (TruncateTo) may end in an earlier chunk than the one appended to.
    if (FSegments.empty() || FSegments.back().Hex != hex || full
        || FSegments.back().Chunk + 1 != FChunks.size()) {
        FSegments.push_back({ FLength, uint32_t(FChunks.size() - 1), uint32_t(chunk.Used),
            uint32_t(chunk.Escaped.size()), hex });
    }
    return chunk;
}

std::size_t TReceiveText::SegmentOf(qsizetype pos) const
{
    // Finds the first segment starting after pos and steps one back. With segments at 0, 100 and
    // 250, both 100 and 249 give index 1.
    const auto after = std::upper_bound(FSegments.begin(), FSegments.end(), pos,
        [](qsizetype p, const TSegment& segment) { return p < segment.Unit; });
    return std::size_t(std::max<std::ptrdiff_t>(0, (after - FSegments.begin()) - 1));
}

qsizetype TReceiveText::SegmentEnd(std::size_t segment) const
{
    return segment + 1 < FSegments.size() ? FSegments[segment + 1].Unit : FLength;
}

// The index in its chunk's Escaped of the first escaped unit at or after `offset` in `segment`.
qsizetype TReceiveText::EscapesBefore(std::size_t segment, qsizetype offset) const
{
    const TSegment& found = FSegments[segment];
    const uint8_t* start = FChunks[found.Chunk].Bytes.get() + found.Byte;
    qsizetype from = 0;
    qsizetype escapes = found.FirstEscape;
    // A rank at or before offset in the same segment saves a recount: from 1000 to 1200 just 200
    // bytes are scanned. Otherwise counting starts at the segment's first byte.
    if (FLastRank.Segment == segment && FLastRank.Offset <= offset) {
        from = FLastRank.Offset;
        escapes = FLastRank.Escapes;
    }
    escapes += std::count(start + from, start + offset, ReceiveCodes::Escape);
    // Const look-ups write this too, so even plain readers must stay on one thread.
    FLastRank = { segment, offset, escapes };
    return escapes;
}

void TReceiveText::SpellHex(const uint8_t* bytes, qsizetype n, uint8_t* out)
{
    for (qsizetype i = 0; i < n; ++i) {
        *out++ = uint8_t(HexDigits[bytes[i] >> 4]);
        *out++ = uint8_t(HexDigits[bytes[i] & 0xF]);
        *out++ = ' ';
    }
}
