#include "serial/platform/tty/custom_speed.h"

// Only the kernel's own declarations here: <termios.h> defines a different struct termios.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

static_assert(TermCcCount == NCCS);

int GetTermios2(int fd, TTermSettings& settings)
{
    termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    settings.iflag = t.c_iflag;
    settings.oflag = t.c_oflag;
    settings.cflag = t.c_cflag;
    settings.lflag = t.c_lflag;
    settings.line = t.c_line;
    std::memcpy(settings.cc, t.c_cc, sizeof settings.cc);
    settings.ispeed = t.c_ispeed;
    settings.ospeed = t.c_ospeed;
    return 0;
}

int SetTermios2(int fd, const TTermSettings& settings)
{
    termios2 t {};
    t.c_iflag = settings.iflag;
    t.c_oflag = settings.oflag;
    t.c_cflag = (settings.cflag & ~(CBAUD | CIBAUD)) | BOTHER | (BOTHER << IBSHIFT);
    t.c_lflag = settings.lflag;
    t.c_line = settings.line;
    std::memcpy(t.c_cc, settings.cc, sizeof t.c_cc);
    t.c_ispeed = settings.ispeed;
    t.c_ospeed = settings.ospeed;
    // TCSETS2 is the TCSANOW variant: TCSETSW2 would wait for output that flow control may
    // hold back for ever.
    if (ioctl(fd, TCSETS2, &t) != 0)
        return errno;
    return 0;
}

uint32_t TermRateField(uint32_t cflag)
{
    return cflag & CBAUD;
}

uint32_t TermRateOther()
{
    return BOTHER;
}
