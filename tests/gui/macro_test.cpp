// The "Macros" section through the real window over a pseudo-terminal: checksums on the wire, a
// wait for the device's answer and its time-out, running and stopping, the editor, the keys and
// the file; and tokens typed in the send box.

#include "window_fixture.h"

#include "app/macros/macro_controller.h"
#include "app/send/line_end.h"
#include "support/text_file.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>

namespace {

// Runs macros from the window's buttons and keys and compares the bytes that reach the other end
// of a pseudo-terminal. A test sets its macros, presses a button numbered from 1, reads what was
// sent and, where the macro waits, writes the device's answer back. Later tests go through the
// editor dialog, import and export, and the send box, which accepts the same tokens. Macros run on
// while the test reads, so the end of a run is awaited with WaitFor before its results are
// checked.
class MacroTest : public WindowTest {
protected:
    void Open()
    {
        MakeWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        OpenPty(FPty);
        Window().SetPanelShown(true);
    }
    void SetMacros(std::vector<TMacro> macros) { Window().Macros().SetMacros(std::move(macros)); }
    // Without a line end by default, so the bytes on the wire are those of the body alone.
    static TMacro Macro(
        const char* name, const char* body, bool hex = false, TLineEnd end = TLineEnd::None)
    {
        return { QString::fromUtf8(name), QString::fromUtf8(body), hex, end };
    }
    // Numbers start at 1, so the macro at index i has button i + 1; null when there is no such
    // button.
    QPushButton* Button(int number)
    {
        return Window().findChild<QPushButton*>(QStringLiteral("btnMacro%1").arg(number));
    }
    bool Running() { return Window().Macros().Running(); }

    TPtyMaster FPty;
};

} // namespace

TEST_F(MacroTest, EveryChecksumOfAModbusReadRequestGoesOnTheWireInItsOrder)
{
    Open();
    const struct {
        const char* token;
        QByteArray sum;
    } rows[] = {
        { "{crc16modbus}", QByteArray::fromHex("840a") }, // low byte first
        { "{crc16ccitt}", QByteArray::fromHex("b543") }, // high byte first
        { "{crc8}", QByteArray::fromHex("88") },
        { "{crc32}", QByteArray::fromHex("4038394a") }, // little-endian
        { "{xor}", QByteArray::fromHex("03") },
        { "{sum8}", QByteArray::fromHex("05") },
    };
    // The sums can be followed by hand: xor is 01 ^ 03 ^ 01 = 03, and sum8 is 01 + 03 + 01 = 05.
    const QByteArray request = QByteArray::fromHex("010300000001");
    std::vector<TMacro> macros;
    // The joined bytes are a temporary that lives to the end of this statement; Macro has made its
    // QString from them by then.
    for (const auto& row : rows)
        macros.push_back(
            Macro(row.token, (QByteArray("01 03 00 00 00 01 ") + row.token).data(), true));
    // In text, from the last {start}: the address byte is left out of the sum.
    macros.push_back(
        Macro("text", "\\x01{start}\\x03\\x00\\x00\\x00\\x01{xor}", false, TLineEnd::CR));
    SetMacros(macros);
    for (size_t i = 0; i < std::size(rows); ++i) {
        QTest::mouseClick(Button(static_cast<int>(i) + 1), Qt::LeftButton);
        // The length to read depends on the checksum: 7 bytes with a one-byte sum, 8 with a CRC-16
        // and 10 with the CRC-32.
        const QByteArray want = request + rows[i].sum;
        EXPECT_EQ(FPty.ReadWhileRunning(want.size()).toHex(' '), want.toHex(' ')) << rows[i].token;
    }
    QTest::mouseClick(Button(7), Qt::LeftButton);
    // From {start} on the sum is 03 ^ 01 = 02, where the whole request would give 03. The macro's
    // CR follows the checksum and is not part of it.
    EXPECT_EQ(FPty.ReadWhileRunning(8).toHex(' '), (request + "\x02\r").toHex(' '));
}

TEST_F(MacroTest, AWaitGoesOnWithTheAnswerAndTimesOutWithoutIt)
{
    Open();
    SetMacros({ Macro("ask", "AT{wait /OK\\r\\n/ 5000}ATI", false, TLineEnd::CR),
        Macro("silent", "AT{wait /OK/ 100}ATI") });
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("AT")); // the line end ends the body
    EXPECT_TRUE(Running());
    EXPECT_TRUE(Button(1)->isChecked());
    // The answer is written in two parts, so the wait has to match over the joined input and not
    // within a single piece.
    FPty.Write("O");
    FPty.Write("K\r\n");
    EXPECT_EQ(FPty.ReadWhileRunning(4), QByteArray("ATI\r"));
    EXPECT_TRUE(WaitFor([&] { return !Running(); }));
    EXPECT_FALSE(Button(1)->isChecked());

    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !Running(); }));
    // Steps are counted from 1: the bytes AT are step 1 and the wait is step 2.
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: Macro \"silent\": step 2 {wait /OK/ 100} timed out"));
    EXPECT_EQ(UpToBarrier(FPty), QByteArray("AT")); // the macro stopped at the wait
}

