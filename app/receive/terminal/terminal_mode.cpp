/*
 * Watches the pane's events and sends its keys to the port while the mode is on. Qt offers a key
 * first as ShortcutOverride and then as KeyPress; TakeKey answers both by the same rules but acts
 * only on the second, so a key is claimed from the window's shortcuts and still sent once. Focus
 * and size changes only refresh the mark. Received bytes do not pass through here: they go to the
 * feed that Feed() hands out.
 */
#include "app/receive/terminal/terminal_mode.h"

#include "app/receive/pane/receive_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

namespace {

constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

bool Is(const QKeyEvent& key, Qt::KeyboardModifiers modifiers, int code)
{
    // The keypad flag is ignored, but the other modifiers must match exactly: Ctrl+Alt+Shift+C is
    // not the copy key.
    return (key.modifiers() & ~Qt::KeypadModifier) == modifiers && key.key() == code;
}

} // namespace

TTerminalMode::TTerminalMode(TReceiveView& pane, TTerminalCommands commands, QObject* parent)
    : QObject(parent)
    , FPane(pane)
    , FCommands(std::move(commands))
    , FFeed(pane)
    , FMark(new QLabel(QStringLiteral("Keys \u2192 port"), &pane))
{
    FMark->setObjectName(QStringLiteral("lbTerminalKeys"));
    FMark->setStyleSheet(QStringLiteral(
        "QLabel { background: #2050A0; color: white; padding: 1px 4px; border-radius: 3px; }"));
    FMark->setToolTip(QStringLiteral(
        "Typing goes to the port. Ctrl+Shift+C copies, Ctrl+Shift+V pastes into the port, "
        "Ctrl+Shift+F finds.\nCtrl+] or a click outside the pane gives the keys back to the "
        "window."));
    FMark->hide();
    // The filter stays installed while the mode is off; FOn decides whether keys are taken.
    FPane.installEventFilter(this);
}

void TTerminalMode::SetOn(bool on)
{
    // Only the change from off to on resets the feed. Calling SetOn(true) again must not lose a
    // sequence that is half received.
    if (on && !FOn)
        FFeed.Reset(); // nothing half read from before it was off
    FOn = on;
    ShowMark();
}

void TTerminalMode::ShowMark()
{
    const bool shown = FOn && FPane.hasFocus();
    if (shown) {
        // Sized first, since the position below is worked out from the mark's width.
        FMark->adjustSize();
        // The viewport's geometry is in the pane's coordinates, as is the mark's position, so the
        // mark keeps clear of a scroll bar at the right.
        const int right = FPane.viewport()->geometry().right();
        FMark->move(right - FMark->width() - 2, FPane.viewport()->geometry().top() + 2);
        FMark->raise();
    }
    FMark->setVisible(shown);
}

bool TTerminalMode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &FPane)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
        ShowMark();
        break;
    case QEvent::ShortcutOverride:
        // Keys for the port win over the window's shortcuts (Ctrl+F, Alt+S ...).
        if (FOn && TakeKey(static_cast<QKeyEvent&>(*event), false)) {
            // An accepted override makes Qt deliver the key as a KeyPress instead of running the
            // shortcut; that second event does the sending.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (FOn && TakeKey(static_cast<QKeyEvent&>(*event), true))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// With `act` false this only tells whether the key would be taken. Both calls must come to the
// same answer, or a key would be kept from the window and then not used.
bool TTerminalMode::TakeKey(const QKeyEvent& key, bool act)
{
    std::function<void()> command;
    if (Is(key, CtrlShift, Qt::Key_C))
        command = [this] { FPane.CopySelection(); };
    else if (Is(key, CtrlShift, Qt::Key_V))
        command = [this] { Paste(); };
    else if (Is(key, CtrlShift, Qt::Key_F))
        command = FCommands.Find;
    else if (Is(key, Qt::ControlModifier, FocusBackKey))
        command = FCommands.FocusBack;
    // A command left unset counts as none, so its key goes on through the tests below.
    if (command) {
        if (act)
            command();
        return true;
    }
    // Shift with the page keys still scrolls the pane, as in desktop terminals, and the window's
    // other Ctrl+Shift shortcuts (the plot's) stay the window's.
    if (Is(key, Qt::ShiftModifier, Qt::Key_PageUp) || Is(key, Qt::ShiftModifier, Qt::Key_PageDown)
        || ((key.modifiers() & CtrlShift) == CtrlShift && key.key() >= Qt::Key_A
            && key.key() <= Qt::Key_Z))
        return false;
    // The options are asked for at each key, so a changed line end or Backspace setting applies to
    // the next one.
    const QByteArray bytes
        = TerminalKeyBytes(key.key(), key.modifiers(), key.text(), FCommands.KeyOptions());
    // A key without bytes stays with the pane and the window.
    if (bytes.isEmpty())
        return false;
    if (act)
        FCommands.Send(bytes);
    return true;
}

// Line ends of the clipboard's text go as Enter does.
void TTerminalMode::Paste()
{
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // CR LF becomes a single LF first, or each such line end would send a CR and an Enter. With
    // Enter as CR, "a\r\nb" goes out as "a\rb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // No modifiers are passed, so the line end gets no ESC in front.
    const QByteArray enter = TerminalKeyBytes(Qt::Key_Return, {}, {}, FCommands.KeyOptions());
    FCommands.Paste(text.toUtf8().replace('\n', enter));
}
