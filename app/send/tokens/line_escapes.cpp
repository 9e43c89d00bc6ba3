/*
 * Converts text to a single line and back, so that unescaping an escaped text restores it. Both
 * directions go byte by byte over UTF-8, which works because the bytes of a multi-byte character
 * are never equal to a backslash or a control character.
 */
#include "app/send/tokens/line_escapes.h"

QByteArray EscapedForLine(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

std::optional<QString> UnescapedLine(QByteArrayView line)
{
    QByteArray out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        if (++i >= line.size())
            return std::nullopt;
        if (line[i] == '\\')
            out += '\\';
        else if (line[i] == 'n')
            out += '\n';
        else if (line[i] == 'r')
            out += '\r';
        else if (line[i] == 't')
            out += '\t';
        else
            return std::nullopt;
    }
    return QString::fromUtf8(out);
}
