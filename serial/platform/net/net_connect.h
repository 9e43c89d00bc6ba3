#pragma once
// Network port names and the connection behind them: `rfc2217://HOST:PORT` (Telnet with RFC
// 2217 port control) and `tcp://HOST:PORT` (raw bytes). HOST is a name, an IPv4 address or an
// IPv6 address in brackets.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <vector>

enum class TNetProtocol : uint8_t { Raw, Rfc2217 };

struct TNetName {
    TNetProtocol Protocol = TNetProtocol::Raw;
    std::string Host;
    std::string Port;
};

// True when `name` starts with one of the network schemes (then it is never a tty path).
bool IsNetworkName(const std::string& name);
// 0, or EINVAL when `name` is no well-formed network name.
int ParseNetName(const std::string& name, TNetName& out);

struct TNetAddress {
    sockaddr_storage Storage {};
    socklen_t Length = 0;
};
// Resolves host and numeric port to addresses: 0, or a getaddrinfo error (EAI_*).
using TNetResolver = std::function<int(
    const std::string& host, const std::string& port, std::vector<TNetAddress>&)>;
int SystemResolve(const std::string& host, const std::string& port, std::vector<TNetAddress>& out);

// The errno that stands for a resolver failure: ENXIO for a name that does not resolve,
// EAGAIN for a resolver that could not answer now.
int ResolverErrno(int eaiError);

// Connects to the first address of `name` that accepts within the time left of `limit`, and
// returns the connected non-blocking socket with keep-alive on, or -errno (ECONNREFUSED,
// ETIMEDOUT, EHOSTUNREACH, ENXIO for an unknown host ...). A `cancelFd` (-1 for none) that
// turns readable ends the wait with -ECANCELED; a lookup in progress cannot be ended, so it is
// looked at again once the lookup returns.
int ConnectNetName(const TNetName& name, std::chrono::milliseconds limit,
    const TNetResolver& resolve, int cancelFd = -1);

// True once `fd` (-1: never) is readable: the caller was told to give up.
bool CancelRequested(int fd);
