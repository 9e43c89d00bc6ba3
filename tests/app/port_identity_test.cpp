// Port descriptions from sysfs, and finding a lost port's device again.

#include "app/ports/port_identity.h"
#include "app/ports/port_list.h"
#include "support/fake_sysfs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

class PortIdentity : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString ByIdFolder() const { return FDir.filePath(QStringLiteral("by-id")); }

    QTemporaryDir FDir;
    TFakeSysfs FSysfs { FDir.path() };
};

TEST_F(PortIdentity, UsbPortsShowProductMakerAndSerialOthersThePathAlone)
{
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB0"), { "FT232R USB UART", "FTDI", "A10K3", 0 });
    FSysfs.AddUsbPort(QStringLiteral("ttyACM0"), { "Pico", QString(), QString(), 2 });
    FSysfs.AddPort(QStringLiteral("ttyS4"));

    const std::vector<TPortEntry> ports = ListPorts(FSysfs.Root());
    ASSERT_EQ(ports.size(), 3u);
    const struct {
        QString path, display, serial, interface;
    } expected[] = {
        { "/dev/ttyACM0", "/dev/ttyACM0 \u2014 Pico", "", "02" },
        { "/dev/ttyS4", "/dev/ttyS4", "", "" },
        { "/dev/ttyUSB0", "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI) A10K3", "A10K3", "00" },
    };
    for (size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].path.toStdString());
        EXPECT_EQ(ports[i].Path, expected[i].path);
        EXPECT_EQ(ports[i].DisplayText(), expected[i].display);
        EXPECT_EQ(ports[i].SerialNumber, expected[i].serial);
        EXPECT_EQ(ports[i].Interface, expected[i].interface);
    }
}

TEST_F(PortIdentity, UnreadableRootListsNothing)
{
    EXPECT_FALSE(ScanPorts(FDir.filePath(QStringLiteral("none"))).has_value());
    EXPECT_TRUE(ListPorts(FDir.filePath(QStringLiteral("none"))).empty());
    EXPECT_TRUE(ScanPorts(FSysfs.Root()).has_value());
}

// Unplugged, then back under another name: found by serial number and interface, and only the
// interface that was open, not its sibling on the same adapter.
TEST_F(PortIdentity, UsbAdapterIsFoundAgainUnderAnotherName)
{
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB0"), { "Dual", "FTDI", "FT4X", 1 });
    const TPortIdentity identity
        = IdentifyPort(QStringLiteral("/dev/ttyUSB0"), FSysfs.Root(), ByIdFolder());
    EXPECT_EQ(identity.SerialNumber, QStringLiteral("FT4X"));
    EXPECT_EQ(identity.Interface, QStringLiteral("01"));
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QStringLiteral("/dev/ttyUSB0"));

    FSysfs.Remove(QStringLiteral("ttyUSB0"));
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QString());
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB2"), { "Dual", "FTDI", "FT4X", 0 });
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB5"), { "Other", "FTDI", "ZZ99", 1 });
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QString());
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB3"), { "Dual", "FTDI", "FT4X", 1 });
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QStringLiteral("/dev/ttyUSB3"));
}

// Without a serial number: the by-id link, else the path itself, must exist again.
TEST_F(PortIdentity, OtherPortsAreFoundByTheirLinkOrPath)
{
    QFile target(FDir.filePath(QStringLiteral("node")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QDir().mkpath(ByIdFolder()));
    const QString link = ByIdFolder() + QStringLiteral("/usb-Maker_Thing-if00");
    ASSERT_TRUE(QFile::link(target.fileName(), link));

    const TPortIdentity byLink = IdentifyPort(link, FSysfs.Root(), ByIdFolder());
    EXPECT_FALSE(byLink.IsUsb());
    EXPECT_EQ(byLink.ById, link);
    // Opened through its target, the device is still known by the link that leads to it.
    const TPortIdentity byTarget = IdentifyPort(target.fileName(), FSysfs.Root(), ByIdFolder());
    EXPECT_EQ(byTarget.ById, link);
    EXPECT_EQ(LocatePort(byTarget, FSysfs.Root()), target.fileName());

    ASSERT_TRUE(target.remove());
    EXPECT_EQ(LocatePort(byLink, FSysfs.Root()), QString());
    EXPECT_EQ(LocatePort(byTarget, FSysfs.Root()), QString());
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    EXPECT_EQ(LocatePort(byLink, FSysfs.Root()), link);

    const QString plain = FDir.filePath(QStringLiteral("plain"));
    const TPortIdentity byPath = IdentifyPort(plain, FSysfs.Root(), ByIdFolder());
    EXPECT_TRUE(byPath.ById.isEmpty());
    EXPECT_EQ(LocatePort(byPath, FSysfs.Root()), QString());
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(LocatePort(byPath, FSysfs.Root()), plain);
}

// A link of the user's own to a node whose name is not the kernel's: the node's device number
// leads to its sysfs entry. /dev/null stands in for the node; it is only looked at, never opened.
TEST_F(PortIdentity, ALinkToANodeIsIdentifiedByTheNodesDeviceNumber)
{
    struct stat node { };
    ASSERT_EQ(::stat("/dev/null", &node), 0);
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB7"), { "Board", "Maker", "B0A7", 2 });
    const QString link = FDir.filePath(QStringLiteral("my-board"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    EXPECT_FALSE(IdentifyPort(link, FSysfs.Root(), ByIdFolder()).IsUsb()) << "no number entry yet";

    FSysfs.AddDeviceNumber(QStringLiteral("ttyUSB7"), major(node.st_rdev), minor(node.st_rdev));
    for (const QString& name : { link, QStringLiteral("/dev/null") }) {
        SCOPED_TRACE(name.toStdString());
        const TPortIdentity identity = IdentifyPort(name, FSysfs.Root(), ByIdFolder());
        EXPECT_EQ(identity.Name, name);
        EXPECT_EQ(identity.SerialNumber, QStringLiteral("B0A7"));
        EXPECT_EQ(identity.Interface, QStringLiteral("02"));
    }
    // Back under another name after an unplug, it is found by its serial number.
    const TPortIdentity identity = IdentifyPort(link, FSysfs.Root(), ByIdFolder());
    FSysfs.Remove(QStringLiteral("ttyUSB7"));
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QString());
    FSysfs.AddUsbPort(QStringLiteral("ttyUSB8"), { "Board", "Maker", "B0A7", 2 });
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QStringLiteral("/dev/ttyUSB8"));
}

TEST_F(PortIdentity, NamesThatAreNoPathAreAlwaysTriedAgain)
{
    const TPortIdentity identity
        = IdentifyPort(QStringLiteral("tcp://127.0.0.1:4001"), FSysfs.Root(), ByIdFolder());
    EXPECT_EQ(LocatePort(identity, FSysfs.Root()), QStringLiteral("tcp://127.0.0.1:4001"));
}

} // namespace
