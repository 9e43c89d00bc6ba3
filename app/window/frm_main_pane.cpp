// The receive pane's find bar and context menu.

#include "app/window/frm_main.h"

#include "app/panel/receive_section.h"
#include "app/panel/send_section.h"
#include "app/plot/plot_controller.h"
#include "app/receive/find_bar.h"
#include "app/receive/pane_menu.h"
#include "app/receive/terminal_mode.h"
#include "app/send/send_controller.h"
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
    FTerminal = new TTerminalMode(*ui->Memo1,
        { [this](const QByteArray& bytes) { FSend->SendBytes(bytes); },
            [this] {
                return TTerminalKeyOptions { LineEndBytes(FSendSection->LineEnd()),
                    FSendSection->BackspaceDel() };
            },
            [this] { FFindBar->Open(); }, [this] { ui->Memo2->setFocus(); } },
        this);
}

bool TFrmMain::Terminal() const
{
    return FReceiveSection->Terminal();
}

void TFrmMain::SetTerminal(bool on)
{
    FReceiveSection->SetTerminal(on);
    FTerminal->SetOn(on);
}

QMenu* TFrmMain::CreatePaneMenu(QWidget* parent)
{
    return ::CreatePaneMenu(*ui->Memo1, parent,
        { [this] { FFindBar->Open(); }, [this] { Guard([this] { Button6Click(); }); },
            [this] { Guard([this] { Button8Click(); }); }, [this] { FPlot->Open(); } });
}
