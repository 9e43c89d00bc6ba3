#include "serial/platform/data_block.h"

#include <cstdlib>
#include <cstring>

uint8_t* AllocDataBlock(size_t n)
{
    if (n == SIZE_MAX)
        return nullptr;
    // calloc: the byte after the data is the terminating zero the receivers may rely on.
    return static_cast<uint8_t*>(std::calloc(n + 1, 1));
}

uint8_t* AllocDataBlockUnfilled(size_t n, size_t tail)
{
    if (n == SIZE_MAX || tail > SIZE_MAX - n - 1)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(n + 1 + tail));
    if (block)
        block[n] = 0;
    return block;
}

uint8_t* AllocDataBlockCopy(const void* data, size_t n)
{
    uint8_t* block = AllocDataBlockUnfilled(n);
    if (block && n > 0)
        std::memcpy(block, data, n);
    return block;
}

void FreeDataBlock(void* block)
{
    std::free(block);
}
