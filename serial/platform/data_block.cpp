#include "serial/platform/data_block.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

// Each block follows a header holding its capacity, so that a freed block can be told apart.
constexpr size_t HeaderSize = alignof(std::max_align_t);

// Freed blocks of the send size (a hand-over of up to 65535 bytes) are kept for the next ones.
// Given back to the heap, a stream's blocks are returned to the system as the writer frees them,
// and each block of the next stretch pays a page fault per page on first touch: on a fast line
// that cost more than the write() calls. Smaller blocks go to the heap as before.
constexpr size_t PooledCapacity = 65536;
constexpr size_t PooledFrom = PooledCapacity / 2 + 1; // never more than twice what is asked
constexpr size_t MaxPooled = 64; // 4 MiB kept at most

// Trivially destructible, so that blocks freed during the process's exit still find it.
class TBlockPool {
public:
    void* Take()
    {
        std::lock_guard lock(FLock);
        if (FCount == 0)
            return nullptr;
        void* raw = FFree[--FCount];
        ASAN_UNPOISON_MEMORY_REGION(raw, HeaderSize + PooledCapacity);
        return raw;
    }

    bool Keep(void* raw)
    {
        std::lock_guard lock(FLock);
        if (FCount == MaxPooled)
            return false;
        ASAN_POISON_MEMORY_REGION(raw, HeaderSize + PooledCapacity);
        FFree[FCount++] = raw;
        return true;
    }

private:
    std::mutex FLock;
    void* FFree[MaxPooled] = {};
    size_t FCount = 0;
};

constinit TBlockPool Pool;

// Room for `size` bytes after the header; null when the memory cannot be had.
uint8_t* Allocate(size_t size, bool zeroed)
{
    void* raw = nullptr;
    size_t capacity = size;
    if (size >= PooledFrom && size <= PooledCapacity) {
        capacity = PooledCapacity;
        raw = Pool.Take();
        if (raw && zeroed)
            std::memset(static_cast<uint8_t*>(raw) + HeaderSize, 0, size);
    } else if (size > SIZE_MAX - HeaderSize) {
        return nullptr;
    }
    if (!raw)
        raw = zeroed ? std::calloc(HeaderSize + capacity, 1) : std::malloc(HeaderSize + capacity);
    if (!raw)
        return nullptr;
    std::memcpy(raw, &capacity, sizeof capacity);
    return static_cast<uint8_t*>(raw) + HeaderSize;
}

} // namespace

uint8_t* AllocDataBlock(size_t n)
{
    if (n == SIZE_MAX)
        return nullptr;
    // Zeroed: the byte after the data is the terminating zero the receivers may rely on.
    return Allocate(n + 1, true);
}

uint8_t* AllocDataBlockUnfilled(size_t n, size_t tail)
{
    if (n == SIZE_MAX || tail > SIZE_MAX - n - 1)
        return nullptr;
    uint8_t* block = Allocate(n + 1 + tail, false);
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
    if (!block)
        return;
    void* raw = static_cast<uint8_t*>(block) - HeaderSize;
    size_t capacity = 0;
    std::memcpy(&capacity, raw, sizeof capacity);
    if (capacity == PooledCapacity && Pool.Keep(raw))
        return;
    std::free(raw);
}
