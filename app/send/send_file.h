#pragma once

#include <QByteArray>
#include <QString>

// The bytes that "Send File" sends for a text file: with a UTF-8 mark the bytes after it, with a
// UTF-16 mark (either order) the text in UTF-8, without a mark the file's own bytes; cut at the
// first NUL; every line ended by CR LF, the last included; an empty file gives nothing.
// Throws EFileError naming the file and the system's reason when it cannot be opened or read.
QByteArray LoadSendText(const QString& fileName);
