/*
 * Checks the file name stamp, the conversion of the pane's text and the handling of folders and
 * failures, on real files in a temporary folder made for each fixture test. Pieces plays the pane
 * that hands over its text bit by bit, and At gives fixed times, so that file names are known
 * beforehand. Folder strings passed to SaveReceivedData end in a slash, since the name is put
 * straight after them. Failures arrive as EFileError, whose text is compared whole. The file size
 * limit is tried in a forked child, because it would otherwise stay on the test process.
 */
#include "app/files/file_error.h"
#include "app/files/save_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The pane's text handed over in pieces of `size` units, as the pane hands it: a piece is one
// longer rather than end between the halves of a surrogate pair.
TPaneText Pieces(const QString& text, qsizetype size = 3)
{
    // The text is captured by value, so the returned function stays valid after a temporary
    // argument is gone.
    return [text, size](const std::function<bool(QStringView)>& put) {
        for (qsizetype pos = 0; pos < text.size();) {
            qsizetype n = std::min(size, text.size() - pos);
            // With size 3 and "ab" followed by a surrogate pair, the cut would fall after the
            // first half; the piece then takes four units.
            if (pos + n < text.size() && text.at(pos + n).isLowSurrogate())
                ++n;
            // A false answer from the receiver means it wants no more, so the rest is dropped.
            if (!put(QStringView(text).mid(pos, n)))
                return;
            pos += n;
        }
    };
}

TEST(SaveStamp, SecondsStandBeforeMinutes)
{
    // The order is year, month, day, hour, second, minute, each in two digits: 14:07:09 ends the
    // stamp with 14 09 07. Only the last two digits of the year are kept, so 1999 gives 99.
    const std::pair<QDateTime, const char*> cases[] = {
        { At(2024, 3, 5, 14, 7, 9), "240305140907" },
        { At(2025, 12, 31, 23, 59, 7), "251231230759" },
        { At(2000, 1, 1, 0, 0, 0), "000101000000" },
        { At(2009, 9, 9, 9, 8, 7), "090909090708" },
        { At(1999, 12, 31, 23, 0, 59), "991231235900" },
        { At(2024, 2, 29, 12, 34, 56), "240229125634" },
    };
    for (const auto& [now, stamp] : cases)
        EXPECT_EQ(SaveStamp(now).toStdString(), stamp) << now.toString(Qt::ISODate).toStdString();
}

class SaveDataTest : public testing::Test {
protected:
    // Ends in a slash, ready for a file name to be put after it.
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }

    static QByteArray Content(const QString& fileName)
    {
        // Opened without text translation, so the line ends are compared exactly as stored.
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
        return file.readAll();
    }

    // The message of the EFileError that saving throws, or "no error".
    static std::string SaveError(const QString& folder)
    {
        try {
            // This time gives the name Rec240305140907.txt that the expected messages quote. An
            // exception of another type is not caught here and fails the test.
            SaveReceivedData(folder, At(2024, 3, 5, 14, 7, 9), Pieces(QStringLiteral("data")));
        } catch (const EFileError& error) {
            return error.what();
        }
        return "no error";
    }

    // Removes the folder and what is in it when the fixture is destroyed.
    QTemporaryDir FDir;
};

TEST_F(SaveDataTest, ContentIsUtf8WithCrLfBetweenLines)
{
    const std::pair<QString, QByteArray> cases[] = {
        { QStringLiteral("line1\nline2"), "line1\r\nline2" },
        { QStringLiteral("41 42 0D 0A 43 "), "41 42 0D 0A 43 " },
        { QStringLiteral("ends with a break\n"), "ends with a break\r\n" },
        { QStringLiteral("\n\n"), "\r\n\r\n" },
        { QString(), "" },
        { QString::fromUtf8("\u00E9\u20AC\U0001F600\n\u2400\uFFFD"),
            "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xE2\x90\x80\xEF\xBF\xBD" },
    };
    // Goes up with each save, so that the 24 saves (four piece sizes, six texts) get names of
    // their own within one minute.
    int second = 0;
    // One unit at a time puts each line break in a piece of its own and tries the surrogate rule;
    // the largest size hands over the text whole. For the empty text nothing is handed over, and
    // an empty file must still be made.
    for (const qsizetype pieceSize : { 1, 2, 3, 1 << 20 }) {
        for (const auto& [pane, bytes] : cases) {
            const QString fileName = SaveReceivedData(
                Folder(), At(2024, 3, 5, 14, 7, second++), Pieces(pane, pieceSize));
            EXPECT_EQ(Content(fileName).toStdString(), bytes.toStdString()) << pieceSize;
        }
    }
}

TEST_F(SaveDataTest, NameFromFolderAndStamp)
{
    const QString fileName
        = SaveReceivedData(Folder(), At(2025, 12, 31, 23, 59, 7), Pieces(QStringLiteral("x")));
    EXPECT_EQ(fileName, Folder() + QStringLiteral("Rec251231230759.txt"));
    EXPECT_TRUE(QFileInfo::exists(fileName));
}

TEST_F(SaveDataTest, TakenNameGetsANumberAndNothingIsReplaced)
{
    // One time for all three saves, so they ask for the same name. The second gets -2 and the
    // third -3.
    const QDateTime now = At(2024, 3, 5, 14, 7, 9);
    const QString first = SaveReceivedData(Folder(), now, Pieces(QStringLiteral("first")));
    const QString second = SaveReceivedData(Folder(), now, Pieces(QStringLiteral("second")));
    const QString third = SaveReceivedData(Folder(), now, Pieces(QStringLiteral("third")));

    EXPECT_EQ(first, Folder() + QStringLiteral("Rec240305140907.txt"));
    EXPECT_EQ(second, Folder() + QStringLiteral("Rec240305140907-2.txt"));
    EXPECT_EQ(third, Folder() + QStringLiteral("Rec240305140907-3.txt"));
    // Read only after all three saves, so that a later save that wrote over an earlier file would
    // show.
    EXPECT_EQ(Content(first), "first");
    EXPECT_EQ(Content(second), "second");
    EXPECT_EQ(Content(third), "third");
}

