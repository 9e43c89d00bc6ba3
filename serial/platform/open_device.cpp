/*
 * Chooses between the network device and the tty by one test, IsNetworkName, and words the
 * failures whose errno means something else on a network port. The reason functions take the name
 * again because the error number alone does not tell which kind of device failed.
 */
#include "serial/platform/open_device.h"

#include "serial/platform/net/net_connect.h"
#include "serial/platform/net/net_device.h"

#include <cerrno>
#include <chrono>
#include <string>

std::unique_ptr<TCommDevice> OpenCommDevice(const std::string& name, int& error)
{
    if (IsNetworkName(name))
        return OpenNetDevice(name, error);
    return OpenTtyDevice(name, error);
}

std::unique_ptr<TCommDevice> OpenNetworkPort(const std::string& name, int& error, int cancelFd)
{
    // Only the cancel descriptor differs from the default limits; the name is not tested here.
    TNetLimits limits;
    limits.CancelFd = cancelFd;
    return OpenNetDevice(name, error, limits);
}

const char* OpenFailureReason(const std::string& name, int error)
{
    // A tty's EBUSY means another holder has the lock, not pending lookups.
    if (!IsNetworkName(name))
        return nullptr;
    switch (error) {
    case EINVAL:
        return "A network port name reads rfc2217://HOST:PORT or tcp://HOST:PORT (an IPv6 "
               "address in brackets)";
    case ENXIO:
        return "Unknown host: the name does not resolve to an address";
    case EAGAIN:
        return "Temporary failure in name resolution";
    case EPROTONOSUPPORT:
        return "The server does not offer RFC 2217 port control (COM-PORT-OPTION)";
    case ETIME: {
        // Static, so the returned pointer outlives the call. Rounded up to whole seconds: 2500 ms
        // would read 3 s.
        static const std::string text
            = "The server did not answer the port-control negotiation within "
            + std::to_string(std::chrono::ceil<std::chrono::seconds>(TNetLimits {}.Connect).count())
            + " s";
        return text.c_str();
    }
    case ENOBUFS:
        return "The server sent more data than is held while the port-control negotiation runs";
    case EBUSY:
        return "Earlier connection attempts are still waiting for a name lookup; try again when "
               "they end";
    default:
        return nullptr;
    }
}

const char* LostReason(const std::string& name, int error)
{
    if (IsNetworkName(name) && error == EPROTO)
        return "the server sent control requests faster than it read the answers";
    return nullptr;
}
