// The side panel: building, showing and hiding it, and the controllers that drive its sections.

#include "app/window/frm_main.h"

#include "app/files/save_folder.h"
#include "app/highlight/highlight_controller.h"
#include "app/highlight/highlight_section.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/macros/macro_section.h"
#include "app/panel/line_controller.h"
#include "app/panel/line_section.h"
#include "app/panel/side_panel.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_controller.h"
#include "app/ports/port_events.h"
#include "app/ports/port_section.h"
#include "app/ports/port_session.h"
#include "app/receive/find/find_bar.h"
#include "app/receive/receive_controller.h"
#include "app/receive/receive_section.h"
#include "app/replies/reply_controller.h"
#include "app/replies/reply_section.h"
#include "app/send/history/history_controller.h"
#include "app/send/send_controller.h"
#include "app/send/send_section.h"
#include "app/window/application.h"
#include "app/window/window_status.h"
#include "ui_frm_main.h"

#include <QAction>

namespace {

// The ampersand marks the button's mnemonic: M opens the panel, L closes it. The caption follows
// the panel's state, so it names what the next click does.
const QString ShowPanelCaption = QStringLiteral("&More \u00BB");
const QString HidePanelCaption = QStringLiteral("\u00AB &Less");

} // namespace

// Runs once from the constructor, after the base widgets are placed and before ConnectHandlers,
// which connects btnMore. The four sections made here must exist before BuildControllers, which
// dereferences them.
void TFrmMain::BuildSidePanel()
{
    btnMore = new QPushButton(ShowPanelCaption, ui->Panel2);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    // Only the size is set here; PlacePanel2Anchors sets the position.
    btnMore->resize(80, ui->Button5->height());
    FSidePanel = new TSidePanel(*this);
    FSidePanel->KeepAbove(*ui->Panel2);
    FLineSection = new TLineSection(FSidePanel);
    FSidePanel->AddSection(FLineSection);
    FPortSection = new TPortSection(FSidePanel);
    FSidePanel->AddSection(FPortSection);
    FReceiveSection = new TReceiveSection(FSidePanel);
    FSidePanel->AddSection(FReceiveSection);
    FSendSection = new TSendSection(FSidePanel);
    FSidePanel->AddSection(FSendSection);
    // New controls come after the base ones in the tab order.
    QWidget* previous = ui->BitBtn1;
    // The array's order is the tab order. Widgets are found by object name, so a renamed control
    // must be renamed here too.
    for (const char* name : { "btnMore", "cmbFlow", "cbDtr", "cbRts", "btnBreak", "cbReconnect",
             "cbLog", "edLogPath", "btnLogPath", "cbTimestamps", "sePacketGap", "cbShowSent",
             "seAutoClearRows", "btnPlot", "cbTerminal", "cmbHexRows", "cmbLineEnd", "cbEscapes",
             "spCharDelay", "spLineDelay", "cmbBackspace", "btnCancelSend" }) {
        // A name without a match yields null, which then also becomes `previous`, so both the link
        // to it and the link after it are lost.
        QWidget* next = findChild<QWidget*>(QString::fromLatin1(name));
        setTabOrder(previous, next);
        previous = next;
    }
    // Called directly because the event filter that reacts to Panel2's resizing is installed
    // later, in ConnectHandlers.
    PlacePanel2Anchors();
    BuildControllers();
}

