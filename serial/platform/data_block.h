#pragma once
// Data blocks: n + 1 zero-filled bytes carrying n bytes inside a posted message. Ownership
// moves with the message; whoever holds a block last frees it with FreeDataBlock.

#include <cstddef>
#include <cstdint>
#include <memory>

// Null when the memory cannot be had.
uint8_t* AllocDataBlock(size_t n);
// A block holding a copy of the n bytes at `data`: the same content as AllocDataBlock filled
// with them, without zeroing what the copy overwrites at once.
uint8_t* AllocDataBlockCopy(const void* data, size_t n);
// Room for n data bytes, left for the caller to fill, the zero after them, and `tail` more
// bytes, left as they are; null when the memory cannot be had.
uint8_t* AllocDataBlockUnfilled(size_t n, size_t tail = 0);
void FreeDataBlock(void* block);

struct TDataBlockFree {
    void operator()(uint8_t* block) const { FreeDataBlock(block); }
};
// Holds a block until it is handed over with release().
using TDataBlockPtr = std::unique_ptr<uint8_t, TDataBlockFree>;
