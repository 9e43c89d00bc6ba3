#pragma once
// The serial ports the kernel lists in sysfs, with what sysfs tells of a USB adapter behind each.
// Reads sysfs only, never opens a device, needs no display.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TPortEntry {
    QString Path; // "/dev/ttyUSB0"
    // From the USB device and interface behind the port; empty for other ports.
    QString Product; // "FT232R USB UART"
    QString Manufacturer; // "FTDI"
    QString SerialNumber; // "A10K3"
    QString Interface; // bInterfaceNumber, "00"

    // "FT232R USB UART (FTDI) A10K3": the parts that are known; empty when none is.
    QString Description() const;
    // "/dev/ttyUSB0 — FT232R USB UART (FTDI) A10K3", or the path alone.
    QString DisplayText() const;
    bool operator==(const TPortEntry&) const = default;
};

// The tty entries under sysfsRoot that have a "device" link, minus 8250 slots with no UART behind
// them (type 0), as "/dev/<name>" in natural order. Nothing when the root cannot be read.
std::optional<std::vector<TPortEntry>> ScanPorts(const QString& sysfsRoot);
// ScanPorts, with an unreadable root giving an empty list.
std::vector<TPortEntry> ListPorts(const QString& sysfsRoot = QStringLiteral("/sys/class/tty"));
// The entry for one sysfs name ("ttyUSB0"; "!" stands for a folder separator), whether or not it
// is a serial port.
TPortEntry DescribePort(const QString& sysfsRoot, const QString& sysfsName);

// Natural order: runs of digits compare as numbers, the rest ignoring case, so ttyUSB2 comes
// before ttyUSB10 and ttyS1 before ttyUSB0.
bool PortNameLess(const QString& a, const QString& b);

// Replaces Ports with the paths ScanPorts finds; when the root cannot be read, Ports is left as
// it was.
void EnumComPorts(QStringList& Ports, const QString& sysfsRoot = QStringLiteral("/sys/class/tty"));
