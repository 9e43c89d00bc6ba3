/*
 * Feeds a file through the converter in pieces of PieceBytes, appending what is to be sent to the
 * caller's array. The counting function runs the same reader to the end and keeps only sizes, so
 * its total follows the same conversion as the send. Open and read failures leave the reader as
 * EFileError, which the counting function turns into -1.
 */
#include "app/send/file/send_file.h"

#include "app/files/error_text.h"
#include "app/files/file_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowOpenError(const QString& fileName, int error)
{
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), SystemReason(error)));
}

// Bytes read (0 at the end), or -errno.
qsizetype ReadSome(int fd, char* buffer, qsizetype size)
{
    for (;;) {
        const ssize_t n = read(fd, buffer, size_t(size));
        if (n >= 0)
            return n;
        // A signal may interrupt read before it delivers a byte; that is retried, not reported as
        // a failure.
        if (errno != EINTR)
            return -errno;
    }
}

} // namespace

TSendFileReader::TSendFileReader(const QString& fileName)
    : FFileName(fileName)
    , FFd(open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC))
{
    if (FFd < 0)
        ThrowOpenError(fileName, errno);
    (void)posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FPiece.resize(PieceBytes);
}

TSendFileReader::~TSendFileReader()
{
    if (FFd >= 0)
        close(FFd);
}

bool TSendFileReader::Read(QByteArray& out)
{
    if (FDone)
        return false;
    const qsizetype n = ReadSome(FFd, FPiece.data(), PieceBytes);
    if (n < 0)
        ThrowOpenError(FFileName, int(-n));
    FConverter.Feed(QByteArrayView(FPiece.data(), n), out);
    if (n > 0 && !FConverter.Cut())
        return true;
    FConverter.Finish(out);
    FDone = true;
    return false;
}

qint64 CountSendBytes(const QString& fileName, const std::atomic<bool>& stop)
{
    try {
        TSendFileReader reader(fileName);
        QByteArray scratch;
        qint64 total = 0;
        bool more = true;
        while (more && !stop.load(std::memory_order_relaxed)) {
            more = reader.Read(scratch);
            // Added even when Read gave false, as the last call may still have appended bytes.
            total += scratch.size();
            scratch.resize(0);
        }
        // `more` is still true only when `stop` ended the loop, so a partial total is not
        // returned.
        return more ? -1 : total;
    } catch (const EFileError&) {
        return -1;
    }
}
