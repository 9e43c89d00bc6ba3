// The built program, run as a shell would: the answers that need no display, and the exit codes.

#include "support/fake_sysfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run of the program left behind. ExitCode is -1 when the process did not end normally; a
// normal exit gives 0 to 255 on Unix, so a crash can't pass for an expected code.
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Googletest builds a new fixture for each test, so each one gets its own temporary folder,
// removed again with the fixture.
class CommandLineRun : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no path is built on a folder that
    // was never made.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    // Runs the program without any display and with its own config folder.
    TRun Run(const QStringList& arguments, const QString& sysfsRoot = {})
    {
        // The rest of the environment is kept, as the program may need it to find its libraries.
        // QT_QPA_PLATFORM has to go along with the display variables: a test run started with
        // "offscreen" would pass that on and let the window open.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        // Settings are looked up below the temporary folder, so the developer's own are neither
        // read nor changed.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath("config"));
        // The default folder is never created, so a run without a sysfsRoot finds no ports,
        // whatever is plugged into the machine.
        environment.insert(QStringLiteral("VANDREL_SYSFS_ROOT"),
            sysfsRoot.isEmpty() ? FDir.filePath("no-sysfs") : sysfsRoot);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VANDREL_BINARY), arguments);
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and Run has to
        // return a TRun.
        EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        TRun run;
        // QProcess gives a meaningful exit code only after a normal exit.
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Out = QString::fromUtf8(process.readAllStandardOutput());
        run.Err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QTemporaryDir FDir;
};

TEST_F(CommandLineRun, HelpAndVersionNeedNoDisplay)
{
    for (const char* option : { "--help", "-h" }) {
        const TRun help = Run({ QString::fromLatin1(option) });
        EXPECT_EQ(help.ExitCode, 0) << option;
        EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();
        EXPECT_TRUE(help.Out.startsWith(QStringLiteral("Usage: "))) << help.Out.toStdString();
        for (const char* text : { "[PORT]", "--baud <N>", "--parity <none|odd|even|mark|space>",
                 "--data <5|6|7|8>", "--stop <1|1.5|2>", "--flow <none|xonxoff|rtscts>", "--hex",
                 "--open", "--list", "--version" })
            EXPECT_TRUE(help.Out.contains(QString::fromLatin1(text))) << text;
    }
    const TRun version = Run({ QStringLiteral("--version") });
    EXPECT_EQ(version.ExitCode, 0);
    // The whole output is compared, so an extra line or a missing line break fails too.
    EXPECT_EQ(version.Out, QStringLiteral("vandrel " VANDREL_VERSION "\n"));
    EXPECT_TRUE(version.Err.isEmpty());
}

TEST_F(CommandLineRun, ListPrintsOnePortPerLineWithItsDescription)
{
    TFakeSysfs sysfs(FDir.filePath(QStringLiteral("sysfs")));
    sysfs.AddPort(QStringLiteral("ttyS1"));
    // Port 10 is added before port 2 but expected after it: the list sorts by the number in the
    // name, where plain text order would put "ttyUSB10" first.
    sysfs.AddUsbPort(QStringLiteral("ttyUSB10"), { "FT232R USB UART", "FTDI", "A10K3", 0 });
    // Without a manufacturer and a serial number the line ends after the description, with no
    // empty brackets. The micro sign also checks that the output is UTF-8.
    sysfs.AddUsbPort(QStringLiteral("ttyUSB2"), { "CP2102 \u00b5Bridge", {}, {}, 1 });
    ASSERT_TRUE(QDir(sysfs.Root()).mkpath(QStringLiteral("tty1"))); // no device: not a port
    const TRun list = Run({ QStringLiteral("--list") }, sysfs.Root());
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_EQ(list.Out,
        QStringLiteral("/dev/ttyS1\n"
                       "/dev/ttyUSB2 \u2014 CP2102 \u00b5Bridge\n"
                       "/dev/ttyUSB10 \u2014 FT232R USB UART (FTDI) A10K3\n"));
    EXPECT_TRUE(list.Err.isEmpty()) << list.Err.toStdString();

    // Finding no ports is not an error: nothing is printed and the exit code stays 0.
    const TRun none = Run({ QStringLiteral("--list") });
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_TRUE(none.Out.isEmpty());
}

TEST_F(CommandLineRun, BadValuePrintsUsageAndOneLineAndExitsWithTwo)
{
    const struct {
        QStringList arguments;
        const char* lastLine;
    } rows[] = {
        { { "--baud", "fast" },
            "vandrel: bad value 'fast' for --baud (expected a whole number from 1 to 99999999)" },
        { { "--parity", "evn" },
            "vandrel: bad value 'evn' for --parity (expected none, odd, even, mark or space)" },
        { { "--data", "9" }, "vandrel: bad value '9' for --data (expected 5, 6, 7 or 8)" },
        { { "--stop", "3" }, "vandrel: bad value '3' for --stop (expected 1, 1.5 or 2)" },
        { { "--flow=hw" },
            "vandrel: bad value 'hw' for --flow (expected none, xonxoff or rtscts)" },
        { { "--colour" }, "vandrel: Unknown option '--colour'." },
    };
    for (const auto& row : rows) {
        const TRun run = Run(row.arguments);
        const QString name = row.arguments.join(' ');
        EXPECT_EQ(run.ExitCode, 2) << name.toStdString();
        // Usage and fault go to standard error only, so a script reading the output never takes
        // them for data.
        EXPECT_TRUE(run.Out.isEmpty()) << name.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("Usage: "))) << run.Err.toStdString();
        // Trimmed first, since the line break at the end would otherwise make the last piece an
        // empty string.
        const QStringList lines = run.Err.trimmed().split('\n');
        EXPECT_EQ(lines.last(), QString::fromLatin1(row.lastLine)) << name.toStdString();
        // The colon and space belong to the counted text, so the program's name in the usage line
        // does not count as a second fault.
        EXPECT_EQ(run.Err.count(QStringLiteral("vandrel: ")), 1) << "one line names the fault";
    }
}

TEST_F(CommandLineRun, WindowWithoutDisplaySaysHowToStartIt)
{
    // The arguments are valid, so the run gets past the parser and fails only when it comes to the
    // window.
    const TRun run = Run({ QStringLiteral("--baud"), QStringLiteral("115200") });
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("xvfb-run -a"))) << run.Err.toStdString();
    // A start that failed must not leave the given baud rate behind as a remembered setting.
    EXPECT_FALSE(QFile::exists(FDir.filePath("config/Vandrel/Vandrel.conf")));
}

} // namespace
