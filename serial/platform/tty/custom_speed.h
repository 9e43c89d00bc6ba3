#pragma once
// The kernel's termios2 interface, which carries the line rate as a number (BOTHER) so that any
// rate reaches the driver, not only the B-constants. The kernel header it needs clashes with
// <termios.h>, so only custom_speed.cpp includes it; callers use <termios.h> for the flag names,
// whose values are the kernel's own on Linux.

#include <cstddef>
#include <cstdint>

constexpr size_t TermCcCount = 19; // the kernel's NCCS, not glibc's

struct TTermSettings {
    uint32_t iflag = 0;
    uint32_t oflag = 0;
    uint32_t cflag = 0; // rate bits (CBAUD, CIBAUD) are the unit's business
    uint32_t lflag = 0;
    uint8_t line = 0; // line discipline
    uint8_t cc[TermCcCount] = {};
    uint32_t ispeed = 0; // bits per second, as numbers
    uint32_t ospeed = 0;
};

// Reads the tty's settings (TCGETS2). 0, or errno.
int GetTermios2(int fd, TTermSettings& settings);
// Applies the settings at once (TCSETS2, no draining), the rates as numbers (BOTHER in both the
// output and the input rate field). 0, or errno. A driver may round or keep the old rate and
// still succeed: read back where the truth matters.
int SetTermios2(int fd, const TTermSettings& settings);

// The rate field of a read-back cflag and the value that marks a numeric rate in it.
uint32_t TermRateField(uint32_t cflag);
uint32_t TermRateOther();
