// The side panel: showing and hiding it, its line and port controls, and reopening a lost port.

#include "app/window/frm_main.h"

#include "app/files/error_text.h"
#include "app/panel/error_marks.h"
#include "app/panel/line_section.h"
#include "app/panel/port_section.h"
#include "app/panel/send_section.h"
#include "app/panel/side_panel.h"
#include "app/ports/port_box.h"
#include "app/ports/reconnect_watch.h"
#include "app/window/dialogs.h"
#include "ui_frm_main.h"

#include <QAction>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int BreakMs = 250;
// The engine reports changes of DCD and RI only; CTS and DSR are read while the lamps show.
constexpr int ModemPollMs = 200;

const QString ShowPanelCaption = QStringLiteral("&More \u00BB");
const QString HidePanelCaption = QStringLiteral("\u00AB &Less");

} // namespace

void TFrmMain::BuildSidePanel()
{
    btnMore = new QPushButton(ShowPanelCaption, ui->Panel2);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->resize(80, ui->Button5->height());
    FSidePanel = new TSidePanel(*this);
    FLineSection = new TLineSection(FSidePanel);
    FSidePanel->AddSection(FLineSection);
    FPortSection = new TPortSection(FSidePanel);
    FSidePanel->AddSection(FPortSection);
    BuildReceiveSection();
    FSendSection = new TSendSection(FSidePanel);
    FSidePanel->AddSection(FSendSection);
    // New controls come after the base ones in the tab order.
    QWidget* previous = ui->BitBtn1;
    for (const char* name :
        { "btnMore", "cmbFlow", "cbDtr", "cbRts", "btnBreak", "cbReconnect", "cbLog", "edLogPath",
            "btnLogPath", "cbTimestamps", "sePacketGap", "cbShowSent", "seAutoClearRows",
            "cmbLineEnd", "cbEscapes", "spCharDelay", "spLineDelay", "btnCancelSend" }) {
        QWidget* next = findChild<QWidget*>(QString::fromLatin1(name));
        setTabOrder(previous, next);
        previous = next;
    }
    PlacePanel2Anchors();

    FPortBox = std::make_unique<TPortBox>(*ui->ComboBox1, FOptions.SysfsRoot, FOptions.PortWatchMs);
    FPortBox->SetWatching(true);
    FReconnect = std::make_unique<TReconnectWatch>(FOptions.SysfsRoot, FOptions.ReconnectCheckMs,
        [this](const QString& name) { return Reopen(name); });
    FBreakTimer.setSingleShot(true);
    FBreakTimer.setInterval(BreakMs);
    FModemPoll.setInterval(ModemPollMs);
    ui->ComboBox5->setItemData(1,
        QStringLiteral(
            "Linux sends 2 stop bits for 1.5, except at 5 data bits, where it sends 1.5"),
        Qt::ToolTipRole);
}

void TFrmMain::ConnectPanelHandlers()
{
    auto guarded = [this](void (TFrmMain::*handler)()) {
        return [this, handler] { Guard([&] { (this->*handler)(); }); };
    };
    connect(btnMore, &QPushButton::clicked, this, guarded(&TFrmMain::btnMoreClick));
    connect(FLineSection, &TLineSection::FlowControlChosen, this,
        guarded(&TFrmMain::LineControlChange));
    connect(FLineSection, &TLineSection::DtrClicked, this, guarded(&TFrmMain::LineControlChange));
    connect(FLineSection, &TLineSection::RtsClicked, this, guarded(&TFrmMain::LineControlChange));
    connect(FLineSection, &TLineSection::BreakClicked, this, guarded(&TFrmMain::btnBreakClick));
    connect(FPortSection, &TPortSection::ReconnectClicked, this,
        [this] { SetReconnect(FPortSection->Reconnect()); });
    connect(
        FSendSection, &TSendSection::CancelClicked, this, guarded(&TFrmMain::btnCancelSendClick));
    connect(&FBreakTimer, &QTimer::timeout, this, &TFrmMain::EndBreak);
    connect(&FModemPoll, &QTimer::timeout, this, &TFrmMain::ShowModemState);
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
    // The base controls keep clear of the panel and keep their size as the window widens.
    layout()->setContentsMargins(0, 0, shown ? TSidePanel::Width : 0, 0);
    FSidePanel->setVisible(shown);
    UpdateLeastSize();
    if (sized)
        resize(width, height());
    btnMore->setText(shown ? HidePanelCaption : ShowPanelCaption);
    FPanelAction->setText(shown ? QStringLiteral("\u00AB &Less") : QStringLiteral("M&ore \u00BB"));
    if (shown && comm1.IsOpen()) {
        ShowModemState();
        FModemPoll.start();
    } else {
        FModemPoll.stop();
    }
}

TFlowControl TFrmMain::FlowControl() const
{
    return FLineSection->FlowControl();
}

void TFrmMain::SetFlowControl(TFlowControl flow)
{
    FLineSection->SetFlowControl(flow);
    LineControlChange();
}

bool TFrmMain::Dtr() const
{
    return FLineSection->Dtr();
}

void TFrmMain::SetDtr(bool on)
{
    FLineSection->SetDtr(on);
    LineControlChange();
}

