/*
 * Parses network port names and opens the TCP connection they stand for. ConnectNetName runs the
 * caller's resolver, then tries the addresses one after another with ConnectOne against a single
 * deadline. The sockets are non-blocking, so AwaitConnect does the waiting in poll, where a cancel
 * descriptor can end it. Errors travel as errno values, and functions that return a descriptor
 * give them negated.
 */
#include "serial/platform/net/net_connect.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace {

struct TScheme {
    const char* Prefix;
    TNetProtocol Protocol;
};
constexpr TScheme Schemes[]
    = { { "rfc2217://", TNetProtocol::Rfc2217 }, { "tcp://", TNetProtocol::Raw } };

const TScheme* SchemeOf(const std::string& name)
{
    for (const TScheme& scheme : Schemes) {
        if (strncasecmp(name.c_str(), scheme.Prefix, std::strlen(scheme.Prefix)) == 0)
            return &scheme;
    }
    return nullptr;
}

bool ValidPort(const std::string& port)
{
    // The length check comes before std::stoi so the number cannot overflow: at most 99999 gets
    // there, and the range check then refuses it.
    if (port.empty() || port.size() > 5
        || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int value = std::stoi(port);
    return value >= 1 && value <= 65535;
}

// A keep-alive probe after 4 s of silence, then every 2 s, three unanswered: a dead peer
// shows within about 10 s. The user time-out does the same for data the peer never
// acknowledges, where keep-alive does not probe.
void TuneSocket(int fd)
{
    const int on = 1, idle = 4, interval = 2, count = 3;
    const unsigned userTimeoutMs = 10000;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
    // A terminal sends keystrokes: each should leave at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Waits for a non-blocking connect; 0 or errno.
int AwaitConnect(int fd, std::chrono::steady_clock::time_point deadline, int cancelFd)
{
    for (;;) {
        // Rounded up: a remainder of 0.3 ms becomes 1 ms rather than an early time-out. It is
        // worked out anew in each round, so interruptions by signals do not stretch the wait.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        pollfd fds[2] = { { fd, POLLOUT, 0 }, { cancelFd, POLLIN, 0 } };
        // With no cancel descriptor the second entry is not polled and its revents stays 0.
        int ready = poll(fds, cancelFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        if (fds[1].revents != 0)
            return ECANCELED;
        // The socket becomes writable on failure as well as on success; SO_ERROR tells which it
        // was.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return errno;
        return error;
    }
}

// A connected socket, or -errno.
int ConnectOne(
    const TNetAddress& address, std::chrono::steady_clock::time_point deadline, int cancelFd)
{
    int fd = socket(address.Storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -errno;
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.Storage), address.Length) != 0)
        error = errno == EINPROGRESS ? AwaitConnect(fd, deadline, cancelFd) : errno;
    // The error is kept in a local because close may change errno.
    if (error != 0) {
        close(fd);
        return -error;
    }
    TuneSocket(fd);
    return fd;
}

} // namespace

bool IsNetworkName(const std::string& name)
{
    return SchemeOf(name) != nullptr;
}

int ParseNetName(const std::string& name, TNetName& out)
{
    const TScheme* scheme = SchemeOf(name);
    if (!scheme)
        return EINVAL;
    const std::string rest = name.substr(std::strlen(scheme->Prefix));
    // The last colon splits off the port: `[::1]:4000` gives host `[::1]`, stripped to `::1`, and
    // port `4000`. A bare `::1:4000` leaves the host `::1` with colons but no brackets and is
    // refused.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos)
        return EINVAL;
    std::string host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find_first_of("[]:") != std::string::npos)
        return EINVAL; // an IPv6 address goes in brackets
    if (host.empty() || host.find_first_of("[]/") != std::string::npos)
        return EINVAL;
    const std::string port = rest.substr(colon + 1);
    if (!ValidPort(port))
        return EINVAL;
    // `out` is written only once everything has passed, so a failed parse leaves it alone.
    out = TNetName { scheme->Protocol, host, port };
    return 0;
}

int SystemResolve(const std::string& host, const std::string& port, std::vector<TNetAddress>& out)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return rc;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        TNetAddress address;
        // An address that would not fit the storage is skipped, not cut short.
        if (entry->ai_addrlen > sizeof address.Storage)
            continue;
        std::memcpy(&address.Storage, entry->ai_addr, entry->ai_addrlen);
        address.Length = entry->ai_addrlen;
        out.push_back(address);
    }
    freeaddrinfo(found);
    return 0;
}

int ResolverErrno(int eaiError)
{
    switch (eaiError) {
    case EAI_AGAIN:
        return EAGAIN;
    case EAI_MEMORY:
        return ENOMEM;
    case EAI_SYSTEM:
        // Reads errno, so this must run straight after the failed lookup.
        return errno != 0 ? errno : EIO;
    default:
        return ENXIO;
    }
}

bool CancelRequested(int fd)
{
    if (fd < 0)
        return false;
    pollfd cancel { fd, POLLIN, 0 };
    return poll(&cancel, 1, 0) > 0;
}

int ConnectNetName(const TNetName& name, std::chrono::milliseconds limit,
    const TNetResolver& resolve, int cancelFd)
{
    std::vector<TNetAddress> addresses;
    // Cleared so that an EAI_SYSTEM failure with no errno set is reported as EIO, not as some
    // stale error.
    errno = 0;
    if (int rc = resolve(name.Host, name.Port, addresses); rc != 0)
        return -ResolverErrno(rc);
    if (CancelRequested(cancelFd))
        return -ECANCELED;
    if (addresses.empty())
        return -ENXIO;
    // The lookup has no deadline of its own (getaddrinfo takes none); the connect gets its
    // whole time after it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int result = -ENXIO;
    // A refused or unreachable address moves on to the next, and the last error is returned if
    // none accepts. A time-out ends the loop because the deadline is shared: with a limit of 10 s,
    // 4 s spent on the first address leave 6 s for the rest.
    for (const TNetAddress& address : addresses) {
        result = ConnectOne(address, deadline, cancelFd);
        if (result >= 0 || result == -ETIMEDOUT || result == -ECANCELED)
            break;
    }
    return result;
}
