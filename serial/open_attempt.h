#pragma once
// An open that may wait on the outside world (a network port: the name lookup, the connect, the
// option negotiation and the first line settings) runs on a thread of its own, so that the
// user-interface thread never waits for it. The attempt's state is shared by that thread and the
// component. Abandoning it (a cancel, a close, the component's end) cuts the worker off from the
// component's queue and wakes its waits; the worker then finishes alone and closes what it
// opened, touching nothing but the shared state. A name lookup cannot be woken, so at most
// MaxRunning workers live at once in the process; one more fails at once (EBUSY) rather than
// pile up.

#include "serial/platform/comm_device.h"
#include "serial/platform/comm_types.h"
#include "serial/platform/message_queue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Opens `name` on the worker; `cancelFd` turns readable when the attempt is abandoned.
using TSlowOpen = std::function<std::unique_ptr<TCommDevice>(
    const std::string& name, int& error, int cancelFd)>;

struct TOpenRequest {
    std::string Name;
    // The line settings to write; the device's own EofChar and EvtChar are kept.
    TDCB Line;
    TCommTimeouts Timeouts;
    TSlowOpen Open;
};

struct TOpenResult {
    std::unique_ptr<TCommDevice> Device; // null when the open failed
    const char* Message = nullptr; // the failure's fixed text (ECommsError)
    int Error = 0;
    int SettingsError = 0;
    uint32_t AppliedBaudRate = 0;
};

class TOpenAttempt {
public:
    static constexpr int MaxRunning = 4;

    // Starts the worker, which posts CWM_OPENED with `number` to `queue` when it is done.
    // Throws std::system_error: EBUSY when MaxRunning workers still run, or why no thread or
    // descriptor could be had.
    static std::shared_ptr<TOpenAttempt> Start(
        TOpenRequest request, TMessageQueue& queue, uintptr_t number);
    // Workers alive in the process now.
    static int Running();

    explicit TOpenAttempt(int cancelFd);
    ~TOpenAttempt();
    TOpenAttempt(const TOpenAttempt&) = delete;
    TOpenAttempt& operator=(const TOpenAttempt&) = delete;

    // The worker's outcome; false while it still works.
    bool Take(TOpenResult& result);
    // Nobody waits for the outcome any more: the worker posts nothing and closes what it opened.
    void Abandon();

private:
    void Finish(TOpenResult result);

    std::mutex FLock;
    TMessageQueue* FQueue = nullptr; // null once abandoned
    uintptr_t FNumber = 0;
    bool FDone = false;
    TOpenResult FResult;
    const int FCancelFd;
};
