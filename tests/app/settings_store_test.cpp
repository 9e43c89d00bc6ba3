// The remembered settings: defaults, the round trip through the file, and values that are not
// accepted falling back one by one.

#include "app/settings/remembered_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each test its own temporary folder and a numbered settings file in it. WriteFile moves on
// to the next number, and File and Load follow that number, so a test always loads the text it
// wrote last.
class SettingsStore : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on paths in a folder
    // that was not created.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    // The number is in the folder's name, not the file's. Before the first WriteFile this is
    // Vandrel0/Vandrel.conf, which does not exist until a test saves to it.
    QString File() const
    {
        return FDir.filePath(QStringLiteral("Vandrel%1/Vandrel.conf").arg(FFileNumber));
    }

    // Each written file is a new one: QSettings keeps what it read of a file in memory and
    // notices a change only by time and size.
    void WriteFile(const QByteArray& text)
    {
        // Must come before File() is used below, so that the folder made, the file written and the
        // next Load agree on one path. The first text goes to Vandrel1.
        ++FFileNumber;
        // Opening a file for writing does not create its parent folders.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(File()).path()));
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text reaches the disk at the latest when the local QFile is destroyed on return,
        // which is before a caller can load it.
        file.write(text);
    }

    // Starts from a default object and opens a new QSettings each time, so nothing carries over
    // from an earlier load.
    TRememberedSettings Load() const
    {
        TRememberedSettings settings;
        settings.Load(QSettings(File(), QSettings::IniFormat));
        return settings;
    }

    QTemporaryDir FDir;
    int FFileNumber = 0;
};

// Settings in which each value differs from the default. A new member needs a line here as well,
// otherwise the round trip passes even when Save or Load leaves it out.
TRememberedSettings Changed()
{
    TRememberedSettings s;
    s.PortPath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_A10K3-if00-port0");
    s.PortSerialNumber = QStringLiteral("A10K3");
    s.PortInterface = QStringLiteral("00");
    s.PortById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_A10K3-if00-port0");
    s.Reconnect = false;
    s.BaudRate = 250000;
    s.Parity = TParity::Space;
    s.ByteSize = TByteSize::_5;
    s.StopBits = TStopBits::_1_5;
    s.Flow = TFlowControl::RtsCts;
    s.Dtr = false;
    s.Rts = false;
    s.ReceiveHex = true;
    s.AutoClear = false;
    // An unquoted comma separates list items in QSettings' INI format, so this path comes back as
    // one string only if it was quoted on writing. It also ends in a slash, as loaded folders do.
    s.SaveFolder = QStringLiteral("/tmp/a folder, with comma/");
    s.SendHex = true;
    // The greatest interval accepted; 100000001 falls back to 1000 in the table further down.
    s.AutoSendInterval = 100000000;
    s.LineEnd = TLineEnd::CRLF;
    s.Escapes = true;
    // Also a greatest accepted value: 10001 falls back to 0.
    s.CharDelay = 10000;
    s.LineDelay = 250;
    s.PanelShown = true;
    // The length is given because the bytes contain zeros. Without it the array would end before
    // the first one, at four bytes instead of nine, and the round trip would not cover zeros.
    s.Geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00\xff", 9);
    return s;
}

TEST_F(SettingsStore, MissingFileGivesTheFirstStartsSettings)
{
    const TRememberedSettings loaded = Load();
    // This alone would still pass if a default were changed by mistake, so the lines after it
    // state the defaults one by one.
    EXPECT_EQ(loaded, TRememberedSettings());
    EXPECT_EQ(loaded.BaudRate, 9600u);
    EXPECT_EQ(loaded.Parity, TParity::None);
    EXPECT_EQ(loaded.ByteSize, TByteSize::_8);
    EXPECT_EQ(loaded.StopBits, TStopBits::_1);
    EXPECT_EQ(loaded.Flow, TFlowControl::XonXoff);
    EXPECT_TRUE(loaded.Dtr && loaded.Rts && loaded.Reconnect && loaded.AutoClear);
    EXPECT_FALSE(loaded.ReceiveHex || loaded.SendHex || loaded.PanelShown);
    EXPECT_EQ(loaded.AutoSendInterval, 1000);
    EXPECT_EQ(loaded.LineEnd, TLineEnd::None);
    EXPECT_FALSE(loaded.Escapes);
    EXPECT_EQ(loaded.CharDelay, 0);
    EXPECT_EQ(loaded.LineDelay, 0);
    EXPECT_TRUE(loaded.SaveFolder.isEmpty());
    EXPECT_FALSE(QFile::exists(File())) << "loading writes nothing";
}

