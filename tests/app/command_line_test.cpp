// Reading the command line, as a table, and how its values go over the remembered ones.

#include "app/settings/command_line.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Splits at spaces and puts the program name first, as in argv. There is no quoting: an argument
// with a space in it, or an empty one, can't be written this way and needs a direct call of
// ParseCommandLine.
TCommandLine Parse(const QString& arguments)
{
    return ParseCommandLine(
        QStringList { QStringLiteral("vandrel") } + arguments.split(' ', Qt::SkipEmptyParts));
}

// Besides the plain values, the rows fix some finer rules: a long option may have a single dash,
// parity names ignore case, and of a repeated option the last one counts, so 300 followed by 1200
// gives 1200. Help wins over version and version over list, in whatever order they are typed.
TEST(CommandLine, GoodArguments)
{
    // `holds` looks at the parsed values and is left empty in the rows where only the action
    // matters.
    const struct {
        const char* arguments;
        TCommandAction action;
        std::function<bool(const TCommandLine&)> holds;
    } rows[] = {
        { "", TCommandAction::Run,
            [](auto& c) {
                // With no arguments each value must be unset rather than hold a default. Only so
                // can WithOverrides tell "--parity none", which replaces a remembered parity, from
                // no parity option at all.
                return !c.Port && !c.BaudRate && !c.Parity && !c.ByteSize && !c.StopBits && !c.Flow
                    && !c.Hex && !c.Open && !c.LogFile && !c.Timestamps;
            } },
        { "/dev/ttyUSB0", TCommandAction::Run, [](auto& c) { return c.Port == "/dev/ttyUSB0"; } },
        { "--baud 115200", TCommandAction::Run, [](auto& c) { return c.BaudRate == 115200u; } },
        { "--baud=1", TCommandAction::Run, [](auto& c) { return c.BaudRate == 1u; } },
        { "--baud 99999999", TCommandAction::Run, [](auto& c) { return c.BaudRate == 99999999u; } },
        { "-baud 300", TCommandAction::Run, [](auto& c) { return c.BaudRate == 300u; } },
        { "--parity none", TCommandAction::Run, [](auto& c) { return c.Parity == TParity::None; } },
        { "--parity odd", TCommandAction::Run, [](auto& c) { return c.Parity == TParity::Odd; } },
        { "--parity EVEN", TCommandAction::Run, [](auto& c) { return c.Parity == TParity::Even; } },
        { "--parity mark", TCommandAction::Run, [](auto& c) { return c.Parity == TParity::Mark; } },
        { "--parity space", TCommandAction::Run,
            [](auto& c) { return c.Parity == TParity::Space; } },
        { "--data 5", TCommandAction::Run, [](auto& c) { return c.ByteSize == TByteSize::_5; } },
        { "--data 8", TCommandAction::Run, [](auto& c) { return c.ByteSize == TByteSize::_8; } },
        { "--stop 1", TCommandAction::Run, [](auto& c) { return c.StopBits == TStopBits::_1; } },
        { "--stop 1.5", TCommandAction::Run,
            [](auto& c) { return c.StopBits == TStopBits::_1_5; } },
        { "--stop 2", TCommandAction::Run, [](auto& c) { return c.StopBits == TStopBits::_2; } },
        { "--flow none", TCommandAction::Run,
            [](auto& c) { return c.Flow == TFlowControl::None; } },
        { "--flow xonxoff", TCommandAction::Run,
            [](auto& c) { return c.Flow == TFlowControl::XonXoff; } },
        { "--flow rtscts", TCommandAction::Run,
            [](auto& c) { return c.Flow == TFlowControl::RtsCts; } },
        { "--hex --open /dev/pts/3", TCommandAction::Run,
            [](auto& c) { return c.Hex && c.Open && c.Port == "/dev/pts/3"; } },
        { "--log /tmp/line.log --timestamps", TCommandAction::Run,
            [](auto& c) { return c.LogFile == "/tmp/line.log" && c.Timestamps && !c.Port; } },
        { "--log=rel.txt", TCommandAction::Run, [](auto& c) { return c.LogFile == "rel.txt"; } },
        { "--timestamps", TCommandAction::Run, [](auto& c) { return c.Timestamps && !c.LogFile; } },
        { "--baud 300 --baud 1200", TCommandAction::Run,
            [](auto& c) { return c.BaudRate == 1200u; } },
        { "/dev/ttyS1 --baud 57600 --parity even --data 7 --stop 2 --flow none",
            TCommandAction::Run,
            [](auto& c) {
                // Checks all six values together, so an option that swallowed or reset its
                // neighbour would show.
                return c.Port == "/dev/ttyS1" && c.BaudRate == 57600u && c.Parity == TParity::Even
                    && c.ByteSize == TByteSize::_7 && c.StopBits == TStopBits::_2
                    && c.Flow == TFlowControl::None;
            } },
        { "--list", TCommandAction::List, {} },
        { "--list /dev/ttyUSB0 --baud 300", TCommandAction::List, {} },
        { "--help", TCommandAction::Help, {} },
        { "-h", TCommandAction::Help, {} },
        { "--version", TCommandAction::Version, {} },
        { "-v", TCommandAction::Version, {} },
        { "--list --version --help", TCommandAction::Help, {} },
        { "--list --version", TCommandAction::Version, {} },
    };
    for (const auto& row : rows) {
        const TCommandLine parsed = Parse(QString::fromLatin1(row.arguments));
        EXPECT_EQ(parsed.Action, row.action) << row.arguments;
        EXPECT_TRUE(parsed.Error.isEmpty()) << row.arguments;
        // An empty std::function throws when called, so rows without a check are skipped here.
        if (row.holds) {
            EXPECT_TRUE(row.holds(parsed)) << row.arguments;
        }
    }
}

