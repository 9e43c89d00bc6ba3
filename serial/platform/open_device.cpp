#include "serial/platform/open_device.h"

#include "serial/platform/net_connect.h"
#include "serial/platform/net_device.h"

#include <cerrno>

std::unique_ptr<TCommDevice> OpenCommDevice(const std::string& name, int& error)
{
    if (IsNetworkName(name))
        return OpenNetDevice(name, error);
    return OpenTtyDevice(name, error);
}

const char* OpenFailureReason(const std::string& name, int error)
{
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
    default:
        return nullptr;
    }
}
