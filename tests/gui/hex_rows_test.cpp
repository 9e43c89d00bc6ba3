// Hex beside text through a pseudo-terminal: rows as the pane shows, copies, finds and saves them.

#include "window_fixture.h"

#include "app/receive/find/pane_search.h"
#include "app/receive/pane/hex_rows.h"
#include "app/receive/pane/receive_view.h"
#include "app/receive/receive_controller.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>

// Checks the hex display that puts offsets and text beside the bytes, from the choice in the combo
// box to the clipboard, the search and the saved file. Bytes come through a pseudo-terminal in
// separate pieces, so a row begun by one piece has to be completed by the next. Two tests share
// one expected text, Shown, and take their search positions from it.
class HexRowsTest : public WindowTest {
protected:
    // Hex display in rows of 8 bytes with offsets, chosen as the user does.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(FPty));
        Ui().cbRecHex->setChecked(true);
        // findText gives -1 when the entry is missing; the check of HexRows() below then fails
        // here, not later in a test.
        auto* rows = TFormControls::Find<QComboBox>(Window(), "cmbHexRows");
        Pick(rows, rows->findText(u"8 + offsets"_qs));
        ASSERT_EQ(Window().Receive().HexRows(), (THexRowsChoice { 8, true }));
    }

    TPtyMaster FPty;
};

namespace {

// Ten bytes in rows of eight. The second row starts at offset 8 and is padded after 41 42 so that
// its text column lines up; CR, LF and NUL appear as dots.
const QString Shown = u"00000000  48 65 6C 6C 6F 0D 0A 00  |Hello...|\n"
                      "00000008  41 42                    |AB|"_qs;

} // namespace

TEST_F(HexRowsTest, RowsAreShownCopiedAndSavedAsHexdumpShowsThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("Hello\r\n", 7)));
    // The length is given because the data starts with NUL, at which a plain C string would end.
    // This NUL fills the eighth place of the first row, and AB opens the second.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("\0AB", 3)));
    EXPECT_EQ(Ui().Memo1->PlainText(), Shown);
    Ui().Memo1->SelectAll();
    Ui().Memo1->CopySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Shown);
    QTest::mouseClick(Ui().Button8, Qt::LeftButton);
    QFile file(Ui().edPath->text() + QStringLiteral("Rec251231230759.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), QString(Shown).replace(u"\n"_qs, u"\r\n"_qs));
}

TEST_F(HexRowsTest, FindReadsTheHexAsInThePlainHexDisplay)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("Hello\r\n", 7)));
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("\0AB", 3)));
    const TReceiveText& text = Ui().Memo1->Content();
    // Positions count the offset column too: 0D is the sixth byte, at 10 + 5 * 3 = 25.
    EXPECT_EQ(TPaneSearch(u"0d 0a"_qs, false).FindNext(text, 0), Shown.indexOf(u"0D 0A"_qs));
    EXPECT_EQ(TPaneSearch(u"41 42"_qs, false).FindNext(text, 0), Shown.indexOf(u"41 42"_qs));
    EXPECT_EQ(TPaneSearch(u"|AB|"_qs, false).FindNext(text, 0), Shown.indexOf(u"|AB|"_qs));
}

TEST_F(HexRowsTest, WrappedIsTheBaseHexDisplay)
{
    MakeWindow();
    OpenPty(FPty);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Window().Receive().HexRows().On());
    Ui().cbRecHex->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "AB"));
    EXPECT_EQ(Ui().Memo1->PlainText(), u"41 42 "_qs);
}

TEST_F(HexRowsTest, SentBytesJoinTheRowsInTheirColour)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window().Receive().SetShowSent(true);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "A"));
    Window().Receive().EchoSent("B");
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "C"));
    const QString shown = Ui().Memo1->PlainText();
    // Received and sent bytes share one row and one run of offsets.
    EXPECT_EQ(shown, u"00000000  41 42 43                 |ABC|"_qs);
    const auto& marks = Ui().Memo1->SentMarks();
    ASSERT_FALSE(marks.empty());
    // A mark is read as a start and an end in the pane's text: 42 starts at 13 and the mark must
    // end by 16, where 43 starts. Whether the space between belongs to it is left open.
    EXPECT_EQ(marks.front().first, shown.indexOf(u"42"_qs));
    EXPECT_LE(marks.front().second, shown.indexOf(u"43"_qs));
}
