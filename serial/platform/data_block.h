#pragma once
// Data blocks: n + 1 zero-filled bytes carrying n bytes inside a posted message. Ownership
// moves with the message; whoever holds a block last frees it with FreeDataBlock.

#include <cstddef>
#include <cstdint>
#include <memory>

// Null when the memory cannot be had.
uint8_t* AllocDataBlock(size_t n);
void FreeDataBlock(void* block);

struct TDataBlockFree {
    void operator()(uint8_t* block) const { FreeDataBlock(block); }
};
// Holds a block until it is handed over with release().
using TDataBlockPtr = std::unique_ptr<uint8_t, TDataBlockFree>;
