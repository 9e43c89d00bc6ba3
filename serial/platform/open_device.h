#pragma once
// The device behind a port name: network names (net_connect.h) go to the network device,
// anything else to the tty.

#include "serial/platform/comm_device.h"

#include <memory>
#include <string>

// Null with `error` (errno) set, as OpenTtyDevice and OpenNetDevice fail.
std::unique_ptr<TCommDevice> OpenCommDevice(const std::string& name, int& error);
// A network name, on a thread that may wait: `cancelFd` turning readable ends the open early
// (ECANCELED), except for a name lookup in progress, which runs to its end.
std::unique_ptr<TCommDevice> OpenNetworkPort(const std::string& name, int& error, int cancelFd);

// A reason of its own for an open failure of `name` whose errno alone would mislead (an
// unknown host is no missing device), or null when the errno's text says it.
const char* OpenFailureReason(const std::string& name, int error);
// Why an open port of `name` was lost, where the errno's own text would not say it; else null.
const char* LostReason(const std::string& name, int error);
