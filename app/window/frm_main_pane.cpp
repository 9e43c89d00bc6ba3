// The receive pane's find bar and context menu.

#include "app/window/frm_main.h"

#include "app/plot/plot_controller.h"
#include "app/receive/find/find_bar.h"
#include "app/receive/pane/pane_menu.h"
#include "app/receive/receive_controller.h"
#include "app/window/application.h"
#include "ui_frm_main.h"

#include <QMenu>

void TFrmMain::BuildPaneTools()
{
    FFindBar = new TFindBar(*ui->Memo1, *this);
    // The pane's own menu replaces the window's system menu there; elsewhere it stays.
    ui->Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Memo1, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu* menu = CreatePaneMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(ui->Memo1->viewport()->mapToGlobal(at));
    });
}

QMenu* TFrmMain::CreatePaneMenu(QWidget* parent)
{
    return ::CreatePaneMenu(*ui->Memo1, parent,
        { [this] { FFindBar->Open(); }, [this] { FReceive->Clear(); },
            (*FGuard)([this] { Button8Click(); }), [this] { FPlot->Open(); },
            TPlotController::Shortcut(), FReceive->Terminal() });
}
