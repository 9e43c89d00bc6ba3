#pragma once
// Texts kept one a line in the send tools' files: a backslash is written "\\", a line break
// "\n", a carriage return "\r" and a tab "\t", so a line holds any text and tabs can part fields.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

QByteArray EscapedForLine(const QString& text);
// Nothing for a backslash followed by anything else, or by nothing.
std::optional<QString> UnescapedLine(QByteArrayView line);