TEST_F(SaveDataTest, FolderCreatedOneLevelDeep)
{
    const QString folder = Folder() + QStringLiteral("COMRec/");
    EnsureFolder(folder);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    const QString fileName
        = SaveReceivedData(folder, At(2024, 3, 5, 14, 7, 9), Pieces(QStringLiteral("x")));
    EXPECT_EQ(Content(fileName), "x");

    // Two levels are missing here. EnsureFolder makes the last one at most, so it creates nothing,
    // and it returns without throwing; the failure shows up when saving.
    const QString deep = Folder() + QStringLiteral("missing/COMRec/");
    EnsureFolder(deep);
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("missing")));
}

TEST_F(SaveDataTest, ExistingFolderOrLinkToOneLeftAlone)
{
    const QString folder = Folder() + QStringLiteral("kept/");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A file put there first shows whether EnsureFolder leaves the contents of an existing folder
    // alone.
    const QString earlier
        = SaveReceivedData(folder, At(2024, 3, 5, 14, 7, 9), Pieces(QStringLiteral("earlier")));
    EnsureFolder(folder);
    EXPECT_EQ(Content(earlier), "earlier");

    // Without a slash this names the link itself; with one added it names the folder behind it.
    const QString link = Folder() + QStringLiteral("link");
    ASSERT_TRUE(QFile::link(folder, link));
    EnsureFolder(link + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QString throughLink = SaveReceivedData(
        link + QLatin1Char('/'), At(2024, 3, 5, 14, 7, 10), Pieces(QStringLiteral("via link")));
    // The file is in the real folder, while the returned name keeps the path through the link as
    // it was given.
    EXPECT_EQ(Content(folder + QStringLiteral("Rec240305141007.txt")), "via link");
    EXPECT_EQ(
        throughLink.toStdString(), (link + QStringLiteral("/Rec240305141007.txt")).toStdString());
}

TEST_F(SaveDataTest, FolderWithMissingParentFailsWithoutFile)
{
    const QString folder = Folder() + QStringLiteral("missing/COMRec/");
    EnsureFolder(folder);
    // The message is the full file name in quotes followed by the system's text for the error.
    EXPECT_EQ(SaveError(folder),
        "Cannot create file \"" + folder.toStdString()
            + "Rec240305140907.txt\". No such file or directory");
    // Hidden entries count too, so a leftover temporary file would be noticed.
    EXPECT_TRUE(QDir(FDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(SaveDataTest, UnwritableFolderFails)
{
    // A folder below a regular file cannot be written, for root too.
    QFile plain(Folder() + QStringLiteral("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString folder = plain.fileName() + QStringLiteral("/sub/");
    // Must not throw although the path leads through a regular file; the save that follows reports
    // it.
    EnsureFolder(folder);
    EXPECT_EQ(SaveError(folder),
        "Cannot create file \"" + folder.toStdString() + "Rec240305140907.txt\". Not a directory");
}

// Runs in a child process: a file size limit makes the write fail part way, once with a small
// pane (written at the end) and once with one written while it is handed over, whose producer is
// then told to stop. 0 when both failures were reported as expected, 1 when nothing was
// reported, 2 for another message, 3 when the producer was not told to stop.
int SaveBeyondFileSizeLimit(const QString& folder)
{
    // By default this signal ends the process at the limit. When it is ignored, the write fails
    // with "File too large" instead, and that can be reported.
    signal(SIGXFSZ, SIG_IGN);
    // 100 bytes, far less than either pane, so both saves have to fail.
    const rlimit limit { 100, 100 };
    setrlimit(RLIMIT_FSIZE, &limit);
    for (const qsizetype units : { 5000, 8 << 20 }) {
        bool toldToStop = false;
        const auto pane = [&toldToStop, units](const std::function<bool(QStringView)>& put) {
            // Pieces of 32768 units: the small pane is a single piece cut to 5000, the large one
            // takes 256.
            const QString piece(1 << 15, QLatin1Char('x'));
            for (qsizetype pos = 0; pos < units && !toldToStop; pos += piece.size())
                toldToStop = !put(QStringView(piece).left(std::min(piece.size(), units - pos)));
        };
        try {
            // Both rounds use the same time. If the partial file of the first were left behind,
            // the second would get a numbered name, and its message would not match.
            SaveReceivedData(folder, At(2024, 3, 5, 14, 7, 9), pane);
            return 1;
        } catch (const EFileError& error) {
            const std::string expected = "Cannot write file \"" + folder.toStdString()
                + "Rec240305140907.txt\". File too large";
            if (error.what() != expected)
                return 2;
        }
        // The small pane is not checked for this, as its single piece may be accepted before
        // anything is written.
        if (units > 5000 && !toldToStop)
            return 3;
    }
    return 0;
}

TEST_F(SaveDataTest, WriteFailureReportedAndPartialFileRemoved)
{
    // The size limit and the ignored signal stay with the child, so later tests can write as
    // usual.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Leaves without running destructors; otherwise the child would delete the temporary folder
    // that the parent still uses.
    if (child == 0)
        _exit(SaveBeyondFileSizeLimit(Folder()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal, for which the exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: no error reported, 2: another message, 3: the producer was not stopped";
    // The folder is empty again: neither failed save left its partial file.
    EXPECT_TRUE(QDir(FDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
