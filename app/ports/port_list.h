#pragma once

#include <QString>
#include <QStringList>

// Replaces Ports with the serial ports the kernel lists under sysfsRoot: the tty entries that have
// a "device" link, minus 8250 slots with no UART behind them (type 0), as "/dev/<name>", sorted by
// text ignoring case (ttyUSB10 before ttyUSB2). Reads sysfs only, never opens a device. When the
// root cannot be read, Ports is left as it was.
void EnumComPorts(QStringList& Ports, const QString& sysfsRoot = QStringLiteral("/sys/class/tty"));
