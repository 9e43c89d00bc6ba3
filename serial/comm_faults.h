#pragma once
// What the tests reach inside the port component, kept out of its own header: faults made in
// StartComm's steps, and the device block and time-outs it builds from its properties. The
// program never includes this.

#include "serial/comm.h"

#include <functional>

struct TCommFaults {
    // Makes the close event (an eventfd) in place of the system's; -1 with errno on failure.
    std::function<int()> CreateCloseEvent;
    // Asked before each thread is made ("read", "write"); true makes that creation fail.
    std::function<bool(const char* which)> FailThreadCreation;
};

struct TCommProbe {
    static TDCB CommState(const TComm& comm, const TDCB& read) { return comm.BuildCommState(read); }
    static TCommTimeouts CommTimeouts(const TComm& comm) { return comm.BuildCommTimeouts(); }
};
