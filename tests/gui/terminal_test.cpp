// Terminal mode through a pseudo-terminal: what a shell sends, as the pane shows and saves it,
// and keys typed in the pane as the device receives them.

#include "window_fixture.h"

#include "app/log/log_controller.h"
#include "app/receive/pane/receive_view.h"
#include "app/receive/terminal/terminal_mode.h"
#include "app/send/send_controller.h"
#include "app/send/send_queue.h"
#include "support/pane_image.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSpinBox>

// Drives a window opened on a pseudo-terminal and compares three views of the same traffic: the
// bytes a device sends, what the pane makes of them, and the bytes that typing or pasting sends
// back. Each test calls Open first, which connects the window to FPty and switches terminal mode
// on. Incoming text then goes through Arrive and is checked as pane text, pixels, clipboard, saved
// file or log. Outgoing keys need the pane to have focus, and are read back from FPty in the order
// they were typed.
class TerminalTest : public WindowTest {
protected:
    // A fatal assertion in here returns from Open alone, not from the test that called it. That is
    // why every caller checks HasFatalFailure() on the next line, before touching a window that
    // may not be there.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(FPty));
        TFormControls::Find<QCheckBox>(Window(), "cbTerminal")->click();
        ASSERT_TRUE(Window().Receive().Terminal());
    }
    QString Pane() { return Ui().Memo1->PlainText(); }

    TPtyMaster FPty;
};

namespace {

// Pixels clearly of one hue: green well above red and blue.
int GreenPixels(const QImage& image)
{
    // Both margins are strict. A pixel of (0, 170, 0) counts; greys from antialiased black or
    // white text have equal channels and never do, nor does a pale (180, 230, 180), whose green is
    // exactly 50 above the others.
    return CountPixels(
        image, [](QRgb p) { return qGreen(p) > qRed(p) + 50 && qGreen(p) > qBlue(p) + 50; });
}

} // namespace

TEST_F(TerminalTest, ColouredPromptShowsItsColourAndNoEscapes)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // With no green before the prompt arrives, whatever is counted afterwards has to come from it.
    EXPECT_EQ(GreenPixels(PaneImage()), 0);
    // Three sequences surround the text: a window title ended by BEL, bold green, and a reset with
    // no parameter. The title's word "board" must not leak into the pane, while the prompt's
    // trailing space must stay.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\x1b]0;board\x07\x1b[1;32muart:~$ \x1b[m"));
    EXPECT_EQ(Pane(), QStringLiteral("uart:~$ "));
    EXPECT_GT(GreenPixels(PaneImage()), 10);
    Ui().Memo1->SelectAll();
    Ui().Memo1->CopySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("uart:~$ "));
}

TEST_F(TerminalTest, ProgressBarRewrittenWithCrStaysOneRow)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    for (int percent = 0; percent <= 100; percent += 25) {
        // At 50 percent this is "\r[##..] 50%". The bar never gets shorter from one step to the
        // next, so overwriting from column 0 leaves no tail of the older text.
        const QByteArray bar = "\r[" + QByteArray(percent / 25, '#')
            + QByteArray(4 - percent / 25, '.') + "] " + QByteArray::number(percent) + "%";
        ASSERT_NO_FATAL_FAILURE(Arrive(FPty, bar));
        EXPECT_EQ(Ui().Memo1->DisplayedRowCount(), 1);
    }
    // The first line feed of the test, so only now may a second row begin.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\r\nok\r\n"));
    EXPECT_EQ(Pane(), QStringLiteral("[####] 100%\nok\n"));
}

