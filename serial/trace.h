#pragma once
// The engine's failure trace: with VANDREL_TRACE=1 in the environment, each failure the engine
// meets is written to standard error as one line naming the function, the port and the
// system's reason, so that the cause of a hang-up is never lost. Silent otherwise. Any thread.

#include <string>

// True when VANDREL_TRACE is 1 (looked up at each call: failures are rare).
bool TraceEnabled();
// "vandrel: <function> failed on <port>: <reason> (errno <error>)", written in one piece; an
// error of 0 (a failure with no system error behind it) leaves out the reason.
void TraceFailure(const char* function, int error, const std::string& port);