TEST_F(SettingsStore, EveryValueSurvivesTheFile)
{
    {
        // The inner block matters: QSettings writes pending changes when it is destroyed, so the
        // file is complete before Load opens it.
        QSettings settings(File(), QSettings::IniFormat);
        Changed().Save(settings);
    }
    // Each member differs from its default, so a member left out of saving or loading shows.
    EXPECT_EQ(Load(), Changed());
    // Starts from changed values, so a member that Load skips when its key is absent would keep
    // its old value and fail the comparison.
    TRememberedSettings back = Changed();
    back.Load(QSettings(File() + QStringLiteral(".none"), QSettings::IniFormat));
    EXPECT_EQ(back, TRememberedSettings()) << "loading replaces every value";
}

// Holds the spelling of keys and values fixed. The round trip alone would not notice a renamed
// key, as long as saving and loading agreed on it, but existing files would lose that setting.
TEST_F(SettingsStore, FileIsReadableText)
{
    {
        QSettings settings(File(), QSettings::IniFormat);
        Changed().Save(settings);
    }
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* line : { "[line]", "baudRate=250000", "parity=space", "dataBits=5",
             "stopBits=1.5", "flowControl=rtscts", "dtr=false", "[send]", "interval=100000000",
             "lineEnd=crlf", "escapes=true", "charDelay=10000", "lineDelay=250" })
        EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.toStdString();
}