// The baud rows 0 and 100000000 lie one step outside the range of 1 to 99999999. "-9600" must be
// read as the value of --baud and not as an option of its own, and "+9600" is refused though it is
// a number. After "--" even "--bogus" is a port name, so that row ends in too many ports instead
// of an unknown option. The last row shows that good options in front don't hide a bad one behind
// them.
TEST(CommandLine, BadArgumentsNameTheOptionAndTheValue)
{
    // `error` is only the beginning of the expected message. Rows that stop before the bracket
    // leave the list of allowed values to another row of the same option.
    const struct {
        const char* arguments;
        const char* error;
    } rows[] = {
        { "--baud 0",
            "vandrel: bad value '0' for --baud (expected a whole number from 1 to 99999999)" },
        { "--baud 100000000", "vandrel: bad value '100000000' for --baud" },
        { "--baud fast", "vandrel: bad value 'fast' for --baud" },
        { "--baud -9600", "vandrel: bad value '-9600' for --baud" },
        { "--baud +9600", "vandrel: bad value '+9600' for --baud" },
        { "--baud 9600.0", "vandrel: bad value '9600.0' for --baud" },
        { "--baud=", "vandrel: bad value '' for --baud" },
        { "--parity no",
            "vandrel: bad value 'no' for --parity (expected none, odd, even, mark or space)" },
        { "--data 9", "vandrel: bad value '9' for --data (expected 5, 6, 7 or 8)" },
        { "--data 7bit", "vandrel: bad value '7bit' for --data" },
        { "--stop 3", "vandrel: bad value '3' for --stop (expected 1, 1.5 or 2)" },
        { "--stop 1,5", "vandrel: bad value '1,5' for --stop" },
        { "--flow dsrdtr",
            "vandrel: bad value 'dsrdtr' for --flow (expected none, xonxoff or rtscts)" },
        { "--flow", "vandrel: Missing value after '--flow'." },
        { "--log", "vandrel: Missing value after '--log'." },
        { "--log=", "vandrel: bad value '' for --log (expected a file name)" },
        { "--timestamps=on", "vandrel: Unexpected value after '--timestamps'." },
        { "--speed 9600", "vandrel: Unknown option '--speed'." },
        { "--speed=9600", "vandrel: Unknown option '--speed'." },
        { "-platform offscreen", "vandrel: Unknown option '-platform'." },
        { "--colour -x", "vandrel: Unknown options: --colour, -x." },
        { "/dev/ttyUSB0 -- --bogus --bogus", "vandrel: more than one port given" },
        { "/dev/ttyUSB0 /dev/ttyUSB1",
            "vandrel: more than one port given ('/dev/ttyUSB0' and '/dev/ttyUSB1')" },
        { "--open --parity odd --baud x", "vandrel: bad value 'x' for --baud" },
    };
    for (const auto& row : rows) {
        const TCommandLine parsed = Parse(QString::fromLatin1(row.arguments));
        EXPECT_EQ(parsed.Action, TCommandAction::Error) << row.arguments;
        EXPECT_TRUE(parsed.Error.startsWith(QString::fromLatin1(row.error)))
            << row.arguments << ": " << parsed.Error.toStdString();
        // The run prints the error as its last line, so a line break inside it would split the
        // message.
        EXPECT_FALSE(parsed.Error.contains(QLatin1Char('\n'))) << row.arguments;
    }
    // Calls the parser directly, because Parse drops empty arguments.
    const TCommandLine emptyPort = ParseCommandLine({ "vandrel", "" });
    EXPECT_EQ(emptyPort.Action, TCommandAction::Error);
    EXPECT_TRUE(emptyPort.Error.startsWith("vandrel: bad value '' for PORT"));
}

