#pragma once

// A text file as "Send File" sends it (send_convert.h), read and converted one piece at a time,
// so that a file of any size costs the same memory.

#include "app/send/file/send_convert.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

class TSendFileReader {
public:
    // Bytes of the file read at once.
    static constexpr qsizetype PieceBytes = 64 * 1024;

    // Opens the file. Throws EFileError naming the file and the system's reason.
    explicit TSendFileReader(const QString& fileName);
    ~TSendFileReader();
    TSendFileReader(const TSendFileReader&) = delete;
    TSendFileReader& operator=(const TSendFileReader&) = delete;

    // Appends the bytes to send that the next piece of the file gives (none, or a whole line
    // end, is possible too); false once the file has ended or was cut at a NUL, and everything
    // is appended. Throws EFileError, in the form of an open failure, when a read fails.
    bool Read(QByteArray& out);
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    int FFd = -1;
    bool FDone = false;
    TSendConverter FConverter;
    std::vector<char> FPiece;
};

// The number of bytes the whole file is sent as, reading it once more; -1 when it cannot be read
// or `stop` is set before the end. Any thread.
qint64 CountSendBytes(const QString& fileName, const std::atomic<bool>& stop);
