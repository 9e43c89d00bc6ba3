#include "serial/close_event.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

int CreateCloseEvent()
{
    return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void SetCloseEvent(int fd)
{
    uint64_t one = 1;
    // Only a bad descriptor could make this fail; the counter stays far from its limit.
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) { }
}

bool CloseEventSet(int fd)
{
    pollfd event { fd, POLLIN, 0 };
    int n;
    while ((n = poll(&event, 1, 0)) < 0 && errno == EINTR) { }
    return n > 0;
}
