#include "serial/platform/data_block.h"

#include <cstdlib>

uint8_t* AllocDataBlock(size_t n)
{
    if (n == SIZE_MAX)
        return nullptr;
    // calloc: the byte after the data is the terminating zero the receivers may rely on.
    return static_cast<uint8_t*>(std::calloc(n + 1, 1));
}

void FreeDataBlock(void* block)
{
    std::free(block);
}