// Names are matched without regard to case (Mark, LF, cr), while numbers in their place are
// refused. Booleans must be spelled out: 0, 1, yes and no leave the default. A relative save
// folder is dropped, and an absolute one gains a closing slash unless it has one, so /srv/logs
// becomes /srv/logs/ and / stays as it is.
TEST_F(SettingsStore, ValuesNotAcceptedFallBackOneByOne)
{
    const struct {
        const char* line; // under its group
        // Gets the whole settings object, so a row can look at whichever member its line is about.
        // For refused values it expects that member's default.
        std::function<bool(const TRememberedSettings&)> holds;
    } rows[] = {
        { "[line]\nbaudRate=115200", [](auto& s) { return s.BaudRate == 115200; } },
        { "[line]\nbaudRate=0", [](auto& s) { return s.BaudRate == 9600; } },
        { "[line]\nbaudRate=12000000", [](auto& s) { return s.BaudRate == 12000000; } },
        { "[line]\nbaudRate=100000000", [](auto& s) { return s.BaudRate == 9600; } },
        { "[line]\nbaudRate=-300", [](auto& s) { return s.BaudRate == 9600; } },
        { "[line]\nbaudRate=96oo", [](auto& s) { return s.BaudRate == 9600; } },
        { "[line]\nbaudRate=19200.5", [](auto& s) { return s.BaudRate == 9600; } },
        { "[line]\nbaudRate=1, 2", [](auto& s) { return s.BaudRate == 9600; } },
        { "[line]\nparity=even", [](auto& s) { return s.Parity == TParity::Even; } },
        { "[line]\nparity=Mark", [](auto& s) { return s.Parity == TParity::Mark; } },
        { "[line]\nparity=2", [](auto& s) { return s.Parity == TParity::None; } },
        { "[line]\nparity=", [](auto& s) { return s.Parity == TParity::None; } },
        { "[line]\ndataBits=7", [](auto& s) { return s.ByteSize == TByteSize::_7; } },
        { "[line]\ndataBits=9", [](auto& s) { return s.ByteSize == TByteSize::_8; } },
        { "[line]\ndataBits=0", [](auto& s) { return s.ByteSize == TByteSize::_8; } },
        { "[line]\nstopBits=2", [](auto& s) { return s.StopBits == TStopBits::_2; } },
        { "[line]\nstopBits=1,5", [](auto& s) { return s.StopBits == TStopBits::_1; } },
        { "[line]\nflowControl=none", [](auto& s) { return s.Flow == TFlowControl::None; } },
        { "[line]\nflowControl=dsrdtr", [](auto& s) { return s.Flow == TFlowControl::XonXoff; } },
        { "[line]\ndtr=false", [](auto& s) { return !s.Dtr; } },
        { "[line]\ndtr=0", [](auto& s) { return s.Dtr; } },
        { "[line]\nrts=no", [](auto& s) { return s.Rts; } },
        { "[receive]\nhex=true", [](auto& s) { return s.ReceiveHex; } },
        { "[receive]\nhex=yes", [](auto& s) { return !s.ReceiveHex; } },
        { "[receive]\nsaveFolder=/srv/logs",
            [](auto& s) { return s.SaveFolder == QStringLiteral("/srv/logs/"); } },
        { "[receive]\nsaveFolder=/", [](auto& s) { return s.SaveFolder == QStringLiteral("/"); } },
        { "[receive]\nsaveFolder=logs/today", [](auto& s) { return s.SaveFolder.isEmpty(); } },
        { "[send]\ninterval=1", [](auto& s) { return s.AutoSendInterval == 1; } },
        { "[send]\ninterval=0", [](auto& s) { return s.AutoSendInterval == 1000; } },
        { "[send]\ninterval=100000001", [](auto& s) { return s.AutoSendInterval == 1000; } },
        { "[send]\ninterval=99999999999999999999",
            [](auto& s) { return s.AutoSendInterval == 1000; } },
        { "[send]\nlineEnd=LF", [](auto& s) { return s.LineEnd == TLineEnd::LF; } },
        { "[send]\nlineEnd=cr", [](auto& s) { return s.LineEnd == TLineEnd::CR; } },
        { "[send]\nlineEnd=cr lf", [](auto& s) { return s.LineEnd == TLineEnd::None; } },
        { "[send]\nlineEnd=2", [](auto& s) { return s.LineEnd == TLineEnd::None; } },
        { "[send]\nescapes=true", [](auto& s) { return s.Escapes; } },
        { "[send]\nescapes=1", [](auto& s) { return !s.Escapes; } },
        { "[send]\ncharDelay=10000", [](auto& s) { return s.CharDelay == 10000; } },
        { "[send]\ncharDelay=10001", [](auto& s) { return s.CharDelay == 0; } },
        { "[send]\nlineDelay=-5", [](auto& s) { return s.LineDelay == 0; } },
        { "[send]\nlineDelay=20 ms", [](auto& s) { return s.LineDelay == 0; } },
        { "[window]\ngeometry=abc", [](auto& s) { return s.Geometry.isEmpty(); } },
        { "[window]\npanelShown=true", [](auto& s) { return s.PanelShown; } },
        { "[port]\npath=/dev/ttyACM0", [](auto& s) { return s.PortPath == "/dev/ttyACM0"; } },
        { "[port]\npath=/dev/a, /dev/b", [](auto& s) { return s.PortPath.isEmpty(); } },
        { "[port]\npath=@Rect(1 2 3 4)", [](auto& s) { return s.PortPath.isEmpty(); } },
    };
    // Rows of the port group produce a file with two [port] headers, and both sections have to be
    // read for such a row to pass.
    for (const auto& row : rows) {
        // A good value of another key beside each row shows the fallback stays with its value.
        WriteFile(QByteArray(row.line) + "\n[port]\nreconnect=false\n");
        const TRememberedSettings loaded = Load();
        EXPECT_TRUE(row.holds(loaded)) << row.line;
        EXPECT_FALSE(loaded.Reconnect) << row.line;
    }
}

TEST_F(SettingsStore, GarbageFileGivesDefaults)
{
    // The explicit length is needed because the first byte is zero; taken as a C string, the text
    // would be empty and the test would say nothing about garbage.
    WriteFile(QByteArray("\x00\xff\x13[[[\n=\n[line\nbaudRate\n\x7f\x80garbage", 30));
    EXPECT_EQ(Load(), TRememberedSettings());
}

TEST_F(SettingsStore, UsualFileIsInTheUsersConfigFolder)
{
    // The generic location does not include an application name, so the expected path adds the
    // folder itself and does not depend on what the test program is called.
    EXPECT_EQ(DefaultSettingsFile(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Vandrel/Vandrel.conf"));
}

} // namespace
