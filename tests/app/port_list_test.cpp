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

TEST_F(PortList, SortsInNaturalOrderIgnoringCase)
{
    for (const char* name : { "ttyUSB10", "ttyUSB2", "ttyAMA0", "ttyACM0", "ttya0", "rfcomm0",
             "ttyUSB1", "ttyS10", "ttyS9", "ttyUSB007" })
        AddEntry(QString::fromLatin1(name), true);
    AddEntry(QStringLiteral("ttyS0"), true, "4\n");

    QStringList ports { QStringLiteral("stale") };
    EnumComPorts(ports, Root());

    // Case-sensitive order would put ttyACM0 and ttyAMA0 before ttya0; text order would put
    // ttyUSB10 before ttyUSB2.
    const QStringList expected { "/dev/rfcomm0", "/dev/ttya0", "/dev/ttyACM0", "/dev/ttyAMA0",
        "/dev/ttyS0", "/dev/ttyS9", "/dev/ttyS10", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB007",
        "/dev/ttyUSB10" };
    EXPECT_EQ(ports, expected);
}

TEST(PortNameOrder, ComparesDigitRunsAsNumbers)
{
    const struct {
        const char* less;
        const char* more;
    } rows[] = {
        { "ttyUSB2", "ttyUSB10" }, { "ttyUSB9", "ttyUSB10" },
        { "ttyS1", "ttyUSB0" }, // a digit sorts before a letter
        { "ttyUSB", "ttyUSB0" }, // a prefix first
        { "ttyACM0", "ttyacm1" }, // case ignored before the number decides
        { "ttyACM1", "ttyacm1" }, // ... and breaks a tie last, so the order is total
        { "ttyX1a", "ttyX1b" }, { "ttyX1b", "ttyX01c" }, // leading zeros do not count
        { "ttyX99999999999999999999", "ttyX100000000000000000000" }, // beyond any integer type
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.less << " < " << row.more);
        EXPECT_TRUE(PortNameLess(QString::fromLatin1(row.less), QString::fromLatin1(row.more)));
        EXPECT_FALSE(PortNameLess(QString::fromLatin1(row.more), QString::fromLatin1(row.less)));
    }
    EXPECT_FALSE(PortNameLess(QStringLiteral("ttyS1"), QStringLiteral("ttyS1")));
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