// With "Show sent", what a macro sends after a wait shows after the answer it waited for.
TEST_F(MacroTest, WhatFollowsAWaitShowsAfterTheAnswer)
{
    Open();
    Window().Receive().SetShowSent(true);
    SetMacros({ Macro("ask", "AT{wait /OK/ 5000}ATI") });
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("AT"));
    FPty.Write("OK");
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("ATI"));
    // The bytes can reach the wire before the pane shows them. "ATOK" does not contain "ATI", so
    // this cannot end before the last part is shown.
    ASSERT_TRUE(WaitFor([&] { return Ui().Memo1->PlainText().contains(u"ATI"); }));
    EXPECT_EQ(Ui().Memo1->PlainText(), u"ATOKATI"_qs);
}

// The answer a wait looks for must not sit out the read's quiet time, however long it is set;
// the time-outs in force before come back when the macro ends.
TEST_F(MacroTest, AWaitSeesTheAnswerAtOnceHoweverLongTheReadsQuietTime)
{
    MakeWindow();
    // Set before the port is opened, which is why the steps of Open are written out here. The
    // value is far above the wait's own limit of 5000, so a wait held up by the quiet time would
    // time out and ATI would not come.
    Window().Comm1().SetReadIntervalTimeout(600000);
    OpenPty(FPty);
    Window().SetPanelShown(true);
    SetMacros({ Macro("ask", "AT{wait /OK/ 5000}ATI") });
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("AT"));
    FPty.Write("OK");
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("ATI"));
    // The old time-out is due back when the macro ends, so the check has to come after that.
    ASSERT_TRUE(WaitFor([&] { return !Running(); }));
    EXPECT_EQ(Window().Comm1().ReadIntervalTimeout(), 600000u);
}

TEST_F(MacroTest, OneRunsAtATimeAndPressingAgainOrEscapeStopsIt)
{
    Open();
    // {repeat 0} goes on until stopped, which keeps the first macro running for the presses that
    // follow.
    SetMacros({ Macro("loop", "x{delay 20}{repeat 0}"), Macro("other", "y") });
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("xxx"));
    EXPECT_TRUE(Button(1)->isChecked());
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: \"other\" not run: macro \"loop\" is running"));
    // A click on a checkable button checks it, so a refused run has to uncheck it again.
    EXPECT_FALSE(Button(2)->isChecked());
    EXPECT_TRUE(Running());
    QTest::mouseClick(Button(1), Qt::LeftButton); // pressed again
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Button(1)->isChecked());
    EXPECT_EQ(Window().StatusText(), QStringLiteral(" STATUS: Macro \"loop\" stopped"));

    // Ctrl+1 runs the first, Escape anywhere in the window stops it.
    Ui().Memo1->setFocus();
    QTest::keyClick(&Window(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(Button(1)->isChecked());
    QTest::keyClick(Ui().Memo2, Qt::Key_Escape);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Button(1)->isChecked());
    QTest::keyClick(&Window(), Qt::Key_2, Qt::ControlModifier);
    // The loop has left an unknown number of x on the wire, so just the last byte is compared.
    EXPECT_TRUE(UpToBarrier(FPty).endsWith('y'));
    EXPECT_EQ(Button(2)->toolTip(), QStringLiteral("y\n(text; Ctrl+2)"));
}

