// The in-band line-error decoder: each marked sequence, split at every place across reads, and
// the layout of the receive block the marks travel in.

#include "serial/line_mark_decoder.h"
#include "serial/platform/data_block.h"
#include "serial/receive_block.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using K = TLineErrorKind;
using TBytes = std::vector<uint8_t>;
using TMarks = std::vector<std::pair<uint32_t, K>>;

struct TMarkCase {
    const char* Name;
    TBytes Raw;
    // Removes plain zero bytes only; a zero inside a marked sequence still counts as part of it.
    bool DropNull;
    TBytes Data;
    // Offsets index Data, not Raw, and may equal Data's size: a break after the last byte points
    // one past the end.
    TMarks Marks;
};

// In the "zero bytes dropped" case, the zeros around 'a' go and 'a' lands at 0. FF 0 0 is a break
// at 1, the next zero is dropped, and FF 0 'x' keeps 'x' at 1 with a framing mark, so both marks
// share offset 1.
const TMarkCase MarkCases[] = {
    { "plain bytes", { 'a', 0, 'b' }, false, { 'a', 0, 'b' }, {} },
    { "a real 0xFF is one byte", { 'a', 0xFF, 0xFF, 'b' }, false, { 'a', 0xFF, 'b' }, {} },
    { "several 0xFF", { 0xFF, 0xFF, 0xFF, 0xFF }, false, { 0xFF, 0xFF }, {} },
    { "framing or parity marks its byte", { 'a', 0xFF, 0, 'x', 'b' }, false, { 'a', 'x', 'b' },
        { { 1, K::Framing } } },
    { "a marked 0xFF", { 0xFF, 0, 0xFF }, false, { 0xFF }, { { 0, K::Framing } } },
    { "a break points at the next byte", { 'a', 0xFF, 0, 0, 'b' }, false, { 'a', 'b' },
        { { 1, K::Break } } },
    { "a break at the end", { 'a', 0xFF, 0, 0 }, false, { 'a' }, { { 1, K::Break } } },
    { "breaks and errors in a row", { 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 'e', 0xFF, 0xFF }, false,
        { 'e', 0xFF }, { { 0, K::Break }, { 0, K::Break }, { 0, K::Framing } } },
    { "zero bytes dropped, marks kept in place", { 0, 'a', 0, 0xFF, 0, 0, 0, 0xFF, 0, 'x' }, true,
        { 'a', 'x' }, { { 1, K::Break }, { 1, K::Framing } } },
    { "an escape before another byte is dropped", { 'a', 0xFF, 'b' }, false, { 'a', 'b' }, {} },
};

void ExpectDecoded(const TMarkCase& c, const TBytes& data, const std::vector<TLineErrorMark>& marks)
{
    EXPECT_EQ(data, c.Data);
    TMarks got;
    for (const TLineErrorMark& m : marks)
        got.emplace_back(m.Offset, m.Kind);
    EXPECT_EQ(got, c.Marks);
}

// Decodes the raw bytes as reads of the given sizes; offsets are kept relative to the start.
void DecodeInReads(const TMarkCase& c, const std::vector<size_t>& reads)
{
    TLineMarkDecoder decoder;
    TBytes data;
    std::vector<TLineErrorMark> marks;
    size_t at = 0;
    for (size_t size : reads) {
        // Decode rewrites the buffer it is given, so each read works on a copy and the case's raw
        // bytes stay whole for the next split.
        TBytes piece(c.Raw.begin() + static_cast<ptrdiff_t>(at),
            c.Raw.begin() + static_cast<ptrdiff_t>(at + size));
        // The kept bytes are moved to the front of the piece. Passing data.size() as the base
        // makes offsets count from the start of the stream: with 'a' FF 0 | 'x' 'b', the first
        // read keeps one byte, and the second starts at base 1 and marks 'x' at 1.
        size_t kept = decoder.Decode(piece.data(), piece.size(), data.size(), c.DropNull, marks);
        data.insert(data.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(kept));
        // Advances by the raw size, not by the kept count, which is smaller whenever a sequence
        // was decoded.
        at += size;
    }
    ExpectDecoded(c, data, marks);
    EXPECT_FALSE(decoder.Midway());
}

TEST(LineMarkDecoder, EachSequenceDecodesTheSameWhereverTheReadsSplitIt)
{
    for (const TMarkCase& c : MarkCases) {
        SCOPED_TRACE(c.Name);
        DecodeInReads(c, { c.Raw.size() });
        // Cuts run from 1 to size - 1, so neither read is empty.
        for (size_t cut = 1; cut < c.Raw.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            DecodeInReads(c, { cut, c.Raw.size() - cut });
        }
        // One byte per read splits a three-byte sequence at both of its inner places at once,
        // which a single cut cannot do.
        DecodeInReads(c, std::vector<size_t>(c.Raw.size(), 1));
    }
}

TEST(LineMarkDecoder, IsMidwayOnlyInsideASequence)
{
    TLineMarkDecoder decoder;
    std::vector<TLineErrorMark> marks;
    uint8_t escape[] = { 'a', 0xFF };
    EXPECT_EQ(decoder.Decode(escape, 2, 0, false, marks), 1u);
    EXPECT_TRUE(decoder.Midway());
    uint8_t zero[] = { 0 };
    // After FF 0 the decoder still cannot tell a break from a marked byte; the next byte decides,
    // so nothing is kept or marked yet.
    EXPECT_EQ(decoder.Decode(zero, 1, 1, false, marks), 0u);
    EXPECT_TRUE(decoder.Midway());
    decoder.Reset();
    EXPECT_FALSE(decoder.Midway());
    uint8_t plain[] = { 0, 'b' };
    // Had the state survived, this zero would have completed FF 0 0 as a break, leaving one mark
    // and only 'b' kept.
    EXPECT_EQ(decoder.Decode(plain, 2, 1, false, marks), 2u) << "after a reset, bytes are plain";
    EXPECT_TRUE(marks.empty());
}

TEST(ReceiveBlock, DataInfoAndMarksKeepTheirOwnPlaces)
{
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1234567));
    // With the zero after the data, 7 bytes fill exactly eight and 8 bytes run one over, so what
    // follows the data is tried at different alignments.
    for (size_t n : { 0u, 1u, 7u, 8u, 2048u }) {
        for (size_t count : { 0u, 1u, 5u }) {
            SCOPED_TRACE(std::to_string(n) + " bytes, " + std::to_string(count) + " marks");
            uint8_t* block = AllocReceiveBlock(n, at, count);
            ASSERT_NE(block, nullptr);
            for (size_t i = 0; i < n; ++i)
                block[i] = static_cast<uint8_t>(0xA5 ^ i);
            TLineErrorMark* marks = ReceiveBlockMarks(block, n);
            // Marks are written after the data and before the checks, so an overlap between the
            // areas would show up as a changed byte, time or count.
            for (size_t i = 0; i < count; ++i)
                marks[i] = { static_cast<uint32_t>(i * 3), K::Overrun };
            EXPECT_EQ(block[n], 0) << "the zero after the data";
            EXPECT_EQ(ReceiveBlockInfo(block, n).ReadAt, at);
            EXPECT_EQ(ReceiveBlockInfo(block, n).MarkCount, count);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(block[i], static_cast<uint8_t>(0xA5 ^ i)) << i;
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(marks[i].Offset, i * 3);
            FreeDataBlock(block);
        }
    }
}

} // namespace
