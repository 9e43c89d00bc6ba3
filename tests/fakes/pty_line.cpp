// Alone in its file: <asm/termbits.h> clashes with <termios.h>.
#include "fakes/pty_pair.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

// Queries the master descriptor with TCGETS2, whose termios2 carries the speeds as plain numbers;
// if the ioctl fails, the result keeps its all-zero defaults.
TPtyLine ReadPtyLine(int master)
{
    struct termios2 t { };
    TPtyLine line;
    if (ioctl(master, TCGETS2, &t) != 0)
        return line;
    line.InputSpeed = t.c_ispeed;
    line.OutputSpeed = t.c_ospeed;
    line.CFlag = t.c_cflag;
    line.IFlag = t.c_iflag;
    line.OFlag = t.c_oflag;
    line.LFlag = t.c_lflag;
    line.Start = t.c_cc[VSTART];
    line.Stop = t.c_cc[VSTOP];
    return line;
}
