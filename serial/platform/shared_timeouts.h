#pragma once
// The time-outs a device keeps for its reader: set by the user-interface thread, read by the
// reader at the start of each read. The change count lets the reader notice a change made
// during a read after every device read without taking the lock.

#include "serial/platform/comm_types.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class TSharedTimeouts {
public:
    void Set(const TCommTimeouts& timeouts)
    {
        std::lock_guard lock(FLock);
        FTimeouts = timeouts;
        // Counted after the store: a reader that sees the new count reads the new values.
        FChanges.fetch_add(1, std::memory_order_release);
    }
    TCommTimeouts Get() const
    {
        std::lock_guard lock(FLock);
        return FTimeouts;
    }
    uint32_t Changes() const { return FChanges.load(std::memory_order_acquire); }

private:
    mutable std::mutex FLock;
    TCommTimeouts FTimeouts;
    std::atomic<uint32_t> FChanges = 0;
};
