/*
 * Turns one key press into the bytes that go to the port, with no state kept between calls.
 * TerminalKeyBytes tries its sources in a fixed order: keys with bytes of their own, then editing
 * and function keys, then control bytes, and last the text the keyboard layout produced. The first
 * source that knows the key decides, so the order settles what a key with modifiers sends.
 */
#include "app/receive/terminal/terminal_keys.h"

namespace {

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
int ModifierCode(Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Shift gives 1 + 1 + 4 = 6. No modifier gives 1, which the builders below take as "leave
    // the parameter out".
    return 1 + (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::AltModifier ? 2 : 0)
        + (modifiers & Qt::ControlModifier ? 4 : 0);
}

// ESC [ final, or ESC [ 1 ; m final with modifiers; `ss3` keys send ESC O final unmodified.
QByteArray Cursor(char final, int modifier, bool ss3 = false)
{
    // Modifiers win over `ss3`: F1 alone is ESC O P, but Shift+F1 is ESC [ 1 ; 2 P.
    if (modifier > 1)
        return "\x1b[1;" + QByteArray::number(modifier) + final;
    return QByteArray(ss3 ? "\x1bO" : "\x1b[") + final;
}

// ESC [ n ~, or ESC [ n ; m ~ with modifiers.
QByteArray Tilde(int n, int modifier)
{
    QByteArray bytes = "\x1b[" + QByteArray::number(n);
    // Ctrl+Delete comes out as ESC [ 3 ; 5 ~, plain Delete as ESC [ 3 ~.
    if (modifier > 1)
        bytes += ';' + QByteArray::number(modifier);
    return bytes + '~';
}

QByteArray EditingKey(int key, int modifier)
{
    switch (key) {
    case Qt::Key_Up:
        return Cursor('A', modifier);
    case Qt::Key_Down:
        return Cursor('B', modifier);
    case Qt::Key_Right:
        return Cursor('C', modifier);
    case Qt::Key_Left:
        return Cursor('D', modifier);
    case Qt::Key_Home:
        return Cursor('H', modifier);
    case Qt::Key_End:
        return Cursor('F', modifier);
    case Qt::Key_Insert:
        return Tilde(2, modifier);
    case Qt::Key_Delete:
        return Tilde(3, modifier);
    case Qt::Key_PageUp:
        return Tilde(5, modifier);
    case Qt::Key_PageDown:
        return Tilde(6, modifier);
    default:
        break;
    }
    // Qt numbers the function keys in a row, so F3 is 'P' + 2 = 'R'.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F4)
        return Cursor(char('P' + (key - Qt::Key_F1)), modifier, true);
    // The numbers skip 16 and 22, so they are looked up by distance from F5: F6 has index 1 and
    // sends 17.
    static const int tildes[] = { 15, 17, 18, 19, 20, 21, 23, 24 };
    if (key >= Qt::Key_F5 && key <= Qt::Key_F12)
        return Tilde(tildes[key - Qt::Key_F5], modifier);
    // Empty tells TerminalKeyBytes to go on to control bytes and text.
    return {};
}

// Ctrl with a letter or one of the few keys that have a control byte.
QByteArray ControlByte(int key)
{
    // Ctrl+C is 'C' - 'A' + 1 = 3.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QByteArray(1, char(key - Qt::Key_A + 1));
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
        // One byte of value zero, not an empty array: the callers take empty as "sends nothing".
        return QByteArray(1, '\0');
    case Qt::Key_BracketLeft:
        return QByteArray(1, '\x1b');
    case Qt::Key_Backslash:
        return QByteArray(1, '\x1c');
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
        return QByteArray(1, '\x1f');
    default:
        return {};
    }
}

} // namespace

QByteArray TerminalKeyBytes(int key, Qt::KeyboardModifiers modifiers, const QString& text,
    const TTerminalKeyOptions& options)
{
    const int modifier = ModifierCode(modifiers);
    const bool alt = modifiers & Qt::AltModifier;
    // Alt goes out as an ESC in front, except for the editing and function keys, which carry it in
    // their modifier parameter.
    const QByteArray meta = alt ? QByteArrayLiteral("\x1b") : QByteArray();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return meta + (options.Enter.isEmpty() ? QByteArrayLiteral("\r") : options.Enter);
    case Qt::Key_Backspace:
        return meta + (options.BackspaceDel ? QByteArrayLiteral("\x7f") : QByteArrayLiteral("\b"));
    case Qt::Key_Tab:
        return QByteArrayLiteral("\t");
    case Qt::Key_Backtab:
        return QByteArrayLiteral("\x1b[Z");
    case Qt::Key_Escape:
        return QByteArrayLiteral("\x1b");
    default:
        break;
    }
    // Asked before Ctrl is looked at, so Ctrl+Left becomes ESC [ 1 ; 5 D; ControlByte has nothing
    // for it.
    const QByteArray editing = EditingKey(key, modifier);
    if (!editing.isEmpty())
        return editing;
    if (modifiers & Qt::ControlModifier)
        return meta + ControlByte(key);
    // Text without Ctrl: what the keyboard layout made of the key; Alt prefixes ESC.
    if (text.isEmpty() || !text.at(0).isPrint())
        return {};
    return meta + text.toUtf8();
}
