#pragma once
// The pseudo-terminal the benchmarks feed and drain. The master side is held here and made raw,
// which through it sets the slave's line as well (no echo, no translation); the slave is opened
// by its name, by the port under test or, raw too, by a baseline's own loop.

#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

class TBenchPty {
public:
    // `flags` (O_NONBLOCK) go with the master's open. Throws std::runtime_error when there is
    // no pseudo-terminal to be had.
    explicit TBenchPty(int flags = 0)
        : FMaster(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | flags))
    {
        char name[128];
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0
            || ptsname_r(FMaster, name, sizeof name) != 0) {
            if (FMaster >= 0)
                close(FMaster);
            throw std::runtime_error("no pseudo-terminal");
        }
        FSlaveName = name;
        MakeRaw(FMaster);
    }
    ~TBenchPty() { CloseMaster(); }
    TBenchPty(const TBenchPty&) = delete;
    TBenchPty& operator=(const TBenchPty&) = delete;

    int Master() const { return FMaster; }
    // Early, so that a feeder still writing to it fails at once instead of waiting.
    void CloseMaster()
    {
        if (FMaster >= 0)
            close(FMaster);
        FMaster = -1;
    }
    const std::string& SlaveName() const { return FSlaveName; }
    // The slave side, raw, for the caller to close. Throws when it cannot be opened.
    int OpenSlave(int flags = 0) const
    {
        const int fd = open(FSlaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | flags);
        if (fd < 0)
            throw std::runtime_error("cannot open the pty slave");
        MakeRaw(fd);
        return fd;
    }

private:
    static void MakeRaw(int fd)
    {
        termios t {};
        if (tcgetattr(fd, &t) != 0)
            throw std::runtime_error("tcgetattr failed on the pseudo-terminal");
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }

    int FMaster;
    std::string FSlaveName;
};