bool TFrmMain::Rts() const
{
    return FLineSection->Rts();
}

void TFrmMain::SetRts(bool on)
{
    FLineSection->SetRts(on);
    LineControlChange();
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

void TFrmMain::LineControlChange()
{
    const int error = ApplyLineControl(
        comm1, FLineSection->FlowControl(), FLineSection->Dtr(), FLineSection->Rts());
    if (error != 0)
        FDialogs.MessageBox(this, QStringLiteral("Warning"),
            QStringLiteral("Could not apply the line settings to %1")
                .arg(QString::fromStdString(comm1.CommName())),
            TMessageIcon::Warning, SystemReason(error));
}

void TFrmMain::btnBreakClick()
{
    if (!comm1.IsOpen() || FBreakTimer.isActive())
        return;
    if (const int error = comm1.SetCommBreak()) {
        FDialogs.MessageBox(this, QStringLiteral("Warning"),
            QStringLiteral("Could not send a break on %1")
                .arg(QString::fromStdString(comm1.CommName())),
            TMessageIcon::Warning, SystemReason(error));
        return;
    }
    FLineSection->SetBreaking(true);
    FBreakTimer.start();
}

// Ends a break in progress; the port may have gone meanwhile (EBADF), which needs nothing more.
void TFrmMain::EndBreak()
{
    FBreakTimer.stop();
    if (FLineSection->Breaking())
        (void)comm1.ClearCommBreak();
    FLineSection->SetBreaking(false);
}

void TFrmMain::ShowModemState()
{
    FLineSection->ShowModemState(comm1.GetModemState());
}

void TFrmMain::Comm1ModemStateChange(TComm&, uint32_t)
{
    ShowModemState();
}

void TFrmMain::Comm1LineErrors(TComm&, const TLineErrorMark* Marks, size_t Count)
{
    for (size_t i = 0; i < Count; ++i) {
        ++FLineErrors[static_cast<size_t>(Marks[i].Kind)];
        FErrorOffsets.push_back(Marks[i].Offset);
    }
    std::sort(FErrorOffsets.begin(), FErrorOffsets.end());
    FLineSection->ShowErrorCounts(FLineErrors);
}

// Shows a block whose line errors were just counted, and marks the bytes they came with.
void TFrmMain::ReceiveMarkedData(TComm& Sender, const void* Buffer, uint16_t BufferLength)
{
    std::vector<uint32_t> offsets;
    offsets.swap(FErrorOffsets);
    const bool marked = FShowText;
    const bool asText = !ui->cbRecHex->isChecked();
    // The pane's decoder as Comm1ReceiveData will take it up for this block.
    const TReceiveTextDecoder before = FDecoderInUse ? FDecoder : TReceiveTextDecoder {};
    Comm1ReceiveData(Sender, Buffer, BufferLength);
    if (!marked)
        return;
    const QByteArrayView bytes(static_cast<const char*>(Buffer), BufferLength);
    TErrorSpans spans
        = asText ? TextErrorSpans(before, bytes, offsets) : HexErrorSpans(BufferLength, offsets);
    if (asText)
        ShiftForInsertions(spans, FStampPositions, TStampFormatter::Length);
    const qsizetype start = ui->Memo1->TextLength() - spans.Length;
    if (start < 0)
        return;
    for (const auto& [from, to] : spans.Spans)
        ui->Memo1->MarkLineError(start + from, start + to);
}

void TFrmMain::PanelPortOpened()
{
    FReconnect->Cancel();
    FPortBox->SetKeepCurrent(false);
    FPortBox->SetWatching(false);
    FPortIdentity = IdentifyPort(
        QString::fromStdString(comm1.CommName()), FOptions.SysfsRoot, FOptions.ByIdFolder);
    FLineErrors = {};
    FErrorOffsets.clear();
    FLineSection->ShowErrorCounts(FLineErrors);
    FLineSection->SetOpen(true);
    ShowModemState();
    if (FPanelShown)
        FModemPoll.start();
    FPortSection->ShowDriverRate(comm1.BaudRate(), comm1.AppliedBaudRate());
}

void TFrmMain::PanelPortClosed()
{
    EndBreak();
    FLineSection->SetOpen(false);
    FModemPoll.stop();
    FPortBox->SetWatching(true);
    FPortSection->ShowDriverRate(0, 0);
}

void TFrmMain::StartReconnectWait()
{
    FPortBox->SetKeepCurrent(true);
    FReconnect->Start(FPortIdentity);
    SetStatus(QStringLiteral(" STATUS: COM Port Lost, waiting for it to return"));
}

// Reopens the lost port under `name` with the settings in force; false leaves it to the next try.
bool TFrmMain::Reopen(const QString& name)
{
    if (ui->btnSwitch->text() != QStringLiteral("Open COM"))
        return true;
    const int index = ui->ComboBox1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->ComboBox1->setCurrentIndex(index);
    else
        ui->ComboBox1->setEditText(name);
    ComboBox1Change();
    try {
        comm1.StartComm();
    } catch (const ECommsError&) {
        return false;
    }
    SetSwitchState(true);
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
