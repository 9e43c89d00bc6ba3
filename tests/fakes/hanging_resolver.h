#pragma once
// Name lookups for the network tests: one that hangs until the test lets it go, as a resolver
// with no answer and no deadline would.

#include "serial/platform/net_connect.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netdb.h>

class THangingResolver {
public:
    ~THangingResolver() { Release(); }
    TNetResolver Resolver()
    {
        return [this](const std::string&, const std::string&, std::vector<TNetAddress>&) {
            std::unique_lock lock(FLock);
            ++FWaiting;
            FChanged.notify_all();
            FChanged.wait(lock, [&] { return FReleased; });
            return EAI_NONAME;
        };
    }
    bool WaitForLookups(int n)
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FWaiting >= n; });
    }
    void Release()
    {
        std::lock_guard lock(FLock);
        FReleased = true;
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FWaiting = 0;
    bool FReleased = false;
};
