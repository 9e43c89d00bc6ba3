#pragma once
// Name lookups for the network tests: one that hangs until the test lets it go, as a resolver
// with no answer and no deadline would. A lookup runs on a detached worker that may still be
// waking when the test ends, so what it waits on is shared with it and outlives this object.

#include "serial/platform/net/net_connect.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>

class THangingResolver {
public:
    ~THangingResolver() { Release(); }
    TNetResolver Resolver()
    {
        return [state = FState](const std::string&, const std::string&, std::vector<TNetAddress>&) {
            std::unique_lock lock(state->Lock);
            ++state->Waiting;
            state->Changed.notify_all();
            state->Changed.wait(lock, [&] { return state->Released; });
            return EAI_NONAME;
        };
    }
    bool WaitForLookups(int n)
    {
        std::unique_lock lock(FState->Lock);
        return FState->Changed.wait_for(
            lock, std::chrono::seconds(10), [&] { return FState->Waiting >= n; });
    }
    void Release()
    {
        std::lock_guard lock(FState->Lock);
        FState->Released = true;
        FState->Changed.notify_all();
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        int Waiting = 0;
        bool Released = false;
    };
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};