// Each of the five line settings here differs from the value given on the command line further
// down, so an override that is not applied can't pass by chance.
TEST(CommandLine, ValuesGoOverTheRememberedOnes)
{
    TRememberedSettings remembered;
    remembered.PortPath = QStringLiteral("/dev/ttyUSB3");
    remembered.BaudRate = 57600;
    remembered.Parity = TParity::Odd;
    remembered.ByteSize = TByteSize::_7;
    remembered.StopBits = TStopBits::_2;
    remembered.Flow = TFlowControl::RtsCts;
    remembered.ReceiveHex = true;
    remembered.AutoSendInterval = 250;

    // An empty string parses to the program name alone, so all the values are unset.
    EXPECT_EQ(WithOverrides(remembered, Parse({})), remembered) << "nothing given, nothing changes";

    // Starts as a copy, so the comparison also proves that the port, the hex view and the send
    // interval, which no option here names, come through unchanged.
    TRememberedSettings expected = remembered;
    expected.BaudRate = 115200;
    expected.Parity = TParity::None;
    expected.ByteSize = TByteSize::_8;
    expected.StopBits = TStopBits::_1;
    expected.Flow = TFlowControl::XonXoff;
    EXPECT_EQ(WithOverrides(remembered,
                  Parse("--baud 115200 --parity none --data 8 --stop 1 --flow xonxoff")),
        expected);

    TRememberedSettings plain;
    EXPECT_TRUE(WithOverrides(plain, Parse("--hex")).ReceiveHex);
    // One --log option has two effects: it stores the file name and switches logging on.
    const TRememberedSettings logged = WithOverrides(plain, Parse("--log /tmp/a.log --timestamps"));
    EXPECT_TRUE(logged.Logging);
    EXPECT_EQ(logged.LogFile, QStringLiteral("/tmp/a.log"));
    EXPECT_TRUE(logged.Timestamps);
    // An option left out means "not given" and not "off", so a remembered true has to survive.
    remembered.Timestamps = true;
    remembered.Logging = true;
    EXPECT_TRUE(WithOverrides(remembered, Parse({})).Timestamps) << "no option keeps them on";
    EXPECT_TRUE(WithOverrides(remembered, Parse({})).Logging);
    // The port stays in the parsed command line, where the caller has to read it; PortPath keeps
    // the empty default of `plain`.
    EXPECT_EQ(WithOverrides(plain, Parse("/dev/ttyACM0")).PortPath, QString())
        << "a named port is the window's to take, not a remembered one";
}

} // namespace
