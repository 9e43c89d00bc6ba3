// Which listed port the window starts with, given the one remembered.

#include "app/settings/window_settings.h"

#include <gtest/gtest.h>

namespace {

// Identities as the port list would give them: the USB serial number where there is one.
QString IdentityOf(const QString& path)
{
    if (path == QLatin1String("/dev/ttyUSB0"))
        return QStringLiteral("usb:A10K3:00");
    if (path == QLatin1String("/dev/ttyUSB1"))
        return QStringLiteral("usb:B77Q1:00");
    return {};
}

TEST(SettingsPortChoice, RememberedPortIsFoundByIdentityThenPath)
{
    const QStringList listed { "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1" };
    const struct {
        const char* path;
        const char* identity;
        int index;
    } rows[] = {
        { "/dev/ttyUSB1", "usb:B77Q1:00", 2 },
        { "/dev/ttyUSB0", "usb:B77Q1:00", 2 }, // the adapter came back under another name
        { "/dev/ttyUSB1", "usb:GONE:00", 0 }, // another adapter took its name: gone
        { "/dev/ttyACM0", "", 0 }, { "/dev/ttyUSB0", "", 1 },
        { "/dev/ttyUSB9", "", 0 }, // gone: the first listed port
        { "/dev/ttyUSB9", "usb:GONE:00", 0 }, { "", "", 0 }, // first start
    };
    for (const auto& row : rows)
        EXPECT_EQ(ChooseRememberedPort(listed, IdentityOf, QString::fromLatin1(row.path),
                      QString::fromLatin1(row.identity)),
            row.index)
            << row.path << " " << row.identity;
    EXPECT_EQ(ChooseRememberedPort({}, IdentityOf, QStringLiteral("/dev/ttyUSB0"), {}), -1);
}

} // namespace
