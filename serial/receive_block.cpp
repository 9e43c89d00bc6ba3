/*
 * Places the info and the marks behind the data and its closing zero in one allocation. Their
 * offsets are recomputed from n, so the accessors need the same n the block was allocated with.
 */
#include "serial/receive_block.h"

#include "serial/platform/data_block.h"

#include <new>

namespace {

size_t InfoOffset(size_t n)
{
    constexpr size_t align = alignof(TReceiveBlockInfo);
    // Rounds n + 1 up to the alignment: at 8, n = 10 gives 16.
    return (n + 1 + align - 1) / align * align;
}

size_t MarksOffset(size_t n)
{
    constexpr size_t align = alignof(TLineErrorMark);
    return (InfoOffset(n) + sizeof(TReceiveBlockInfo) + align - 1) / align * align;
}

} // namespace

uint8_t* AllocReceiveBlock(size_t n, std::chrono::system_clock::time_point readAt, size_t markCount)
{
    // Keeps the offset sums from wrapping and the count within MarkCount's 32 bits.
    if (n > SIZE_MAX / 2 || markCount > UINT32_MAX)
        return nullptr;
    // One allocation: the data block, then the tail for the info and the marks.
    uint8_t* block
        = AllocDataBlockUnfilled(n, MarksOffset(n) + markCount * sizeof(TLineErrorMark) - n - 1);
    if (!block)
        return nullptr;
    new (block + InfoOffset(n)) TReceiveBlockInfo { readAt, static_cast<uint32_t>(markCount) };
    return block;
}

TReceiveBlockInfo& ReceiveBlockInfo(uint8_t* block, size_t n)
{
    return *std::launder(reinterpret_cast<TReceiveBlockInfo*>(block + InfoOffset(n)));
}

TLineErrorMark* ReceiveBlockMarks(uint8_t* block, size_t n)
{
    return reinterpret_cast<TLineErrorMark*>(block + MarksOffset(n));
}
