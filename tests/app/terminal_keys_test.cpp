/*
 * Checks the bytes TerminalKeyBytes returns for a key, its modifiers and the text Qt gives with
 * it. The first test runs a table under one set of options, and the second changes the options
 * that Backspace and Enter obey. No widget or event is involved, so each case depends on its
 * arguments alone.
 */
#include "app/receive/terminal/terminal_keys.h"

#include <gtest/gtest.h>

namespace {

struct TKeyCase {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    QString Text;
    QByteArray Expected;
};

TEST(TerminalKeys, KeysSendWhatXtermSends)
{
    const Qt::KeyboardModifiers none;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    // Ctrl with a letter keeps the low five bits of its code: C is 0x43 and sends 0x03. Modified
    // cursor and function keys carry 1 plus the modifiers' sum, Shift 1 and Ctrl 4, hence "1;5D"
    // for Ctrl+Left and "1;2Q" for Shift+F2. The NUL of Ctrl+Space needs an explicit length, since
    // a plain literal would end at it. An empty result means that the key sends nothing.
    const TKeyCase cases[] = {
        { Qt::Key_A, none, u"a"_qs, "a" },
        { Qt::Key_A, shift, u"A"_qs, "A" },
        { Qt::Key_Eacute, none, u"\u00e9"_qs, "\xc3\xa9" },
        { Qt::Key_C, ctrl, u"\x03"_qs, "\x03" },
        { Qt::Key_F, ctrl, u"\x06"_qs, "\x06" },
        { Qt::Key_Z, ctrl, u"\x1a"_qs, "\x1a" },
        { Qt::Key_Space, ctrl, u" "_qs, QByteArray(1, '\0') },
        { Qt::Key_BracketLeft, ctrl, u"\x1b"_qs, "\x1b" },
        { Qt::Key_B, alt, u"b"_qs,
            "\x1b"
            "b" },
        { Qt::Key_Return, none, u"\r"_qs, "\r\n" }, // the chosen line end
        { Qt::Key_Enter, Qt::KeypadModifier, u"\r"_qs, "\r\n" },
        { Qt::Key_Backspace, none, u"\b"_qs, "\x7f" },
        { Qt::Key_Tab, none, u"\t"_qs, "\t" },
        { Qt::Key_Backtab, shift, {}, "\x1b[Z" },
        { Qt::Key_Escape, none, u"\x1b"_qs, "\x1b" },
        { Qt::Key_Up, none, {}, "\x1b[A" },
        { Qt::Key_Down, none, {}, "\x1b[B" },
        { Qt::Key_Right, none, {}, "\x1b[C" },
        { Qt::Key_Left, none, {}, "\x1b[D" },
        { Qt::Key_Left, ctrl, {}, "\x1b[1;5D" },
        { Qt::Key_Home, none, {}, "\x1b[H" },
        { Qt::Key_End, none, {}, "\x1b[F" },
        { Qt::Key_Insert, none, {}, "\x1b[2~" },
        { Qt::Key_Delete, none, {}, "\x1b[3~" },
        { Qt::Key_PageUp, none, {}, "\x1b[5~" },
        { Qt::Key_PageDown, none, {}, "\x1b[6~" },
        { Qt::Key_F1, none, {}, "\x1bOP" },
        { Qt::Key_F4, none, {}, "\x1bOS" },
        { Qt::Key_F2, shift, {}, "\x1b[1;2Q" },
        { Qt::Key_F5, none, {}, "\x1b[15~" },
        { Qt::Key_F10, none, {}, "\x1b[21~" },
        { Qt::Key_F11, none, {}, "\x1b[23~" },
        { Qt::Key_F12, none, {}, "\x1b[24~" },
        { Qt::Key_Shift, shift, {}, "" },
        { Qt::Key_F13, none, {}, "" },
    };
    // BackspaceDel keeps its default here, and the table's \x7f for Backspace relies on it.
    TTerminalKeyOptions options;
    options.Enter = "\r\n";
    for (const TKeyCase& c : cases)
        EXPECT_EQ(TerminalKeyBytes(c.Key, c.Modifiers, c.Text, options), c.Expected)
            << std::hex << c.Key << " " << c.Modifiers.toInt();
}

TEST(TerminalKeys, BackspaceAndEnterFollowTheChoices)
{
    TTerminalKeyOptions options;
    // With the option off, Backspace sends \b (0x08) in place of \x7f.
    options.BackspaceDel = false;
    options.Enter = {};
    EXPECT_EQ(TerminalKeyBytes(Qt::Key_Backspace, {}, u"\b"_qs, options), "\b");
    EXPECT_EQ(TerminalKeyBytes(Qt::Key_Return, {}, u"\r"_qs, options), "\r")
        << "with no line end chosen, Enter still sends CR";
}

} // namespace
