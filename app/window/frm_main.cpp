// The window's construction, its base handlers and the layout of its bottom row.

#include "app/window/frm_main.h"

#include "app/dialogs/dialogs.h"
#include "app/files/save_folder.h"
#include "app/highlight/highlight_controller.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/panel/line_controller.h"
#include "app/panel/line_section.h"
#include "app/panel/side_panel.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_controller.h"
#include "app/ports/port_events.h"
#include "app/ports/port_session.h"
#include "app/receive/receive_controller.h"
#include "app/replies/reply_controller.h"
#include "app/send/history/history_controller.h"
#include "app/send/send_controller.h"
#include "app/window/application.h"
#include "app/window/status_line.h"
#include "app/window/window_font.h"
#include "app/window/window_status.h"
#include "ui_frm_main.h"

#include <QDir>

#include <algorithm>

TFrmMain::TFrmMain(TDialogs& dialogs, TFrmMainOptions options, QWidget* parent)
    : QWidget(parent)
    , FDialogs(dialogs)
    , FOptions(std::move(options))
    , ui(std::make_unique<Ui::TFrmMain>())
    , comm1(FOptions.CommEnvironment)
{
    Q_INIT_RESOURCE(vandrel);
    ui->setupUi(this);
    FBaseClient = size();
    // The bottom row spans the whole client width; its own width is not laid out yet here.
    FMemo2RightGap = FBaseClient.width() - (ui->Memo2->x() + ui->Memo2->width());
    FExitRightOffset = FBaseClient.width() - ui->BitBtn1->x();
    setFont(WindowFont());
    // Labels size themselves to their text; the fallback font runs wider than the base one.
    for (QLabel* label :
        { ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7 })
        label->adjustSize();
    ui->ImageOn->hide();
    FGuard = std::make_unique<TWindowGuard>(FDialogs, *this);
    FStatus = std::make_unique<TWindowStatus>(
        *ui->edStatus, [this] { return FPort->PortStatusText(); });
    FStatus->Show(ui->edStatus->text());
    FSaveFolder = std::make_unique<TSaveFolder>(*ui->edPath,
        FOptions.SaveFolder.isEmpty() ? QDir::homePath() + QStringLiteral("/COMRec/")
                                      : FOptions.SaveFolder);
    ImageList1
        = { QPixmap(QStringLiteral(":/pin_side.png")), QPixmap(QStringLiteral(":/pin_head.png")) };
    FEvents = std::make_unique<TPortEvents>(comm1);
    FSession = std::make_unique<TPortSession>(comm1);
    BuildSystemMenu();
    BuildPaneTools();
    BuildSidePanel();
    ConnectHandlers();
}

TFrmMain::~TFrmMain()
{
    // ~QWidget hides a shown window after this object's members are gone; the focus
    // it moves (an edited box emits "activated") must not reach their handlers.
    for (QObject* sender : findChildren<QObject*>())
        disconnect(sender, nullptr, this, nullptr);
}

void TFrmMain::ConnectHandlers()
{
    auto click = [this](QAbstractButton* button, void (TFrmMain::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
            (*FGuard)([this, handler] { (this->*handler)(); }));
    };
    click(ui->BitBtn1, &TFrmMain::BitBtn1Click);
    click(ui->Button8, &TFrmMain::Button8Click);
    connect(ui->Button9, &QAbstractButton::clicked, this,
        (*FGuard)([this] { FSaveFolder->Choose(FDialogs, this); }));
    click(ui->SpeedButton1, &TFrmMain::SpeedButton1Click);
    // "Clear" clears both counters.
    connect(ui->Button5, &QAbstractButton::clicked, this, [this] {
        FReceive->ResetCount();
        FSend->ResetCount();
    });
    connect(btnMore, &QAbstractButton::clicked, this, [this] { SetPanelShown(!FPanelShown); });
    ui->Panel2->installEventFilter(this);
}

void TFrmMain::BitBtn1Click()
{
    close();
}

TStatusSink& TFrmMain::Status()
{
    return *FStatus;
}

TSettingsTargets TFrmMain::SettingsTargets()
{
    return { *this, *FPort, *FLine, *FReceive, *FSend, *FLog, *FSaveFolder, *FHighlights, *FPlot,
        *FHistory, *FMacros, *FReplies, *FStatus, [this] { return FPanelShown; },
        [this](bool shown) { SetPanelShown(shown); } };
}

QString TFrmMain::StatusText() const
{
    return FStatus->Shown();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == ui->Panel2)
        PlacePanel2Anchors();
    return QWidget::eventFilter(watched, event);
}

void TFrmMain::PlacePanel2Anchors()
{
    // The send pane keeps its right distance as the row grows, Exit its offset from the edge.
    const int width = ui->Panel2->width();
    QRect memo = ui->Memo2->geometry();
    memo.setWidth(width - FMemo2RightGap - memo.x());
    ui->Memo2->setGeometry(memo);
    ui->BitBtn1->move(width - FExitRightOffset, ui->BitBtn1->y());
    WidenStatusLine(
        *ui->edStatus, FPanelShown ? TSidePanel::Width : 0, { ui->edRx, ui->edTx, ui->Button5 });
    // "More" sits in the middle of the free space between "Clear" and "Exit".
    const int gapLeft = ui->Button5->geometry().right() + 1;
    btnMore->move((gapLeft + ui->BitBtn1->x() - btnMore->width()) / 2, ui->Button5->y());
}

QSize LeastClientSize(QSize frame, QSize baseClient)
{
    // Until the window manager has framed the window, assume a usual frame rather than none.
    // A frame thinner than the usual one must not push the base client area up to the outer
    // bound, so the bound never exceeds it.
    const QSize outerFrame = frame.isEmpty() ? FormGeometry::UsualFrame : frame;
    return (FormGeometry::LeastOuter - outerFrame).boundedTo(baseClient);
}

void TFrmMain::UpdateLeastSize()
{
    // The least size bounds the outer window; Qt bounds the client area, so take the frame off.
    const QSize least = LeastClientSize(frameGeometry().size() - geometry().size(), FBaseClient);
    setMinimumSize(least + QSize(FPanelShown ? TSidePanel::Width : 0, 0));
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateLeastSize();
}

void TFrmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager reports its frame only once it has taken the window.
    UpdateLeastSize();
}
