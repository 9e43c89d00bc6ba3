#pragma once
// Waiting on and writing to non-blocking descriptors in the engine's benchmarks, where no
// progress for StallMs means that the run failed.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

constexpr int StallMs = 10000;

// Waits for `fd` to show `events`; false after StallMs without.
inline bool WaitFd(int fd, short events)
{
    pollfd p { fd, events, 0 };
    int n;
    while ((n = poll(&p, 1, StallMs)) < 0 && errno == EINTR) { }
    return n > 0;
}

// Writes `n` bytes to a non-blocking descriptor; false when it stalls or fails.
inline bool WriteAll(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, data, n);
        if (done > 0) {
            data += done;
            n -= static_cast<size_t>(done);
        } else if (done < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else if (!WaitFd(fd, POLLOUT)) {
            return false;
        }
    }
    return true;
}
