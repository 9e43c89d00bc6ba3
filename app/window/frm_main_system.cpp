// Pinning the window, and the window's own system menu.

#include "app/window/frm_main.h"

#include "app/dialogs/dialogs.h"
#include "ui_frm_main.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QWindow>

void TFrmMain::SpeedButton1Click()
{
    // Only the stays-on-top flag of the native window changes, so it keeps place and size.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, !OnTop);
    const QPixmap& glyph = ImageList1[OnTop ? 0 : 1];
    if (!glyph.isNull())
        ui->SpeedButton1->setIcon(QIcon(glyph));
    OnTop = !OnTop;
    raise();
    activateWindow();
    ui->SpeedButton1->setChecked(false);
}

void TFrmMain::BuildSystemMenu()
{
    // An X11 window has no menu of its own, so the window keeps one.
    FSystemMenu = new QMenu(this);
    const struct {
        const char* text;
        quint32 command;
    } standard[] = { { "&Restore", SC_RESTORE }, { "&Move", SC_MOVE }, { "&Size", SC_SIZE },
        { "Mi&nimize", SC_MINIMIZE }, { "Ma&ximize", SC_MAXIMIZE }, { "&Close", SC_CLOSE } };
    for (const auto& item : standard) {
        QAction* action = FSystemMenu->addAction(QString::fromLatin1(item.text));
        const quint32 command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { WMSysCommand(command); });
    }
    // Shows or hides the side panel, as the "More" button does.
    FPanelAction = FSystemMenu->addAction(QStringLiteral("M&ore \u00BB"));
    FPanelAction->setObjectName(QStringLiteral("actPanel"));
    connect(FPanelAction, &QAction::triggered, this, [this] { SetPanelShown(!FPanelShown); });
    FSystemMenu->addSeparator();
    QAction* about = FSystemMenu->addAction(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, [this] { WMSysCommand(SC_ABOUT); });
    // Many window managers keep Alt+Space for themselves; a right click on the window's own
    // surface opens the menu too.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this, [this] { WMSysCommand(SC_KEYMENU); });
}

void TFrmMain::contextMenuEvent(QContextMenuEvent* event)
{
    FSystemMenu->popup(event->globalPos());
}

void TFrmMain::WMSysCommand(quint32 command)
{
    QWindow* window = windowHandle();
    // The low four bits of a system command are the system's own.
    switch (command & 0xFFF0) {
    case SC_SIZE:
        if (window)
            window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    case SC_MOVE:
        if (window)
            window->startSystemMove();
        break;
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_MAXIMIZE:
        showMaximized();
        break;
    case SC_RESTORE:
        showNormal();
        break;
    case SC_CLOSE:
        close();
        break;
    case SC_KEYMENU:
        FSystemMenu->popup(mapToGlobal(QPoint(0, 0)));
        break;
    case SC_ABOUT:
        // The window's own: its low bits are not the system's.
        if (command == SC_ABOUT)
            FDialogs.MessageBox(
                this, QStringLiteral("About"), QStringLiteral("Vandrel"), TMessageIcon::None);
        break;
    default:
        break;
    }
}
