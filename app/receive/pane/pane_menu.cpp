/*
 * Extends the menu the pane builds with the window's commands, choosing the shortcuts' modifier
 * keys by mode.
 */
#include "app/receive/pane/pane_menu.h"

#include "app/receive/pane/receive_view.h"

#include <QMenu>

QMenu* CreatePaneMenu(TReceiveView& pane, QWidget* parent, const TPaneCommands& commands)
{
    QMenu* menu = pane.CreateContextMenu(parent);
    const Qt::KeyboardModifiers keys
        = commands.Terminal ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    // Done before the commands are added, while the first action is still the pane's own.
    if (commands.Terminal && !menu->actions().isEmpty())
        menu->actions().front()->setShortcut(QKeySequence(QKeyCombination(keys, Qt::Key_C)));
    // With the menu as context, the connection ends when the menu is destroyed. It holds its own
    // copy of the function, so `commands` need not outlive this call.
    QAction* find = menu->addAction(QStringLiteral("Find\u2026"), menu, commands.Find);
    find->setObjectName(QStringLiteral("actFind"));
    find->setShortcut(QKeySequence(QKeyCombination(keys, Qt::Key_F)));
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear"), menu, commands.Clear);
    clear->setObjectName(QStringLiteral("actClear"));
    QAction* save = menu->addAction(QStringLiteral("Save Data"), menu, commands.SaveData);
    save->setObjectName(QStringLiteral("actSaveData"));
    menu->addSeparator();
    QAction* plot = menu->addAction(QStringLiteral("Plot\u2026"), menu, commands.Plot);
    plot->setObjectName(QStringLiteral("actPlot"));
    plot->setShortcut(commands.PlotShortcut);
    return menu;
}
