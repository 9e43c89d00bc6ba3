#pragma once
// A sysfs tty class in a folder of the test's own, shaped as the kernel lays it out: each entry
// links into a devices tree, a port's "device" link leads to its parent device, and a USB port
// sits under its interface (bInterfaceNumber), under the USB device that carries product,
// manufacturer and serial number.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdlib>

class TFakeSysfs {
public:
    struct TUsb {
        QString Product;
        QString Manufacturer;
        QString Serial;
        int Interface = 0;
    };

    explicit TFakeSysfs(const QString& base)
        : FBase(base)
    {
        Check(QDir(FBase).mkpath(QStringLiteral("class/tty")));
    }

    // The folder the window takes as its sysfs root.
    QString Root() const { return FBase + QStringLiteral("/class/tty"); }

    // A port on a platform device, as a built-in UART.
    void AddPort(const QString& name)
    {
        AddEntry(name, Path(QStringLiteral("devices/platform/uart-") + name));
    }

    // A usb-serial port: devices/usb1/1-N/1-N:1.I/<name>, the strings on 1-N.
    void AddUsbPort(const QString& name, const TUsb& usb)
    {
        const QString device = UsbDevice(name);
        Check(QDir().mkpath(device));
        Write(device + QStringLiteral("/idVendor"), QStringLiteral("0403"));
        if (!usb.Product.isNull())
            Write(device + QStringLiteral("/product"), usb.Product);
        if (!usb.Manufacturer.isNull())
            Write(device + QStringLiteral("/manufacturer"), usb.Manufacturer);
        if (!usb.Serial.isNull())
            Write(device + QStringLiteral("/serial"), usb.Serial);
        const QString interface = device
            + QStringLiteral("/%1:1.%2").arg(QDir(device).dirName()).arg(usb.Interface);
        Check(QDir().mkpath(interface));
        Write(interface + QStringLiteral("/bInterfaceNumber"),
            QStringLiteral("%1").arg(usb.Interface, 2, 10, QLatin1Char('0')));
        AddEntry(name, interface + QLatin1Char('/') + name);
    }

    // <sysfs>/dev/char/MAJ:MIN for the port `name`, as the kernel links a device number to its
    // entry.
    void AddDeviceNumber(const QString& name, unsigned major, unsigned minor)
    {
        const QString folder = Path(QStringLiteral("dev/char"));
        Check(QDir().mkpath(folder));
        Check(QFile::link(QFileInfo(Root() + QLatin1Char('/') + name).symLinkTarget(),
            folder + QStringLiteral("/%1:%2").arg(major).arg(minor)));
    }

    // The device goes, as at an unplug: its entry and its devices tree.
    void Remove(const QString& name)
    {
        QFile::remove(Root() + QLatin1Char('/') + name);
        QDir(UsbDevice(name)).removeRecursively();
        QDir(Path(QStringLiteral("devices/platform/uart-") + name)).removeRecursively();
    }

private:
    static void Check(bool ok)
    {
        if (!ok)
            std::abort();
    }

    QString Path(const QString& relative) const { return FBase + QLatin1Char('/') + relative; }

    QString UsbDevice(const QString& name) const
    {
        return Path(QStringLiteral("devices/usb1/1-") + name);
    }

    static void Write(const QString& file, const QString& text)
    {
        QFile out(file);
        Check(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8() + '\n');
    }

    // The class entry links to <device>/tty/<name>, whose "device" link leads back to <device>.
    void AddEntry(const QString& name, const QString& device)
    {
        const QString classDir = device + QStringLiteral("/tty/") + name;
        Check(QDir().mkpath(classDir));
        Check(QFile::link(device, classDir + QStringLiteral("/device")));
        Check(QFile::link(classDir, Root() + QLatin1Char('/') + name));
    }

    QString FBase;
};
