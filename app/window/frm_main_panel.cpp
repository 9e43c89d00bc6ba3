// The side panel: showing and hiding it, its line and port controls, and reopening a lost port.

#include "app/window/frm_main.h"

#include "app/files/error_text.h"
#include "app/highlight/highlight_controller.h"
#include "app/highlight/highlight_section.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/macros/macro_section.h"
#include "app/panel/line_controller.h"
#include "app/panel/line_section.h"
#include "app/panel/port_section.h"
#include "app/panel/receive_section.h"
#include "app/panel/send_section.h"
#include "app/panel/side_panel.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_box.h"
#include "app/ports/port_events.h"
#include "app/ports/port_session.h"
#include "app/ports/reconnect_watch.h"
#include "app/receive/find_bar.h"
#include "app/receive/receive_controller.h"
#include "app/replies/reply_controller.h"
#include "app/replies/reply_section.h"
#include "app/send/history_controller.h"
#include "app/send/send_controller.h"
#include "app/window/application.h"
#include "app/window/window_status.h"
#include "ui_frm_main.h"

#include <QAction>
#include <QLineEdit>

#include <algorithm>

namespace {

const QString ShowPanelCaption = QStringLiteral("&More \u00BB");
const QString HidePanelCaption = QStringLiteral("\u00AB &Less");

} // namespace

void TFrmMain::BuildSidePanel()
{
    btnMore = new QPushButton(ShowPanelCaption, ui->Panel2);
    btnMore->setObjectName(QStringLiteral("btnMore"));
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
    for (const char* name : { "btnMore", "cmbFlow", "cbDtr", "cbRts", "btnBreak", "cbReconnect",
             "cbLog", "edLogPath", "btnLogPath", "cbTimestamps", "sePacketGap", "cbShowSent",
             "seAutoClearRows", "btnPlot", "cbTerminal", "cmbHexRows", "cmbLineEnd", "cbEscapes",
             "spCharDelay", "spLineDelay", "cmbBackspace", "btnCancelSend" }) {
        QWidget* next = findChild<QWidget*>(QString::fromLatin1(name));
        setTabOrder(previous, next);
        previous = next;
    }
    PlacePanel2Anchors();
    BuildControllers();

    FPortBox = std::make_unique<TPortBox>(*ui->ComboBox1, FOptions.SysfsRoot, FOptions.PortWatchMs);
    FPortBox->SetWatching(true);
    FReconnect = std::make_unique<TReconnectWatch>(
        FOptions.SysfsRoot, FOptions.ReconnectCheckMs,
        [this](const QString& name) { return Reopen(name); }, *FSession);
    connect(FReconnect.get(), &TReconnectWatch::Retrying, this, [this](int ms) {
        SetStatus(LostStatus(comm1) + QStringLiteral(", trying again in %1 s").arg(ms / 1000));
    });
    ui->ComboBox5->setItemData(1,
        QStringLiteral(
            "Linux sends 2 stop bits for 1.5, except at 5 data bits, where it sends 1.5"),
        Qt::ToolTipRole);
}

// Every port event goes to its listeners from here.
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
    FSidePanel->AddSection(new TMacroSection(*FMacros, FDialogs, *this));
    connect(FEvents.get(), &TPortEvents::Received, FMacros.get(), &TMacroController::Received);
    FReplies = std::make_unique<TReplyController>(*FSession, *FSend, *FStatus);
    FSidePanel->AddSection(new TReplySection(*FReplies));
    connect(FEvents.get(), &TPortEvents::Received, FReplies.get(), &TReplyController::Received);
    FHighlights = std::make_unique<THighlightController>();
    ui->Memo1->SetHighlighter(&FHighlights->Highlighter());
    FSidePanel->AddSection(new THighlightSection(*FHighlights));
    connect(FHighlights.get(), &THighlightController::RulesChanged, ui->Memo1->viewport(),
        qOverload<>(&QWidget::update));
    FLog = std::make_unique<TLogController>(TLogController::TContext { *FReceiveSection, *FSession,
        *FStatus, FDialogs, *FGuard, this, [this] { return ui->edPath->text(); }, FOptions.Clock });
    // The log and the pane take received blocks through the receive controller, after the
    // tools that may answer them.
    FReceive = std::make_unique<TReceiveController>(
        TReceiveWidgets { *ui->Memo1, *ui->cbRecHex, *ui->cbAutoClean, *ui->btnStopShow,
            *ui->Button6, *ui->edRx, *FReceiveSection },
        comm1, *FEvents, *FSession, *FLog, *FGuard,
        TTerminalCommands { [this](const QByteArray& bytes) { FSend->SendBytes(bytes); },
            [this] {
                return TTerminalKeyOptions { LineEndBytes(FSendSection->LineEnd()),
                    FSendSection->BackspaceDel() };
            },
            [this] { FFindBar->Open(); }, [this] { ui->Memo2->setFocus(); },
            [this](const QByteArray& bytes) { FSend->SendBytes(bytes, true); } });
    connect(FSend.get(), &TSendController::Sent, FReceive.get(), &TReceiveController::EchoSent);
    connect(FSession.get(), &TPortSession::StateChanged, this, &TFrmMain::SessionChanged);
    connect(FEvents.get(), &TPortEvents::Opened, FSession.get(), &TPortSession::Finish);
    connect(FSession.get(), &TPortSession::OpenFailed, this,
        [this](const ECommsError& failure, bool retry) {
            if (!retry)
                ShowException(FDialogs, this, failure);
        });
    connect(FEvents.get(), &TPortEvents::SettingsConfirmed, FLine.get(),
        &TLineController::SettingsConfirmed);
    connect(
        FEvents.get(), &TPortEvents::LineErrors, FLine.get(), &TLineController::CountLineErrors);
    connect(FEvents.get(), &TPortEvents::ModemChanged, FLine.get(), &TLineController::ModemChanged);
    connect(FEvents.get(), &TPortEvents::HangUp, this, &TFrmMain::Comm1RequestHangup);
    connect(FEvents.get(), &TPortEvents::SendDrained, FSend.get(), &TSendController::Drained);
    FPlot = std::make_unique<TPlotController>(*FEvents, *FSession, FDialogs, *this);
    connect(FReceiveSection, &TReceiveSection::PlotClicked, FPlot.get(), &TPlotController::Open);
}

