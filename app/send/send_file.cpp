#include "app/send/send_file.h"

#include "app/files/error_text.h"
#include "app/files/file_error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowOpenError(const QString& fileName, int error)
{
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), SystemReason(error)));
}

struct TFd {
    int Fd;
    ~TFd()
    {
        if (Fd >= 0)
            close(Fd);
    }
};

// Reads the whole file; returns errno on failure, 0 on success.
int ReadAll(int fd, QByteArray& data)
{
    struct stat info { };
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        data.reserve(info.st_size);
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            return 0;
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0)
            data.append(chunk, n);
    }
}

QByteArray ReadFileBytes(const QString& fileName)
{
    const TFd file { open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC) };
    if (file.Fd < 0)
        ThrowOpenError(fileName, errno);
    QByteArray data;
    if (const int error = ReadAll(file.Fd, data))
        ThrowOpenError(fileName, error);
    return data;
}

// A surrogate without its partner cannot be written as UTF-8; show it as U+FFFD like any other
// broken text.
void ReplaceLoneSurrogates(QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            text[i] = QChar::ReplacementCharacter;
    }
}

QByteArray Utf16ToUtf8(QByteArrayView data, QStringConverter::Encoding encoding)
{
    // The mark is already gone; a second one belongs to the text.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    ReplaceLoneSurrogates(text);
    return text.toUtf8();
}

QByteArray DecodeSendText(const QByteArray& data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.mid(3);
    if (data.startsWith("\xFF\xFE"))
        return Utf16ToUtf8(QByteArrayView(data).sliced(2), QStringConverter::Utf16LE);
    if (data.startsWith("\xFE\xFF"))
        return Utf16ToUtf8(QByteArrayView(data).sliced(2), QStringConverter::Utf16BE);
    return data;
}

// CR LF, a lone CR and a lone LF each end a line (LF CR is two ends); every line gets CR LF, the
// last included; a final line end adds no empty line.
QByteArray WithCrLfLines(QByteArrayView text)
{
    QByteArray result;
    result.reserve(text.size() + text.size() / 8 + 2);
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (c != '\r' && c != '\n') {
            result.append(c);
            continue;
        }
        result.append("\r\n", 2);
        if (c == '\r' && i < text.size() && text[i] == '\n')
            ++i;
    }
    if (!result.isEmpty() && !result.endsWith("\r\n"))
        result.append("\r\n", 2);
    return result;
}

} // namespace

QByteArray LoadSendText(const QString& fileName)
{
    QByteArray text = DecodeSendText(ReadFileBytes(fileName));
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return WithCrLfLines(text);
}
