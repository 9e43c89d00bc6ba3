#include "app/ports/port_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A sysfs tty class in a temporary folder: each entry is a link into a devices tree, as in
// /sys/class/tty, and real ports carry a "device" link to their parent device.
class PortList : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("class/tty")));
        ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("devices/platform/uart")));
    }

    QString Root() const { return FDir.filePath(QStringLiteral("class/tty")); }

    void AddEntry(const QString& name, bool withDevice, const QByteArray& type = QByteArray())
    {
        const QString target = FDir.filePath(QStringLiteral("devices/tty/") + name);
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(QFile::link(target, Root() + QLatin1Char('/') + name));
        if (withDevice) {
            ASSERT_TRUE(QFile::link(FDir.filePath(QStringLiteral("devices/platform/uart")),
                target + QStringLiteral("/device")));
        }
        if (!type.isNull()) {
            QFile file(target + QStringLiteral("/type"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(type);
        }
    }

    QTemporaryDir FDir;
};

TEST_F(PortList, SortsByTextIgnoringCase)
{
    for (const char* name :
        { "ttyUSB10", "ttyUSB2", "ttyAMA0", "ttyACM0", "ttya0", "rfcomm0", "ttyUSB1" })
        AddEntry(QString::fromLatin1(name), true);
    AddEntry(QStringLiteral("ttyS0"), true, "4\n");

    QStringList ports { QStringLiteral("stale") };
    EnumComPorts(ports, Root());

    // Case-sensitive order would put ttyACM0 and ttyAMA0 before ttya0.
    const QStringList expected { "/dev/rfcomm0", "/dev/ttya0", "/dev/ttyACM0", "/dev/ttyAMA0",
        "/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyUSB10", "/dev/ttyUSB2" };
    EXPECT_EQ(ports, expected);
}

TEST_F(PortList, DropsEntriesWithoutDeviceAndEmptyUartSlots)
{
    AddEntry(QStringLiteral("tty1"), false);
    AddEntry(QStringLiteral("console"), false);
    AddEntry(QStringLiteral("ptmx"), false);
    AddEntry(QStringLiteral("ttyS0"), true, "4\n");
    AddEntry(QStringLiteral("ttyS1"), true, "0\n");
    AddEntry(QStringLiteral("ttyS2"), true, "0");
    AddEntry(QStringLiteral("ttyS3"), true, "16\n");
    AddEntry(QStringLiteral("ttyUSB0"), true);
    // A type file on a device-less entry does not bring it in.
    AddEntry(QStringLiteral("ttyS9"), false, "4\n");

    QStringList ports;
    EnumComPorts(ports, Root());

    const QStringList expected { "/dev/ttyS0", "/dev/ttyS3", "/dev/ttyUSB0" };
    EXPECT_EQ(ports, expected);
}

TEST_F(PortList, ExclamationMarksInEntryNamesAreFolderSeparators)
{
    AddEntry(QStringLiteral("usb!ttyX0"), true);
    QStringList ports;
    EnumComPorts(ports, Root());
    EXPECT_EQ(ports, QStringList { QStringLiteral("/dev/usb/ttyX0") });
}

TEST_F(PortList, EmptyClassGivesEmptyList)
{
    QStringList ports { QStringLiteral("/dev/ttyUSB0") };
    EnumComPorts(ports, Root());
    EXPECT_TRUE(ports.isEmpty());
}

TEST_F(PortList, UnreadableRootLeavesListUntouched)
{
    const QStringList before { QStringLiteral("/dev/ttyUSB7"), QStringLiteral("/dev/ttyACM3") };
    QStringList ports = before;
    EnumComPorts(ports, FDir.filePath(QStringLiteral("no-such-class")));
    EXPECT_EQ(ports, before);

    // A root that is a file, not a folder, cannot be listed either.
    QFile file(FDir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EnumComPorts(ports, file.fileName());
    EXPECT_EQ(ports, before);
}

} // namespace