TEST_F(TerminalTest, KeysInThePaneGoToThePortAsTheirBytes)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    QTest::mouseClick(Ui().Memo1->viewport(), Qt::LeftButton);
    // Focus may come only once events are processed, and keys sent earlier could miss the pane.
    ASSERT_TRUE(WaitFor([&] { return Ui().Memo1->hasFocus(); }));
    auto* mark = TFormControls::Find<QLabel>(Window(), "lbTerminalKeys");
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->toolTip().contains(QStringLiteral("Ctrl+]")));

    QTest::keyClicks(Ui().Memo1, QStringLiteral("ls"));
    QTest::keyClick(Ui().Memo1, Qt::Key_Return);
    QTest::keyClick(Ui().Memo1, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(Ui().Memo1, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(Ui().Memo1, Qt::Key_Up);
    QTest::keyClick(Ui().Memo1, Qt::Key_Tab);
    QTest::keyClick(Ui().Memo1, Qt::Key_Backspace);
    QTest::keyClick(Ui().Memo1, Qt::Key_F5);
    // Ctrl+Shift with a letter is the window's, not a control byte.
    QTest::keyClick(Ui().Memo1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // A marker for the chord before it: had Ctrl+Shift+A been sent as the control byte 0x01, that
    // byte would stand where x is expected.
    QTest::keyClick(Ui().Memo1, Qt::Key_X);
    // Ctrl with a letter gives the letter's place in the alphabet, so C is 0x03 and F is 0x06. Up
    // and F5 become escape sequences of 3 and 5 bytes, which makes 16 bytes in all.
    const QByteArray expected("ls\r\x03\x06\x1b[A\t\x7f\x1b[15~x");
    EXPECT_EQ(FPty.ReadWhileRunning(expected.size()), expected);
    EXPECT_TRUE(Ui().Memo1->hasFocus()) << "Tab went to the port, not to the next control";

    // Ctrl+] hands the keys back: they no longer reach the port.
    QTest::keyClick(Ui().Memo1, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_FALSE(Ui().Memo1->hasFocus());
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(TerminalTest, PasteGoesToThePortPacedByTheSendSectionsDelays)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Has to be set before the paste, since the Busy() check below relies on the text being paced.
    TFormControls::Find<QSpinBox>(Window(), "spCharDelay")->setValue(100);
    QTest::mouseClick(Ui().Memo1->viewport(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Ui().Memo1->hasFocus(); }));
    QGuiApplication::clipboard()->setText(QStringLiteral("ab\ncd"));
    QTest::keyClick(Ui().Memo1, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // A paced text waits in the queue after its first character; an unpaced one is all handed
    // over at once.
    ASSERT_NE(Window().Send().Queue(), nullptr);
    EXPECT_TRUE(Window().Send().Queue()->Busy());
    // The clipboard's line feed goes out as a carriage return, the same byte the Return key sends.
    const QByteArray expected("ab\rcd");
    EXPECT_EQ(FPty.ReadWhileRunning(expected.size()), expected);
}

TEST_F(TerminalTest, SaveDataWritesTheTextAsShownWithoutEscapes)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // "10%" is written, CR goes back to column 0, ESC[K erases the row, and "100%" takes its
    // place. The file must hold the final row, not both.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\x1b[31mred\x1b[0m\r\n10%\r\x1b[K100%\r\n"));
    QTest::mouseClick(Ui().Button8, Qt::LeftButton);
    // Folder and name are joined with nothing between them, so the text of edPath has to end in a
    // separator.
    QFile file(Ui().edPath->text() + QStringLiteral("Rec251231230759.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Rows end in CR LF in the file, whereas the pane's own text has a bare LF. The file is opened
    // without text translation, so the comparison sees the real bytes.
    EXPECT_EQ(file.readAll(), QByteArray("red\r\n100%\r\n"));
}

TEST_F(TerminalTest, LogKeepsTheBytesAsReceived)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const QString log = FHome.filePath(QStringLiteral("term.log"));
    // The path comes first so that logging starts on this test's own file.
    Window().Log().SetLogPath(log);
    Window().Log().SetLogging(true);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\x1b[32mok\x1b[0m\r"));
    Window().Log().SetLogging(false);
    // Left closed while waiting, so size() asks the disk and gives 0 until the file exists. The 12
    // bytes awaited are the whole message: 5 for the colour, 2 for "ok", 4 for the reset and 1 for
    // CR.
    QFile file(log);
    // The log is written on a thread of its own.
    ASSERT_TRUE(WaitFor([&] { return file.size() >= 12; }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x1b[32mok\x1b[0m\r"));
}
