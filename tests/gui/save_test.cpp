// Saving the receive pane, and choosing the folder.

#include "window_fixture.h"

#include "app/receive/pane/receive_view.h"

#include <QDir>
#include <QFile>

namespace {

// Saves the receive pane by the window's own buttons and compares the bytes on disk with what was
// shown. Button9 takes a folder from FDialogs.NextDirectory, Button8 writes the file there, and
// FDialogs.Boxes collects the messages that follow. The expected names share one fixed time stamp,
// so a test can name its file beforehand. Contents answers "<missing>" for a file it cannot open,
// which keeps an absent file apart from an empty one.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class SaveTest : public WindowTest {
protected:
    // Read from the edit box at each call, so it follows a change of folder. It ends with a
    // separator, and file names are appended directly.
    QString Folder() { return Ui().edPath->text(); }
    void Save() { QTest::mouseClick(Ui().Button8, Qt::LeftButton); }
};

TEST_F(SaveTest, SaveCreatesTheFolderAndNamesTheFileWithSecondsBeforeMinutes)
{
    MakeWindow();
    Ui().Memo1->AppendText(QStringLiteral("one\ntwo \u00E9"));
    // The folder must be absent here, or the test would not show that saving creates it.
    ASSERT_FALSE(QDir(Folder()).exists());
    Save();
    const QString name = Folder() + QStringLiteral("Rec251231230759.txt");
    EXPECT_EQ(Contents(name), QByteArray("one\r\ntwo \xC3\xA9"));
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, QStringLiteral("Info"));
    EXPECT_EQ(FDialogs.Boxes[0].Text, name + QStringLiteral("\r\r\thas Saved!"));
    EXPECT_EQ(FDialogs.Boxes[0].Icon, TMessageIcon::Warning);
}

TEST_F(SaveTest, SecondSaveInTheSameSecondKeepsTheFirst)
{
    MakeWindow();
    Ui().Memo1->AppendText(QStringLiteral("first"));
    Save();
    Ui().Memo1->Clear();
    // The pane is empty now, so the two files differ in content and show which save wrote which.
    // The second must exist with no bytes.
    Save();
    EXPECT_EQ(Contents(Folder() + QStringLiteral("Rec251231230759.txt")), QByteArray("first"));
    EXPECT_EQ(Contents(Folder() + QStringLiteral("Rec251231230759-2.txt")), QByteArray());
    ASSERT_EQ(FDialogs.Boxes.size(), 2u);
    EXPECT_TRUE(
        FDialogs.Boxes[1].Text.startsWith(Folder() + QStringLiteral("Rec251231230759-2.txt")));
}

TEST_F(SaveTest, HexDisplayIsSavedAsShown)
{
    MakeWindow();
    TPtyMaster pty;
    OpenPty(pty);
    if (HasFatalFailure())
        return;
    Ui().cbRecHex->setChecked(true);
    pty.Write("AB");
    ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 2; }));
    Save();
    // Two received bytes become six saved characters, the block's trailing space included.
    EXPECT_EQ(Contents(Folder() + QStringLiteral("Rec251231230759.txt")), QByteArray("41 42 "));
}

TEST_F(SaveTest, UnwritableFolderShowsTheErrorAndNoInfo)
{
    MakeWindow();
    // A regular file stands where a parent folder would be needed, so creating "plain/sub" fails
    // whatever the user's permissions are.
    QFile blocker(FHome.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    FDialogs.NextDirectory = blocker.fileName() + QStringLiteral("/sub");
    QTest::mouseClick(Ui().Button9, Qt::LeftButton);
    ASSERT_EQ(Folder(), blocker.fileName() + QStringLiteral("/sub/"));
    Save();
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Icon, TMessageIcon::Error);
    EXPECT_TRUE(FDialogs.Boxes[0].Text.startsWith(QStringLiteral("Cannot create file \"")));
    EXPECT_TRUE(FDialogs.Boxes[0].Text.contains(Folder() + QStringLiteral("Rec251231230759.txt")));
    EXPECT_TRUE(FDialogs.Boxes[0].Text.endsWith(QLatin1Char('.')));
}

TEST_F(SaveTest, ChangeDirectoryTakesTheChosenFolderWithOneSeparator)
{
    MakeWindow();
    const QString before = Folder();
    FDialogs.NextDirectory.clear(); // cancelled
    QTest::mouseClick(Ui().Button9, Qt::LeftButton);
    EXPECT_EQ(Folder(), before);
    EXPECT_EQ(
        FDialogs.LastDirectoryTitle, QStringLiteral("Select directory to save received data"));
    for (const auto& [chosen, shown] : { std::pair { FHome.path(), FHome.path() + "/" },
             std::pair { QStringLiteral("/"), QStringLiteral("/") } }) {
        FDialogs.NextDirectory = chosen;
        QTest::mouseClick(Ui().Button9, Qt::LeftButton);
        EXPECT_EQ(Folder(), shown);
    }
    Ui().Memo1->AppendText(QStringLiteral("x"));
    // The loop above ended with "/" as the folder; choose the home folder again so that the save
    // does not go to the file system's root.
    FDialogs.NextDirectory = FHome.path();
    QTest::mouseClick(Ui().Button9, Qt::LeftButton);
    Save();
    EXPECT_EQ(Contents(FHome.filePath(QStringLiteral("Rec251231230759.txt"))), QByteArray("x"));
}