// The order of construction follows the references: a controller may take only those built above
// it. Lambdas that capture `this` look their target up when called, so they may name later
// members, but must not run before those exist. The same holds for the port text callback given to
// FStatus, which reads FPort.
void TFrmMain::BuildControllers()
{
    FLine = std::make_unique<TLineController>(
        comm1, *FSession, *FLineSection, FDialogs, *FGuard, *this);
    FSend = std::make_unique<TSendController>(comm1, *FSession,
        TSendWidgets { ui->Memo2, ui->cbsendHex, ui->btnSend, ui->cbAutoSend, ui->SpinEdit1,
            ui->Button1, ui->edSendFile, ui->Button3, ui->Button4, ui->edTx, FSendSection },
        FDialogs, *FGuard, *FStatus);
    FHistory = std::make_unique<THistoryController>(*ui->Memo2, *ui->cbsendHex, *FSend, *FStatus);
    FMacros = std::make_unique<TMacroController>(comm1, *FSession, *FSend, *FLine, *FStatus);
    // This section, like the reply and highlight ones, needs its controller first, so it is made
    // here and lands below the four from BuildSidePanel.
    FSidePanel->AddSection(new TMacroSection(*FMacros, FDialogs, *this));
    FReplies = std::make_unique<TReplyController>(*FSession, *FSend, *FStatus);
    FSidePanel->AddSection(new TReplySection(*FReplies));
    FHighlights = std::make_unique<THighlightController>();
    ui->Memo1->SetHighlighter(&FHighlights->Highlighter());
    FSidePanel->AddSection(new THighlightSection(*FHighlights));
    // Text already on the pane is repainted when the rules change; qOverload<> picks the update()
    // without arguments.
    connect(FHighlights.get(), &THighlightController::RulesChanged, ui->Memo1->viewport(),
        qOverload<>(&QWidget::update));
    // The folder and the session's state are passed as functions, so the log gets their current
    // values each time it asks.
    FLog = std::make_unique<TLogController>(TLogController::TContext {
        FReceiveSection->LogWidgets(), [this] { return FSession->IsOpen(); }, *FStatus, FDialogs,
        *FGuard, this, [this] { return FSaveFolder->Folder(); }, FOptions.Clock });
    FReceive = std::make_unique<TReceiveController>(
        TReceiveWidgets { *ui->Memo1, *ui->cbRecHex, *ui->cbAutoClean, *ui->btnStopShow,
            *ui->Button6, *ui->edRx, *FReceiveSection },
        comm1, *FSession, *FLog, *FGuard,
        TTerminalCommands { [this](const QByteArray& bytes) { FSend->SendBytes(bytes); },
            [this] {
                // Built anew at each call, so a changed line end or backspace choice is in the
                // next result.
                return TTerminalKeyOptions { LineEndBytes(FSend->LineEnd()),
                    FSend->BackspaceDel() };
            },
            [this] { FFindBar->Open(); }, [this] { ui->Memo2->setFocus(); },
            [this](const QByteArray& bytes) { FSend->SendBytes(bytes, true); } });
    connect(FSend.get(), &TSendController::Sent, FReceive.get(), &TReceiveController::EchoSent);
    // The port row answers a change of state after the other controllers, so the status line
    // ends on the port's state.
    FPort = std::make_unique<TPortController>(comm1, *FSession, *FEvents,
        TPortWidgets { *ui->ComboBox1, *ui->ComboBox2, *ui->ComboBox3, *ui->ComboBox4,
            *ui->ComboBox5, *ui->btnSwitch, *ui->ImageOff, *ui->ImageOn, *FPortSection },
        TPortPlaces { FOptions.SysfsRoot, FOptions.ByIdFolder, FOptions.PortWatchMs,
            FOptions.ReconnectCheckMs },
        FDialogs, *FGuard, *FStatus, *this);
    connect(FPort.get(), &TPortController::Opened, FLog.get(), &TLogController::PortOpened);
    connect(FSession.get(), &TPortSession::OpenFailed, this,
        [this](const ECommsError& failure, bool retry) {
            // A failed retry raises no dialog here, so repeated attempts cannot pile up message
            // boxes.
            if (!retry)
                ShowException(FDialogs, this, failure);
        });
    FPlot = std::make_unique<TPlotController>(*FSession, FDialogs, *this);
    connect(FReceiveSection, &TReceiveSection::PlotClicked, FPlot.get(), &TPlotController::Open);
    // Comes last, since it connects to controllers that must all exist by now.
    ConnectPortEvents();
}

// The port's events go to their listeners from here, but for the opening and hang-up that the
// port controller takes itself.
void TFrmMain::ConnectPortEvents()
{
    // Qt calls a signal's directly connected slots in the order of connection, so moving a line
    // below changes which listener gets a block first.
    const TPortEvents* events = FEvents.get();
    // Each block in this order. The pane takes it before anything that may answer it, so an
    // answer shown by "Show sent" comes after what it answers; the pane only stores the block
    // here and draws it at its next frame.
    connect(events, &TPortEvents::Received, FReceive.get(), &TReceiveController::Received);
    connect(events, &TPortEvents::Received, FMacros.get(), &TMacroController::Received);
    connect(events, &TPortEvents::Received, FReplies.get(), &TReplyController::Received);
    connect(events, &TPortEvents::Received, FPlot.get(), &TPlotController::Received);
    connect(events, &TPortEvents::LineErrors, FReceive.get(), &TReceiveController::LineErrors);
    connect(events, &TPortEvents::LineErrors, FLine.get(), &TLineController::CountLineErrors);
    connect(
        events, &TPortEvents::SettingsConfirmed, FLine.get(), &TLineController::SettingsConfirmed);
    connect(events, &TPortEvents::ModemChanged, FLine.get(), &TLineController::ModemChanged);
    connect(events, &TPortEvents::SendDrained, FSend.get(), &TSendController::Drained);
}

void TFrmMain::SetPanelShown(bool shown)
{
    // Without this, a repeated call with the same value would add or take off the panel's width
    // again.
    if (shown == FPanelShown)
        return;
    // A maximized or full-screen window keeps its size; only its inner layout changes.
    const bool sized = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // Taken before UpdateLeastSize, which can itself widen the window. For example, with a panel
    // 200 wide and a window at a minimum of 611, the new minimum already makes it 811; adding 200
    // after that would give 1011.
    const int width = this->width() + (shown ? TSidePanel::Width : -TSidePanel::Width);
    // Set before UpdateLeastSize and PlacePanel2Anchors, as both read it.
    FPanelShown = shown;
    // The upper controls keep clear of the panel and keep their size as the window widens; the
    // bottom row runs under it, and its status line takes the width.
    ui->Panel1->layout()->setContentsMargins(0, 0, shown ? TSidePanel::Width : 0, 0);
    FSidePanel->setVisible(shown);
    // Must precede the resize: while hiding, the old minimum still includes the panel and would
    // stop the window from shrinking.
    UpdateLeastSize();
    if (sized)
        resize(width, height());
    // Needed even when Panel2 keeps its width, as in a maximized window: no resize event comes
    // then, yet the status line's width depends on FPanelShown.
    PlacePanel2Anchors();
    btnMore->setText(shown ? HidePanelCaption : ShowPanelCaption);
    // The menu entry has its own mnemonic for opening, O rather than the button's M.
    FPanelAction->setText(shown ? QStringLiteral("\u00AB &Less") : QStringLiteral("M&ore \u00BB"));
    FLine->SetLampsShown(shown);
}