TEST_F(MacroTest, TheEditorAddsMovesAndRefusesABadTokenNamingItsPlace)
{
    Open();
    QTest::mouseClick(Find<QPushButton>("btnMacroEdit"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    // The dialog counts once it exists and is visible. The lambdas below use this pointer, so they
    // must not be called after the dialog has closed.
    ASSERT_TRUE(WaitFor([&] {
        dialog = Window().findChild<QDialog*>(QStringLiteral("MacroDialog"));
        return dialog && dialog->isVisible();
    }));
    auto field
        = [&](const char* name) { return dialog->findChild<QLineEdit*>(QLatin1String(name)); };
    auto click = [&](const char* name) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    };
    for (const char* name : { "first", "second" }) {
        click("btnMacroAdd");
        // Selects the name a new macro starts with, so that typing replaces it.
        field("edMacroName")->selectAll();
        QTest::keyClicks(field("edMacroName"), QString::fromLatin1(name));
        QTest::keyClicks(field("edMacroBody"), QStringLiteral("%1{crc9}").arg(name));
    }
    // "second" was added last and is the current row; moving it up puts it before "first".
    click("btnMacroUp");
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // The position counts from 1: "second" has six letters, so its brace is at 7. In "first" it
    // would be at 6, so the number also shows which macro was refused, and the dialog has that one
    // selected.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblMacroProblem"))->text(),
        QStringLiteral("Not saved: unknown token {crc9} at 7"));
    EXPECT_EQ(field("edMacroName")->text(), QStringLiteral("second"));
    field("edMacroBody")->clear();
    QTest::keyClicks(field("edMacroBody"), QStringLiteral("2"));
    // Row 1 is "first" after the move; its bad token has to go too before OK can succeed.
    dialog->findChild<QListWidget*>()->setCurrentRow(1);
    field("edMacroBody")->clear();
    QTest::keyClicks(field("edMacroBody"), QStringLiteral("1{xor}"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(
        WaitFor([&] { return !Window().findChild<QDialog*>(QStringLiteral("MacroDialog")); }));
    ASSERT_EQ(Window().Macros().Macros().size(), 2u);
    EXPECT_EQ(Button(1)->text(), QStringLiteral("second"));
    EXPECT_EQ(Button(2)->text(), QStringLiteral("first"));
    QTest::mouseClick(Button(2), Qt::LeftButton);
    // The xor of the single byte '1' is that byte itself, so "1{xor}" sends "11".
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("11"));
}

TEST_F(MacroTest, ImportReadsTheGoodLinesNamesTheBadOnesAndExportWritesThemBack)
{
    Open();
    // Two good lines among a comment and two bad ones: one without tabs, one with an unknown
    // token.
    const QString file = WriteTestFile(FHome.path(), QStringLiteral("shared.txt"),
        "# bench commands\n"
        "reset\ttext\tcrlf\tATZ\n"
        "broken line\n"
        "crc\thex\tnone\t01 03 00 00 00 01 {crc16modbus}\n"
        "bad\ttext\tnone\tAT{dlay 5}\n");
    FDialogs.NextOpenFile = file;
    QTest::mouseClick(Find<QPushButton>("btnMacroImport"), Qt::LeftButton);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Text,
        QStringLiteral("2 line(s) of \"shared.txt\" were left out; the other macros were read."));
    // Line numbers count the comment line as well, and the position counts within the body: after
    // AT the brace is at 3.
    EXPECT_EQ(FDialogs.Boxes[0].Detail,
        QStringLiteral(
            "line 3: not four fields apart by tabs\nline 5: unknown token {dlay 5} at 3"));
    EXPECT_EQ(Window().Macros().File(), file);
    EXPECT_EQ(Button(1)->text(), QStringLiteral("reset"));
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(5), QByteArray("ATZ\r\n"));

    const QString copy = FHome.filePath(QStringLiteral("copy.txt"));
    FDialogs.NextSaveFile = copy;
    QTest::mouseClick(Find<QPushButton>("btnMacroExport"), Qt::LeftButton);
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compares the end of the file, where the two good macros stand in their order; what comes
    // before them is not checked.
    EXPECT_TRUE(written.readAll().endsWith(
        "reset\ttext\tcrlf\tATZ\ncrc\thex\tnone\t01 03 00 00 00 01 {crc16modbus}\n"));
    EXPECT_EQ(Window().Macros().File(), file); // a copy: the file in use stays
}

TEST_F(MacroTest, TokensInTheSendBoxWithEscapesAndABadOneRefusedWithItsPlace)
{
    Open();
    Find<QCheckBox>("cbEscapes")->click();
    Ui().cbsendHex->click();
    Ui().Memo2->setPlainText(QStringLiteral("01 03 00 00 00 01 {crc16modbus}"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(8).toHex(' '), QByteArray("01 03 00 00 00 01 84 0a"));
    // The second click turns hex off again; the rest of the test sends text.
    Ui().cbsendHex->click();
    Ui().Memo2->setPlainText(QStringLiteral("AT\\r{wait /OK/ 100}\\{x} {bogus 1}"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    // The position is that of the text as typed, with an escape counted as two characters: AT\r
    // takes 4, the wait 15, \{x} 4 and the space 1, which puts the brace at 25. The escaped brace
    // before it opens no token.
    EXPECT_EQ(
        Window().StatusText(), QStringLiteral(" STATUS: Not sent: unknown token {bogus 1} at 25"));
    // A wait in the box runs as a macro would.
    Ui().Memo2->setPlainText(QStringLiteral("AT\\r{wait /OK/ 5000}\\{x}"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("AT\r"));
    FPty.Write("OK");
    // The escaped brace is sent as a plain one. A stray AT\r from the refused text would also show
    // up by now, since it would push these bytes back.
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("{x}"));
}
