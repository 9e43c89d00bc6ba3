#pragma once

// The receive pane's context menu: the pane's own items (Copy, Select All), then the window's
// commands for the pane.

#include <QKeySequence>
#include <QString>

#include <functional>

class QMenu;
class QWidget;
class TReceiveView;

struct TPaneCommands {
    std::function<void()> Find;
    std::function<void()> Clear;
    std::function<void()> SaveData;
    std::function<void()> Plot;
    QKeySequence PlotShortcut;
    // Terminal mode: keys go to the port, so the pane's shortcuts are on Ctrl+Shift.
    bool Terminal = false;
};

// A new menu owned by the caller (or by `parent`).
QMenu* CreatePaneMenu(TReceiveView& pane, QWidget* parent, const TPaneCommands& commands);
