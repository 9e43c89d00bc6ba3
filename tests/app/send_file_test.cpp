/*
 * Writes small files into a temporary folder, loads them through TSendFileReader and compares the
 * bytes given with the bytes expected on the wire. Line ends of several kinds must come out as CR
 * LF, a leading byte order mark is dropped, marked UTF-16 becomes UTF-8, and the first zero
 * character ends the text. CountSendBytes must arrive at the same length as the loaded text.
 * Failures are checked through the message of the EFileError that loading throws.
 */
#include "app/files/file_error.h"
#include "app/send/file/send_file.h"
#include "support/text_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <unistd.h>

using namespace std::literals;

namespace {

QByteArray Bytes(std::string_view s)
{
    // The size is passed because the test data holds zero bytes; built from the pointer alone,
    // "\0abc" would end up empty.
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Everything the reader gives for the file, piece after piece.
QByteArray LoadSendText(const QString& fileName, int* reads = nullptr)
{
    // Read appends to the same buffer on each call. The call that returns false may still have
    // added text, so it counts as a read too: n starts at 1, and a file finished by its first call
    // gives 1.
    TSendFileReader reader(fileName);
    QByteArray sent;
    int n = 1;
    while (reader.Read(sent))
        ++n;
    if (reads)
        *reads = n;
    return sent;
}

class LoadSendTextTest : public testing::Test {
protected:
    QString WriteFile(const QByteArray& content, const QString& name = QStringLiteral("send.txt"))
    {
        return WriteTestFile(FDir.path(), name, content);
    }

    // The message of the EFileError that loading throws, or "no error".
    std::string LoadError(const QString& fileName)
    {
        // Only EFileError is turned into text; another exception type would leave here and fail
        // the test.
        try {
            LoadSendText(fileName);
        } catch (const EFileError& error) {
            return error.what();
        }
        return "no error";
    }

    // googletest builds a new fixture for each test, so each one starts with an empty folder,
    // which is removed with its files afterwards.
    QTemporaryDir FDir;
};

struct TSendFileCase {
    const char* Name;
    // Views with a length, from sv literals, because contents such as "ab\ncd\0ef\ngh" go on past
    // a zero byte.
    std::string_view File;
    std::string_view Sent;
};

TEST_F(LoadSendTextTest, LineEndsMarksAndNul)
{
    // Text that lacks a final line end gets one, but empty text stays empty, even when a mark
    // stood before it. LF CR counts as two line ends, while CR LF is one. Some literals are split
    // because a hex escape takes in every hex digit after it: "\xBF" directly followed by an a
    // would be read as one longer escape.
    const TSendFileCase cases[] = {
        { "LF only, no final line end", "a\nb"sv, "a\r\nb\r\n"sv },
        { "CR LF with final line end", "a\r\nb\r\n"sv, "a\r\nb\r\n"sv },
        { "lone CR", "a\rb"sv, "a\r\nb\r\n"sv },
        { "LF CR is two line ends", "a\n\rb"sv, "a\r\n\r\nb\r\n"sv },
        { "CR CR LF", "a\r\r\nb"sv, "a\r\n\r\nb\r\n"sv },
        { "only a CR", "\r"sv, "\r\n"sv },
        { "empty lines kept", "\n\n"sv, "\r\n\r\n"sv },
        { "single line", "abc"sv, "abc\r\n"sv },
        { "tab and spaces kept", " \tx "sv, " \tx \r\n"sv },
        { "empty file", ""sv, ""sv },
        { "UTF-8 mark dropped",
            "\xEF\xBB\xBF"
            "a\nb"sv,
            "a\r\nb\r\n"sv },
        { "UTF-8 mark alone", "\xEF\xBB\xBF"sv, ""sv },
        { "only the first UTF-8 mark is dropped", "\xEF\xBB\xBF\xEF\xBB\xBF"sv,
            "\xEF\xBB\xBF\r\n"sv },
        { "UTF-8 without mark sent as it is", "\xC3\xA9\xE2\x82\xAC"sv,
            "\xC3\xA9\xE2\x82\xAC\r\n"sv },
        { "other bytes without mark sent as they are", "\xE9\xFF\x80"sv, "\xE9\xFF\x80\r\n"sv },
        { "zero byte cuts the text", "ab\ncd\0ef\ngh"sv, "ab\r\ncd\r\n"sv },
        { "zero byte first", "\0abc"sv, ""sv },
        { "zero byte after a line end", "ab\r\n\0cd"sv, "ab\r\n"sv },
        { "UTF-16 LE", "\xFF\xFE\xE9\x00\xAC\x20\r\x00\n\x00x\x00"sv,
            "\xC3\xA9\xE2\x82\xAC\r\nx\r\n"sv },
        { "UTF-16 BE", "\xFE\xFF\x00\xE9\x20\xAC\x00\n\x00x"sv, "\xC3\xA9\xE2\x82\xAC\r\nx\r\n"sv },
        { "UTF-16 LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80\r\n"sv },
        { "UTF-16 LE lone CR",
            "\xFF\xFE"
            "a\x00\r\x00"
            "b\x00"sv,
            "a\r\nb\r\n"sv },
        { "UTF-16 LE NUL cuts",
            "\xFF\xFE"
            "a\x00\x00\x00"
            "b\x00"sv,
            "a\r\n"sv },
        { "UTF-16 LE byte 0 within a character does not cut", "\xFF\xFE\x00\x01"sv,
            "\xC4\x80\r\n"sv },
        { "UTF-16 LE mark alone", "\xFF\xFE"sv, ""sv },
        { "UTF-16 LE second mark belongs to the text",
            "\xFF\xFE\xFF\xFE"
            "a\x00"sv,
            "\xEF\xBB\xBF"
            "a\r\n"sv },
        { "UTF-16 LE lone surrogate",
            "\xFF\xFE\x00\xD8"
            "a\x00"sv,
            "\xEF\xBF\xBD"
            "a\r\n"sv },
        { "UTF-16 LE odd last byte",
            "\xFF\xFE"
            "a\x00"
            "b"sv,
            "a\xEF\xBF\xBD\r\n"sv },
    };
    for (const TSendFileCase& c : cases) {
        const QString fileName = WriteFile(Bytes(c.File));
        EXPECT_EQ(LoadSendText(fileName).toStdString(), std::string(c.Sent)) << c.Name;
    }
}

TEST_F(LoadSendTextTest, LargeFileReadInPiecesAndCountedTheSame)
{
    QByteArray file;
    QByteArray expected;
    // A line is 18 characters, so three lines take 19 + 20 + 20 = 59 bytes in the file but 60 when
    // sent. A count taken from the file's size would therefore be wrong.
    for (int line = 0; file.size() <= 300000; ++line) {
        const QByteArray text = QByteArray::number(line).rightJustified(7, '0') + " ABCDEFGHIJ";
        // A CR LF that straddles two pieces must still be one line end.
        file += text + (line % 3 == 0 ? "\n" : "\r\n");
        expected += text + "\r\n";
    }
    const QString fileName = WriteFile(file);
    int reads = 0;
    const QByteArray sent = LoadSendText(fileName, &reads);
    // The division rounds down, which makes this a lower bound: one call may not take in more than
    // about a piece.
    EXPECT_GE(reads, int(file.size() / TSendFileReader::PieceBytes));
    // EXPECT_TRUE with the two sizes keeps a failure from printing some 300000 bytes twice.
    EXPECT_TRUE(sent == expected) << "sizes " << sent.size() << " and " << expected.size();
    // A count that is told to stop gives -1, and so does a missing file, where loading would throw
    // instead.
    const std::atomic<bool> go = false, stop = true;
    EXPECT_EQ(CountSendBytes(fileName, go), expected.size());
    EXPECT_EQ(CountSendBytes(fileName, stop), -1);
    EXPECT_EQ(CountSendBytes(FDir.filePath(QStringLiteral("missing")), go), -1);
}

// A huge sparse file is a few bytes of text and then zeros: the first NUL ends it, so reading
// stops there instead of going through (or holding) 64 GiB.
TEST_F(LoadSendTextTest, SparseHugeFileStopsAtItsFirstNul)
{
    const QString fileName = WriteFile("head\nline");
    // The cast comes before the shift because 64 << 30 does not fit in an int. Growing the file
    // fills it with zeros.
    ASSERT_TRUE(QFile::resize(fileName, qint64(64) << 30));
    int reads = 0;
    EXPECT_EQ(LoadSendText(fileName, &reads), QByteArray("head\r\nline\r\n"));
    EXPECT_EQ(reads, 1);
    const std::atomic<bool> go = false;
    // Four letters and CR LF, twice: 6 + 6 = 12.
    EXPECT_EQ(CountSendBytes(fileName, go), 12);
}

TEST_F(LoadSendTextTest, ReadFailureNamesFileAndReason)
{
    // Opening a folder succeeds; reading it fails, for root too.
    const QString folder = FDir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(
        LoadError(folder), "Cannot open file \"" + folder.toStdString() + "\". Is a directory");

    // This one fails on opening, the folder on reading, yet both messages have the same form.
    const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
    EXPECT_EQ(LoadError(missing),
        "Cannot open file \"" + missing.toStdString() + "\". No such file or directory");
}

TEST_F(LoadSendTextTest, RelativeNameShownAbsolute)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FDir.path()));
    const std::string message = LoadError(QStringLiteral("not-there.txt"));
    // The current folder belongs to the whole process, so it is put back before the check.
    // LoadError returns the message instead of throwing it, so this line is reached.
    QDir::setCurrent(previous);
    EXPECT_EQ(message,
        "Cannot open file \"" + FDir.filePath(QStringLiteral("not-there.txt")).toStdString()
            + "\". No such file or directory");
}

TEST_F(LoadSendTextTest, UnreadableFileNamesFileAndReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads a file whatever its mode; the folder case "
                        "above covers the read failure";
    const QString fileName = WriteFile("secret\n");
    // An empty permission set takes reading away from the owner too.
    ASSERT_TRUE(QFile::setPermissions(fileName, QFileDevice::Permissions()));
    EXPECT_EQ(LoadError(fileName),
        "Cannot open file \"" + fileName.toStdString() + "\". Permission denied");
}

} // namespace