void TFrmMain::ConnectPanelHandlers()
{
    auto guarded = [this](void (TFrmMain::*handler)()) {
        return [this, handler] { Guard([&] { (this->*handler)(); }); };
    };
    connect(btnMore, &QPushButton::clicked, this, guarded(&TFrmMain::btnMoreClick));
    connect(FPortSection, &TPortSection::ReconnectClicked, this,
        [this] { SetReconnect(FPortSection->Reconnect()); });
    // A typed name is taken at every keystroke, as a picked one is.
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });
    connect(FPortBox.get(), &TPortBox::CurrentChangedByList, this, [this] { ComboBox1Change(); });
}

void TFrmMain::btnMoreClick()
{
    SetPanelShown(!FPanelShown);
}

void TFrmMain::SetPanelShown(bool shown)
{
    if (shown == FPanelShown)
        return;
    const bool sized = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const int width = this->width() + (shown ? TSidePanel::Width : -TSidePanel::Width);
    FPanelShown = shown;
    // The upper controls keep clear of the panel and keep their size as the window widens; the
    // bottom row runs under it, and its status line takes the width.
    ui->Panel1->layout()->setContentsMargins(0, 0, shown ? TSidePanel::Width : 0, 0);
    FSidePanel->setVisible(shown);
    UpdateLeastSize();
    if (sized)
        resize(width, height());
    PlacePanel2Anchors();
    btnMore->setText(shown ? HidePanelCaption : ShowPanelCaption);
    FPanelAction->setText(shown ? QStringLiteral("\u00AB &Less") : QStringLiteral("M&ore \u00BB"));
    FLine->SetLampsShown(shown);
}

bool TFrmMain::Reconnect() const
{
    return FPortSection->Reconnect();
}

void TFrmMain::SetReconnect(bool on)
{
    FPortSection->SetReconnect(on);
    if (!on && FReconnect->Waiting()) {
        FReconnect->Cancel();
        FPortBox->SetKeepCurrent(false);
        SetStatus(QStringLiteral(" STATUS: COM Port Lost"));
    }
}

bool TFrmMain::WaitingForPort() const
{
    return FReconnect->Waiting();
}

void TFrmMain::PanelPortOpened()
{
    FReconnect->Cancel();
    FPortBox->SetKeepCurrent(false);
    FPortBox->SetWatching(false);
    FPortIdentity = IdentifyPort(
        QString::fromStdString(comm1.CommName()), FOptions.SysfsRoot, FOptions.ByIdFolder);
    FPortSection->ShowDriverRate(comm1.BaudRate(), comm1.AppliedBaudRate());
}

void TFrmMain::PanelPortClosed()
{
    FPortBox->SetWatching(true);
    FPortSection->ShowDriverRate(0, 0);
}

void TFrmMain::StartReconnectWait()
{
    FPortBox->SetKeepCurrent(true);
    // A network name's wait says when it tries next, over this.
    SetStatus(LostStatus(comm1) + QStringLiteral(", waiting for it to return"));
    FReconnect->Start(FPortIdentity);
}

// Reopens the lost port under `name` with the settings in force; false leaves it to the next try.
bool TFrmMain::Reopen(const QString& name)
{
    if (FSession->IsOpen())
        return true;
    const int index = ui->ComboBox1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->ComboBox1->setCurrentIndex(index);
    else
        ui->ComboBox1->setEditText(name);
    ComboBox1Change();
    try {
        FSession->Open(true);
    } catch (const ECommsError&) {
        return false;
    }
    ShowStatus();
    return true;
}

void TFrmMain::ShowPortDescription()
{
    FPortSection->ShowDescription(FPortBox->DescriptionOf(ui->ComboBox1->currentText()));
}

QString TFrmMain::RateText() const
{
    QString rate = QString::number(comm1.BaudRate());
    const uint32_t applied = comm1.AppliedBaudRate();
    if (applied != 0 && applied != comm1.BaudRate())
        rate += QStringLiteral(" (driver set %1)").arg(applied);
    return rate;
}
