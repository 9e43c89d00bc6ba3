#pragma once
// The command line: vandrel [PORT] [--baud N] [--parity ...] [--data ...] [--stop ...]
// [--flow ...] [--hex] [--log FILE] [--timestamps] [--open] [--list] [--help] [--version].

#include "app/settings/remembered_settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

enum class TCommandAction : uint8_t { Run, Help, Version, List, Error };

// What the command line asks for. The values override the remembered settings for this run.
struct TCommandLine {
    TCommandAction Action = TCommandAction::Run;
    QString Error; // for Error: one line naming the option and the value
    std::optional<QString> Port;
    std::optional<uint32_t> BaudRate;
    std::optional<TParity> Parity;
    std::optional<TByteSize> ByteSize;
    std::optional<TStopBits> StopBits;
    std::optional<TFlowControl> Flow;
    bool Hex = false; // show received data in hex
    std::optional<QString> LogFile; // log received bytes to this file
    bool Timestamps = false;
    bool Open = false; // open the port once the window is up
};

// Reads the arguments, the program's name first. Prints nothing and never exits: a bad argument
// gives the Error action. Help wins over version, version over list, list over running.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The remembered settings with the command line's values over them (the port aside: the window
// takes a named port as given, while a remembered one must still be listed).
TRememberedSettings WithOverrides(TRememberedSettings remembered, const TCommandLine& commandLine);

// What a run without a window prints, and its exit code.
struct TCommandOutput {
    int ExitCode = 0;
    QString Out;
    QString Err;
};

// Answers help, version, list and a bad argument, the ports read from sysfsRoot. The usage names
// the program as QCoreApplication's first argument, so make one first.
TCommandOutput AnswerWithoutWindow(const TCommandLine& commandLine, const QString& sysfsRoot);

// "vandrel 0.1"
QString VersionText();
