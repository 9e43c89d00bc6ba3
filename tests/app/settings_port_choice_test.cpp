// Which port the window starts with, given the one remembered.

#include "app/settings/window_settings.h"
#include "support/fake_sysfs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A remembered port with no serial number is kept when its path is listed, even though locate
// returns nothing for it. With a serial number the listing is not enough: /dev/ttyUSB0 is listed,
// yet B77Q1 leads to /dev/ttyUSB1 and A10K3 to no port.
TEST(SettingsPortChoice, ListedPathOrWhereItsDeviceIsNow)
{
    const QStringList listed { "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1" };
    // Where a device is found now, as LocatePort would say.
    const auto locate = [](const TPortIdentity& identity) {
        // Checked before the name, so the row that remembers /dev/ttyUSB0 with B77Q1 gets the
        // device's present path.
        if (identity.SerialNumber == QLatin1String("B77Q1"))
            return QStringLiteral("/dev/ttyUSB1");
        if (identity.Name == QLatin1String("/dev/serial/by-id/usb-x-if00"))
            return identity.Name;
        if (identity.Name == QLatin1String("/dev/pts/7"))
            return identity.Name;
        // A null QString equals the empty one built from "" in the rows, so "not found" needs no
        // special case.
        return QString();
    };
    const struct {
        TPortIdentity remembered;
        const char* name;
    } rows[] = {
        { { "/dev/ttyUSB0", {}, {}, {} }, "/dev/ttyUSB0" },
        { { "/dev/ttyACM0", {}, {}, {} }, "/dev/ttyACM0" },
        { { "/dev/ttyUSB0", "B77Q1", "00", {} }, "/dev/ttyUSB1" }, // came back under a new name
        { { "/dev/ttyUSB0", "A10K3", "00", {} }, "" }, // another adapter took its name: gone
        { { "/dev/ttyUSB9", {}, {}, {} }, "" }, // gone
        { { "/dev/serial/by-id/usb-x-if00", {}, {}, "/dev/serial/by-id/usb-x-if00" },
            "/dev/serial/by-id/usb-x-if00" },
        { { "/dev/pts/7", {}, {}, {} }, "/dev/pts/7" }, // a typed path that opens
        { { "", {}, {}, {} }, "" }, // first start
    };
    for (const auto& row : rows)
        EXPECT_EQ(RememberedPortName(listed, row.remembered, locate), QString::fromLatin1(row.name))
            << row.remembered.Name.toStdString() << " "
            << row.remembered.SerialNumber.toStdString();
}

// Uses LocatePort itself on a fake device tree in place of the hand-written lookup above.
TEST(SettingsPortChoice, UsbAdapterIsFoundUnderItsNewName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFakeSysfs sysfs(dir.path());
    sysfs.AddPort(QStringLiteral("ttyS1"));
    sysfs.AddUsbPort(QStringLiteral("ttyUSB3"), { "FT232R USB UART", "FTDI", "A10K3", 0 });
    const TPortIdentity identity { "/dev/ttyUSB0", "A10K3", "00", {} };
    // Holds sysfs by reference, so the second lookup sees the tree after the removal.
    const auto locate = [&](const TPortIdentity& id) { return LocatePort(id, sysfs.Root()); };
    EXPECT_EQ(RememberedPortName({ "/dev/ttyS1", "/dev/ttyUSB3" }, identity, locate),
        QStringLiteral("/dev/ttyUSB3"));
    // With the adapter gone from both tree and list, the result is empty, and ttyS1 is not offered
    // instead.
    sysfs.Remove(QStringLiteral("ttyUSB3"));
    EXPECT_EQ(RememberedPortName({ "/dev/ttyS1" }, identity, locate), QString());
}

} // namespace
