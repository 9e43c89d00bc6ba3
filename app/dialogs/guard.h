#pragma once
// How controllers run their handlers: an exception that leaves one is shown in the window's
// default error box instead of reaching Qt's event loop.

#include <functional>

class TGuard {
public:
    virtual ~TGuard() = default;
    virtual void Run(const std::function<void()>& handler) = 0;
    // A slot that runs `handler` guarded.
    template <typename F> auto operator()(F handler)
    {
        return [this, handler] { Run(handler); };
    }
};
