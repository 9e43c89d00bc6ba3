#pragma once
// What identifies a port's device across an unplug, so the same adapter is found again even
// when it comes back under another name (ttyUSB0 as ttyUSB1).

#include <QString>

struct TPortIdentity {
    QString Name; // as opened: a path, a link, a typed name
    // A USB adapter with a serial number: that number and the interface of the port.
    QString SerialNumber;
    QString Interface;
    QString ById; // a link in the by-id folder that led to the device, when there is one

    bool IsUsb() const { return !SerialNumber.isEmpty(); }
};

constexpr const char* DefaultByIdFolder = "/dev/serial/by-id";

// Reads the identity of the device opened as `name` from sysfs and the by-id folder; call it
// while the device is there.
TPortIdentity IdentifyPort(
    const QString& name, const QString& sysfsRoot, const QString& byIdFolder);

// The name to open the identified device by, or empty while it is away: by its USB serial number
// and interface when it has them, otherwise by its by-id link, otherwise by its name. A name that
// is no path ("tcp://host:port") is always there: only opening it can tell.
QString LocatePort(const TPortIdentity& identity, const QString& sysfsRoot);
