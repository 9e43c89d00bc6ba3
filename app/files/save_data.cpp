#include "app/files/save_data.h"

#include "app/files/error_text.h"
#include "app/files/file_error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Past this many saves in one second something else is wrong; report the name as taken.
constexpr int MaxSameStampFiles = 10000;

[[noreturn]] void ThrowFileError(const char* action, const QString& fileName, int error)
{
    throw EFileError(QStringLiteral("Cannot %1 file \"%2\". %3")
                         .arg(QLatin1String(action), fileName, SystemReason(error)));
}

QString SaveFileName(const QString& folder, const QString& stamp, int copy)
{
    const QString suffix = copy < 2 ? QString() : QStringLiteral("-%1").arg(copy);
    return folder + QStringLiteral("Rec") + stamp + suffix + QStringLiteral(".txt");
}

// O_EXCL: a name taken between the check and the creation cannot be replaced.
int CreateNewFile(const QString& folder, const QString& stamp, QString& fileName)
{
    for (int copy = 1;; ++copy) {
        fileName = SaveFileName(folder, stamp, copy);
        const int fd = open(
            QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || copy == MaxSameStampFiles)
            ThrowFileError("create", fileName, errno);
    }
}

// Content is written once this much has gathered.
constexpr qsizetype WriteBytes = qsizetype(1) << 20;

// Returns 0 or the errno of the first failing write.
int WriteAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        p += n;
        left -= n;
    }
    return 0;
}

// Turns pieces of the pane's text into the file's content and writes it in large writes.
class TContentWriter {
public:
    explicit TContentWriter(int fd)
        : FFd(fd)
    {
        FBuffer.reserve(WriteBytes + 3 * PieceReserve);
    }
    // False once a write failed.
    bool Put(QStringView piece)
    {
        const QByteArray utf8 = piece.toUtf8();
        const char* p = utf8.constData();
        const char* const end = p + utf8.size();
        while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) {
            FBuffer.append(p, lf - p).append("\r\n", 2);
            p = lf + 1;
        }
        FBuffer.append(p, end - p);
        return FBuffer.size() < WriteBytes || Write();
    }
    // 0 or the errno of the first failing write.
    int Finish()
    {
        Write();
        return FError;
    }

private:
    static constexpr qsizetype PieceReserve = qsizetype(1) << 16;
    bool Write()
    {
        if (FError == 0)
            FError = WriteAll(FFd, FBuffer);
        FBuffer.clear();
        return FError == 0;
    }

    int FFd;
    int FError = 0;
    QByteArray FBuffer;
};

} // namespace

QString SaveStamp(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    return QString::asprintf("%02d%02d%02d%02d%02d%02d", date.year() % 100, date.month(),
        date.day(), time.hour(), time.second(), time.minute());
}

void EnsureFolder(const QString& folder)
{
    struct stat info { };
    // stat follows a symbolic link, so a link to a folder counts as the folder.
    if (stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return;
    mkdir(QFile::encodeName(folder).constData(), 0777);
}

QString SaveReceivedData(const QString& folder, const QDateTime& now, const TPaneText& paneText)
{
    QString fileName;
    const int fd = CreateNewFile(folder, SaveStamp(now), fileName);
    TContentWriter writer(fd);
    paneText([&writer](QStringView piece) { return writer.Put(piece); });
    int error = writer.Finish();
    if (close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        unlink(QFile::encodeName(fileName).constData());
        ThrowFileError("write", fileName, error);
    }
    return fileName;
}
