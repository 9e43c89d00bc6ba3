/*
 * Opens a pseudo-terminal pair and moves bytes through its master end under time limits. The
 * constructor unlocks the slave, keeps its path and makes the line raw; Write and Read then loop
 * over the non-blocking master, using poll to wait whenever the kernel has no room or no data.
 */
#include "fakes/pty_pair.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

TPtyPair::TPtyPair()
{
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    char name[128];
    if (ptsname_r(FMaster, name, sizeof name) != 0)
        throw std::system_error(errno, std::generic_category(), "ptsname_r");
    FSlaveName = name;
    // Settings made through the master side are the slave's; the master's own are raw already.
    termios raw {};
    tcgetattr(FMaster, &raw);
    cfmakeraw(&raw);
    tcsetattr(FMaster, TCSANOW, &raw);
}

TPtyPair::~TPtyPair()
{
    CloseMaster();
}

void TPtyPair::CloseMaster()
{
    if (FMaster >= 0)
        close(FMaster);
    // The reset to -1 makes a second call harmless, so the destructor may follow an explicit
    // CloseMaster.
    FMaster = -1;
}

void TPtyPair::Write(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(FMaster, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "write to the pty master");
        // Reached after EAGAIN, EINTR or a zero write; the 10 s limit starts afresh with each
        // wait.
        pollfd out { FMaster, POLLOUT, 0 };
        if (poll(&out, 1, 10000) == 0)
            throw std::runtime_error("the pty master took nothing for 10 s");
    }
}

std::vector<uint8_t> TPtyPair::Read(size_t n, std::chrono::milliseconds limit)
{
    std::vector<uint8_t> bytes;
    auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t buffer[4096];
    while (bytes.size() < n) {
        // Rounded up so that a remainder of 0.4 ms polls for 1 ms instead of spinning with a zero
        // timeout.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd in { FMaster, POLLIN, 0 };
        if (poll(&in, 1, static_cast<int>(left.count())) <= 0)
            continue;
        // Capped at what is still missing, so bytes beyond `n` stay queued for the next Read.
        ssize_t got = read(FMaster, buffer, std::min(sizeof buffer, n - bytes.size()));
        if (got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return bytes;
}
