/*
 * Turns macros into lines of text and back, and into the bytes to send. ReadMacroFile has
 * ReadLineFile pass lines to ReadMacroLine, which splits the fields and ends with MacroProblem, so
 * a line from the file meets the same rules as any macro checked there. MacroPlan and MacroProblem
 * parse the body with the same call, so a body that fails one fails the other.
 */
#include "app/macros/macro.h"

#include "app/files/line_file.h"

#include <QList>

#include <array>
#include <optional>
#include <variant>

namespace {

// One table serves both directions, so each word written is a word that can be read.
constexpr std::array<std::pair<TLineEnd, QByteArrayView>, 4> LineEndWords { {
    { TLineEnd::None, "none" },
    { TLineEnd::CR, "cr" },
    { TLineEnd::LF, "lf" },
    { TLineEnd::CRLF, "crlf" },
} };

QByteArrayView LineEndWord(TLineEnd end)
{
    for (const auto& [value, word] : LineEndWords) {
        if (value == end)
            return word;
    }
    return "none";
}

std::optional<TLineEnd> LineEndNamed(QByteArrayView word)
{
    for (const auto& [value, known] : LineEndWords) {
        if (known == word)
            return value;
    }
    return std::nullopt;
}

// The macro a line spells, or why it spells none.
std::variant<TMacro, QString> ReadMacroLine(QByteArrayView line)
{
    const QList<QByteArray> fields = line.toByteArray().split('\t');
    // More than four fields are fine, since the body may hold tabs itself.
    if (fields.size() < 4)
        return QStringLiteral("not four fields apart by tabs");
    TMacro macro;
    macro.Name = QString::fromUtf8(fields[0]);
    if (fields[1] != "text" && fields[1] != "hex")
        return QStringLiteral("the mode \"%1\" is not text or hex")
            .arg(QString::fromUtf8(fields[1]));
    macro.Hex = fields[1] == "hex";
    const auto end = LineEndNamed(fields[2]);
    if (!end)
        return QStringLiteral("the line end \"%1\" is not none, cr, lf or crlf")
            .arg(QString::fromUtf8(fields[2]));
    macro.LineEnd = *end;
    // The 3 counts the tabs before the body: for "hi", "text" and "cr" it starts at 2 + 4 + 2 + 3
    // = 11, and later tabs stay in it.
    const qsizetype bodyAt = fields[0].size() + fields[1].size() + fields[2].size() + 3;
    macro.Body = QString::fromUtf8(line.sliced(bodyAt));
    if (const QString problem = MacroProblem(macro); !problem.isEmpty())
        return problem;
    return macro;
}

} // namespace

// A failed parse is returned as it is, with its error and no line end added.
TTokenResult MacroPlan(const TMacro& macro)
{
    TTokenResult result = ParseSendTokens(macro.Body, macro.Hex);
    // Hex digits spell every byte themselves; typed text gets its line end.
    if (result.Ok() && !macro.Hex)
        result.Plan.AppendBytes(LineEndBytes(macro.LineEnd));
    return result;
}

QString MacroProblem(const TMacro& macro)
{
    if (macro.Name.trimmed().isEmpty())
        return QStringLiteral("the name is empty");
    // The name comes first on its line, so its # would be the line's first character.
    if (macro.Name.startsWith(u'#'))
        return QStringLiteral("the name starts with #, which marks a comment in the file");
    if (macro.Name.size() > TMacroLimits::MaxNameChars)
        return QStringLiteral("the name is longer than %1 characters")
            .arg(TMacroLimits::MaxNameChars);
    if (macro.Name.contains(u'\t') || macro.Name.contains(u'\n') || macro.Body.contains(u'\n')
        || macro.Body.contains(u'\r'))
        return QStringLiteral(
            "a tab in the name, or a line break, can not be kept; write \\t, \\r or \\n");
    const TTokenResult plan = ParseSendTokens(macro.Body, macro.Hex);
    return plan.Ok() ? QString() : plan.Error;
}

// Checks nothing itself: a tab in a name would shift the fields, so macros should have passed
// MacroProblem.
QByteArray MacroFileText(const std::vector<TMacro>& macros)
{
    QByteArray out = "# Vandrel macros: name<TAB>text|hex<TAB>none|cr|lf|crlf<TAB>body\n";
    for (const TMacro& macro : macros) {
        out += macro.Name.toUtf8() + '\t' + (macro.Hex ? "hex" : "text") + '\t'
            + LineEndWord(macro.LineEnd).toByteArray() + '\t' + macro.Body.toUtf8() + '\n';
    }
    return out;
}

TMacroFileRead ReadMacroFile(QByteArrayView text)
{
    TMacroFileRead read;
    ReadLineFile(
        text, ReadMacroLine, TMacroLimits::MaxMacros, "macros", read.Macros, read.Problems);
    return read;
}
