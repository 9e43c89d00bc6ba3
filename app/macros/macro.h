#pragma once

// Quick-send macros and the plain-text file they are kept in.
//
// The file is UTF-8 text, one macro a line, four fields apart by a tab:
//   name <TAB> text|hex <TAB> none|cr|lf|crlf <TAB> body
// The body is the rest of the line as typed in the editor (tabs included); control characters in
// it are written with its own escapes (\r \n \t \\ \xNN) and tokens (send_tokens.h). Lines that
// are empty or start with "#" are skipped.

#include "app/send/line_end.h"
#include "app/send/tokens/send_tokens.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

struct TMacro {
    QString Name;
    QString Body;
    bool Hex = false;
    TLineEnd LineEnd = TLineEnd::None;
    bool operator==(const TMacro&) const = default;
};

struct TMacroLimits {
    static constexpr qsizetype MaxMacros = 100;
    static constexpr qsizetype MaxNameChars = 40;
};

// The steps the macro runs: its body's tokens, then its line end. Refused as the body is.
TTokenResult MacroPlan(const TMacro& macro);
// Why the macro cannot be kept ("the name is empty", "unknown token {x} at 3"); empty if it can.
QString MacroProblem(const TMacro& macro);

struct TMacroFileRead {
    std::vector<TMacro> Macros;
    QStringList Problems; // "line 3: unknown token {x} at 5", one per line left out
};

QByteArray MacroFileText(const std::vector<TMacro>& macros);
// The good lines' macros, the first MaxMacros of them, and a problem named for every other line.
TMacroFileRead ReadMacroFile(QByteArrayView text);
