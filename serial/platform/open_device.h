#pragma once
// The device behind a port name: network names (net_connect.h) go to the network device,
// anything else to the tty.

#include "serial/platform/comm_device.h"

#include <memory>
#include <string>

// Null with `error` (errno) set, as OpenTtyDevice and OpenNetDevice fail.
std::unique_ptr<TCommDevice> OpenCommDevice(const std::string& name, int& error);

// A reason of its own for an open failure of `name` whose errno alone would mislead (an
// unknown host is no missing device), or null when the errno's text says it.
const char* OpenFailureReason(const std::string& name, int error);
