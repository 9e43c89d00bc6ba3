#include "serial/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// strerror_r comes in two shapes: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* ReasonText(int result, const char* buffer)
{
    return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* ReasonText(const char* text, const char*)
{
    return text;
}

} // namespace

bool TraceEnabled()
{
    const char* value = std::getenv("VANDREL_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void TraceFailure(const char* function, int error, const std::string& port)
{
    if (!TraceEnabled())
        return;
    char reason[256] = {};
    const char* text = ReasonText(strerror_r(error, reason, sizeof reason), reason);
    char line[1024];
    int n = error == 0
        ? std::snprintf(line, sizeof line, "vandrel: %s failed on %s\n", function, port.c_str())
        : std::snprintf(line, sizeof line, "vandrel: %s failed on %s: %s (errno %d)\n", function,
            port.c_str(), text, error);
    if (n <= 0)
        return;
    size_t size = std::min(static_cast<size_t>(n), sizeof line - 1);
    // One write, so lines from several threads do not interleave.
    ssize_t written;
    while ((written = ::write(STDERR_FILENO, line, size)) < 0 && errno == EINTR) { }
}
