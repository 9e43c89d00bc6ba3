/*
 * Turns the program's arguments into a TCommandLine, lays its values over the remembered settings,
 * and answers the requests that need no window. ParseCommandLine settles help, version and list
 * first, then checks the values one after another and stops at the first bad one with an Error
 * result. Values that were not given stay unset, and WithOverrides relies on this to keep the
 * remembered ones. AnswerWithoutWindow then makes the text for every action but Run.
 */
#include "app/settings/command_line.h"

#include "app/base/line_limits.h"
#include "app/ports/port_list.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// The same objects define the options and look them up after parsing. Those with a value name or a
// list of alternatives take a value; the others are plain switches.
struct TOptions {
    // Our own help and version: Qt's help option would also offer Qt's options, which the
    // program does not take.
    QCommandLineOption Help { { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Show this help and exit.") };
    QCommandLineOption Version { { QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Show the version and exit.") };
    QCommandLineOption Baud { QStringLiteral("baud"),
        QStringLiteral("Baud rate, 1 to %1.").arg(MostBaudRate), QStringLiteral("N") };
    QCommandLineOption Parity { QStringLiteral("parity"), QStringLiteral("Parity."),
        ParityWords().Alternatives() };
    QCommandLineOption Data { QStringLiteral("data"), QStringLiteral("Data bits."),
        DataBitsWords().Alternatives() };
    QCommandLineOption Stop { QStringLiteral("stop"),
        QStringLiteral("Stop bits (1.5 gives 2 except at 5 data bits)."),
        StopBitsWords().Alternatives() };
    QCommandLineOption Flow { QStringLiteral("flow"), QStringLiteral("Flow control."),
        FlowWords().Alternatives() };
    QCommandLineOption Hex { QStringLiteral("hex"), QStringLiteral("Show received data in hex.") };
    QCommandLineOption Log { QStringLiteral("log"),
        QStringLiteral("Append every received byte to FILE while the port is open."),
        QStringLiteral("FILE") };
    QCommandLineOption Timestamps { QStringLiteral("timestamps"),
        QStringLiteral("Start each received line, or each packet in hex, with the time.") };
    QCommandLineOption Open { QStringLiteral("open"),
        QStringLiteral("Open the port once the window is up.") };
    QCommandLineOption List { QStringLiteral("list"),
        QStringLiteral("Print the serial ports with their descriptions and exit.") };
};

void DefineOptions(QCommandLineParser& parser, const TOptions& options)
{
    parser.setApplicationDescription(QStringLiteral(
        "Vandrel, a serial-port terminal. Options apply to this run; the window remembers the "
        "choices made in it."));
    // Makes -baud mean --baud; by default Qt would read it as the single letters b, a, u and d.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addPositionalArgument(QStringLiteral("PORT"),
        QStringLiteral("The port, as listed (/dev/ttyUSB0) or any path that opens as a terminal."),
        QStringLiteral("[PORT]"));
    parser.addOptions({ options.Help, options.Version, options.Baud, options.Parity, options.Data,
        options.Stop, options.Flow, options.Hex, options.Log, options.Timestamps, options.Open,
        options.List });
}

QString BadValue(const QString& option, const QString& value, const QString& expected)
{
    // The three texts are filled in by one arg call, so a typed value that contains %2 is shown as
    // it is and not filled in again.
    return QStringLiteral("vandrel: bad value '%1' for --%2 (expected %3)")
        .arg(value, option, expected);
}

// Sets `target` from the option's value through `read`; false (with the error line) when the
// value is not accepted.
template <typename T, typename Read>
bool ReadOption(const QCommandLineParser& parser, const QCommandLineOption& option,
    const QString& expected, Read read, std::optional<T>& target, QString& error)
{
    // An option that was not given is no error: the target stays empty, which later means "keep
    // the remembered value".
    if (!parser.isSet(option))
        return true;
    // When an option is given more than once, Qt returns the last value.
    const QString value = parser.value(option);
    target = read(value);
    if (!target)
        error = BadValue(option.names().constFirst(), value, expected);
    return target.has_value();
}

std::optional<uint32_t> ReadBaudRate(const QString& text)
{
    // Digits only, checked first because toUInt alone would also take a sign or spaces around the
    // number.
    if (text.isEmpty()
        || std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const uint32_t rate = text.toUInt(&ok);
    // Here ok is false when the number does not fit 32 bits, such as 4294967296.
    if (!ok || rate < LeastBaudRate || rate > MostBaudRate)
        return std::nullopt;
    return rate;
}

// The line settings of the command line; false (with the error line) at the first bad value.
bool ReadLineSettings(
    const QCommandLineParser& parser, const TOptions& options, TCommandLine& result)
{
    QString& error = result.Error;
    // Makes a read function for ReadOption out of a word list. The inner lambda holds the list by
    // reference, so it must not outlive it.
    const auto words
        = [](const auto& list) { return [&list](const QString& text) { return list.Find(text); }; };
    // The && chain stops at the first value refused, so the error line belongs to that option and
    // is not overwritten by a later one.
    return ReadOption(parser, options.Baud,
               QStringLiteral("a whole number from 1 to %1").arg(MostBaudRate), ReadBaudRate,
               result.BaudRate, error)
        && ReadOption(parser, options.Parity, ParityWords().Choices(), words(ParityWords()),
            result.Parity, error)
        && ReadOption(parser, options.Data, DataBitsWords().Choices(), words(DataBitsWords()),
            result.ByteSize, error)
        && ReadOption(parser, options.Stop, StopBitsWords().Choices(), words(StopBitsWords()),
            result.StopBits, error)
        && ReadOption(
            parser, options.Flow, FlowWords().Choices(), words(FlowWords()), result.Flow, error);
}

TCommandLine Failed(QString error)
{
    // Starts from a fresh result, so values accepted before the error do not reach the caller.
    TCommandLine result;
    result.Action = TCommandAction::Error;
    result.Error = std::move(error);
    return result;
}

// The unknown options as typed: Qt names them without their dashes ("bogus" for "--bogus").
QString UnknownOptionsText(const QStringList& arguments, const QStringList& unknown)
{
    QStringList typed;
    for (const QString& name : unknown) {
        // The bare name is shown if no argument matches it.
        QString shown = name;
        // Skips the program's name; the min keeps this valid for an empty list.
        for (const QString& argument : arguments.sliced(std::min<qsizetype>(1, arguments.size()))) {
            // What follows a bare -- is positional, so it cannot be the unknown option.
            if (argument == QStringLiteral("--"))
                break;
            // Cuts off a value, so --bogus=3 is compared and shown as --bogus.
            const QString option = argument.section(QLatin1Char('='), 0, 0);
            // Removes two dashes or one before comparing, so the message repeats the dashes the
            // user typed.
            if (option.startsWith(QLatin1Char('-'))
                && option.sliced(option.startsWith(QStringLiteral("--")) ? 2 : 1) == name) {
                shown = option;
                break;
            }
        }
        typed.append(shown);
    }
    if (typed.size() == 1)
        return QStringLiteral("vandrel: Unknown option '%1'.").arg(typed.constFirst());
    return QStringLiteral("vandrel: Unknown options: %1.").arg(typed.join(QStringLiteral(", ")));
}

QString UsageText()
{
    // Uses a parser of its own, so the help text can be made without the one that read the
    // arguments.
    QCommandLineParser parser;
    const TOptions options;
    DefineOptions(parser, options);
    return parser.helpText();
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const TOptions options;
    DefineOptions(parser, options);
    // parse() only reports a failure, where process() would print a message and end the program
    // itself.
    if (!parser.parse(arguments))
        return Failed(parser.unknownOptionNames().isEmpty()
                ? QStringLiteral("vandrel: ") + parser.errorText()
                : UnknownOptionsText(arguments, parser.unknownOptionNames()));
    TCommandLine result;
    // With several of these given, help wins over version and version over list.
    if (parser.isSet(options.Help))
        result.Action = TCommandAction::Help;
    else if (parser.isSet(options.Version))
        result.Action = TCommandAction::Version;
    else if (parser.isSet(options.List))
        result.Action = TCommandAction::List;
    // Returns before the values are checked, so --help together with a bad --baud still shows the
    // help. An unknown option has already been refused above.
    if (result.Action != TCommandAction::Run)
        return result;
    if (!ReadLineSettings(parser, options, result))
        return Failed(result.Error);
    const QStringList ports = parser.positionalArguments();
    if (ports.size() > 1)
        return Failed(QStringLiteral("vandrel: more than one port given ('%1' and '%2')")
                          .arg(ports[0], ports[1]));
    // An empty argument, such as an unset variable in quotes, still counts as a port given and is
    // refused here.
    if (!ports.isEmpty() && ports[0].isEmpty())
        return Failed(QStringLiteral("vandrel: bad value '' for PORT (expected a path such as "
                                     "/dev/ttyUSB0)"));
    if (!ports.isEmpty())
        result.Port = ports[0];
    result.Hex = parser.isSet(options.Hex);
    if (parser.isSet(options.Log)) {
        // Catches --log= and --log "", where the option is set but names no file.
        if (parser.value(options.Log).isEmpty())
            return Failed(BadValue(QStringLiteral("log"), {}, QStringLiteral("a file name")));
        result.LogFile = parser.value(options.Log);
    }
    result.Timestamps = parser.isSet(options.Timestamps);
    result.Open = parser.isSet(options.Open);
    return result;
}

// Works on its own copy and returns it. A value from the command line wins where one was given:
// with 9600 remembered, --baud 115200 gives 115200, and without --baud it stays 9600.
TRememberedSettings WithOverrides(TRememberedSettings remembered, const TCommandLine& commandLine)
{
    remembered.BaudRate = commandLine.BaudRate.value_or(remembered.BaudRate);
    remembered.Parity = commandLine.Parity.value_or(remembered.Parity);
    remembered.ByteSize = commandLine.ByteSize.value_or(remembered.ByteSize);
    remembered.StopBits = commandLine.StopBits.value_or(remembered.StopBits);
    remembered.Flow = commandLine.Flow.value_or(remembered.Flow);
    // The switches can only turn a setting on: without --hex, a remembered hex view stays on.
    remembered.ReceiveHex = remembered.ReceiveHex || commandLine.Hex;
    // Naming a file also turns logging on; without --log both remembered log settings stay.
    if (commandLine.LogFile) {
        remembered.Logging = true;
        remembered.LogFile = *commandLine.LogFile;
    }
    remembered.Timestamps = remembered.Timestamps || commandLine.Timestamps;
    return remembered;
}

QString VersionText()
{
    // VANDREL_VERSION must be a string literal, as QStringLiteral takes nothing else.
    return QStringLiteral("vandrel ") + QStringLiteral(VANDREL_VERSION);
}

// Answers come with 0 and their text in the second field; an error comes with 2 and its text in
// the third.
TCommandOutput AnswerWithoutWindow(const TCommandLine& commandLine, const QString& sysfsRoot)
{
    switch (commandLine.Action) {
    case TCommandAction::Help:
        return { 0, UsageText(), {} };
    case TCommandAction::Version:
        return { 0, VersionText() + QLatin1Char('\n'), {} };
    case TCommandAction::List: {
        // One line for each port; with no ports the text is empty and the result is still 0.
        QString lines;
        for (const TPortEntry& port : ListPorts(sysfsRoot))
            lines += port.DisplayText() + QLatin1Char('\n');
        return { 0, lines, {} };
    }
    case TCommandAction::Error:
        // The usage goes first, so the error is the last line printed.
        return { 2, {}, UsageText() + QLatin1Char('\n') + commandLine.Error + QLatin1Char('\n') };
    case TCommandAction::Run:
        // Run has no answer to give and falls through to the empty result.
        break;
    }
    return {};
}
