// The window's construction, its port settings and the open/close button.

#include "app/window/frm_main.h"

#include "app/dialogs/dialogs.h"
#include "app/highlight/highlight_controller.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/panel/line_controller.h"
#include "app/panel/line_section.h"
#include "app/panel/side_panel.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_box.h"
#include "app/ports/port_events.h"
#include "app/ports/port_session.h"
#include "app/ports/reconnect_watch.h"
#include "app/receive/receive_controller.h"
#include "app/replies/reply_controller.h"
#include "app/send/history_controller.h"
#include "app/send/send_controller.h"
#include "app/settings/line_limits.h"
#include "app/window/application.h"
#include "app/window/status_line.h"
#include "app/window/window_font.h"
#include "app/window/window_status.h"
#include "ui_frm_main.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace {

const QString OpenCaption = QStringLiteral("Open COM");
const QString CloseCaption = QStringLiteral("Close COM");

// A whole decimal number as the baud-rate box holds it: digits only.
bool ReadWholeNumber(const QString& text, uint32_t& value)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    value = text.toUInt(&ok);
    return ok;
}

} // namespace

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
    FStatus = std::make_unique<TWindowStatus>(*ui->edStatus, [this] { return PortStatusText(); });
    SetStatus(ui->edStatus->text());
    ui->edPath->setText(FOptions.SaveFolder.isEmpty()
            ? QDir::homePath() + QStringLiteral("/COMRec/")
            : FOptions.SaveFolder);
    ImageList1
        = { QPixmap(QStringLiteral(":/pin_side.png")), QPixmap(QStringLiteral(":/pin_head.png")) };
    FEvents = std::make_unique<TPortEvents>(comm1);
    FSession = std::make_unique<TPortSession>(comm1);
    BuildSystemMenu();
    BuildPaneTools();
    BuildSidePanel();
    ConnectHandlers();
    FormCreate();
}

TFrmMain::~TFrmMain()
{
    // ~QWidget hides a shown window after this object's members are gone; the focus
    // it moves (an edited box emits "activated") must not reach their handlers.
    for (QObject* sender : findChildren<QObject*>())
        disconnect(sender, nullptr, this, nullptr);
}

void TFrmMain::Guard(const std::function<void()>& handler)
{
    Guarded(FDialogs, this, handler);
}

void TFrmMain::ConnectHandlers()
{
    auto click = [this](QAbstractButton* button, void (TFrmMain::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
            [this, handler] { Guard([&] { (this->*handler)(); }); });
    };
    click(ui->BitBtn1, &TFrmMain::BitBtn1Click);
    click(ui->btnSwitch, &TFrmMain::btnSwitchClick);
    click(ui->Button8, &TFrmMain::Button8Click);
    click(ui->Button9, &TFrmMain::Button9Click);
    click(ui->SpeedButton1, &TFrmMain::SpeedButton1Click);
    // "Clear" clears both counters.
    connect(ui->Button5, &QAbstractButton::clicked, this, [this] {
        FReceive->ResetCount();
        FSend->ResetCount();
    });
    // Change handlers answer the user's choices only, never selections made from code.
    connect(ui->ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ui->ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(ui->ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
    connect(ui->ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });
    connect(ui->ComboBox5, &QComboBox::activated, this, [this] { ComboBox5Change(); });
    ui->ComboBox2->installEventFilter(this);
    ui->Panel2->installEventFilter(this);
    ConnectPanelHandlers();
}

void TFrmMain::FormCreate()
{
    FPortBox->Fill();
    comm1.SetCommName(ui->ComboBox1->currentText().toStdString());
    ShowPortDescription();
    ui->ComboBox2->setCurrentIndex(6);
    comm1.SetBaudRate(ui->ComboBox2->currentText().toUInt());
    ui->ComboBox3->setCurrentIndex(0);
    comm1.SetParity(TParity::None);
    ui->ComboBox4->setCurrentIndex(3);
    comm1.SetByteSize(TByteSize::_8);
    ui->ComboBox5->setCurrentIndex(0);
    comm1.SetStopBits(TStopBits::_1);
}

void TFrmMain::BitBtn1Click()
{
    close();
}

void TFrmMain::ComboBox1Change()
{
    comm1.SetCommName(ui->ComboBox1->currentText().toStdString());
    ShowPortDescription();
}

void TFrmMain::ComboBox2Change()
{
    QComboBox* box = ui->ComboBox2;
    if (box->currentText() == QStringLiteral("Custom")) {
        box->setEditable(true);
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->lineEdit()->setMaxLength(BaudRateDigits);
        box->lineEdit()->installEventFilter(this);
        connect(box->lineEdit(), &QLineEdit::textEdited, this, &TFrmMain::ComboBox2Typed,
            Qt::UniqueConnection);
        box->setFocus();
        box->lineEdit()->selectAll();
        return;
    }
    // Qt keeps the last pick as current index while the user types; typing selects no item.
    const int index = FBaudTyping ? -1 : box->currentIndex();
    if (index > 0)
        box->setEditable(false);
    uint32_t rate = 0;
    if (ReadWholeNumber(box->currentText(), rate))
        comm1.SetBaudRate(rate);
}

void TFrmMain::ComboBox3Change()
{
    comm1.SetParity(static_cast<TParity>(ui->ComboBox3->currentIndex()));
}

void TFrmMain::ComboBox4Change()
{
    comm1.SetByteSize(static_cast<TByteSize>(ui->ComboBox4->currentIndex()));
}

void TFrmMain::ComboBox5Change()
{
    comm1.SetStopBits(static_cast<TStopBits>(ui->ComboBox5->currentIndex()));
}

QString TFrmMain::BaudKeys(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (ComboBox2KeyPress(c))
            kept += c;
    return kept;
}

bool TFrmMain::ComboBox2KeyFilter(const QKeyEvent& key)
{
    // A paste is filtered as typing would have been, before the length limit cuts it.
    if (key.matches(QKeySequence::Paste) && ui->ComboBox2->isEditable()) {
        ui->ComboBox2->lineEdit()->insert(BaudKeys(QApplication::clipboard()->text()));
        return true;
    }
    // Only typed characters are judged: editing keys and shortcuts (Delete is "\x7f", Ctrl+A
    // "\x01") keep their usual effect.
    const QString typed = key.text();
    const bool character = !typed.isEmpty() && typed.front().isPrint()
        && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return character && !ComboBox2KeyPress(typed.front());
}

void TFrmMain::ComboBox2Typed()
{
    // A paste from the context menu or a drop arrives whole; it is filtered here.
    QLineEdit* edit = ui->ComboBox2->lineEdit();
    const QString kept = BaudKeys(edit->text());
    if (kept != edit->text()) {
        const int cursor = edit->cursorPosition() - (edit->text().size() - kept.size());
        edit->setText(kept);
        edit->setCursorPosition(std::max(0, cursor));
    }
    FBaudTyping = true;
    ComboBox2Change();
    FBaudTyping = false;
}

bool TFrmMain::ComboBox2KeyPress(QChar Key)
{
    return Key == QChar(8) || (Key >= QLatin1Char('0') && Key <= QLatin1Char('9'));
}

void TFrmMain::btnSwitchClick()
{
    // A connect under way is abandoned, whoever started it.
    if (FSession->State() == TPortState::Opening) {
        FReconnect->Cancel();
        FPortBox->SetKeepCurrent(false);
        FSession->Close();
        ShowStatus();
        return;
    }
    if (FReconnect->Waiting()) {
        FReconnect->Cancel();
        FPortBox->SetKeepCurrent(false);
        FSession->Close();
        SetStatus(QStringLiteral(" STATUS: COM Port Lost"));
    }
    if (!FSession->IsOpen()) {
        uint32_t rate = 0;
        if (!ReadWholeNumber(ui->ComboBox2->currentText(), rate)) {
            FDialogs.MessageBox(this, QStringLiteral("Warning"),
                QStringLiteral("BaudRate is wrong\r Please reset BaudRate"), TMessageIcon::Warning);
            ui->ComboBox2->setFocus();
            return;
        }
        FSession->Open();
    } else {
        FSession->Close();
    }
    ShowStatus();
}

// The base window's controls follow the port's state; the controllers follow it themselves.
void TFrmMain::SessionChanged(TPortState state)
{
    // While a network port connects, the button cancels and the settings wait with it.
    const bool opening = state == TPortState::Opening;
    ui->btnSwitch->setText(opening || state == TPortState::Open ? CloseCaption : OpenCaption);
    for (QComboBox* box :
        { ui->ComboBox1, ui->ComboBox2, ui->ComboBox3, ui->ComboBox4, ui->ComboBox5 })
        box->setEnabled(state != TPortState::Open && !opening);
    if (opening) {
        ShowStatus();
        return;
    }
    const bool open = state == TPortState::Open;
    ui->ImageOff->setVisible(!open);
    ui->ImageOn->setVisible(open);
    // A network open ends here, after the click that started it; what the log has to say
    // comes after.
    if (state != TPortState::Lost)
        ShowStatus();
    if (open) {
        PanelPortOpened();
        FLog->PortOpened();
    } else {
        PanelPortClosed();
    }
}

void TFrmMain::ShowStatus()
{
    SetStatus(PortStatusText());
}

TStatusText TFrmMain::PortStatusText() const
{
    const QString name = ui->ComboBox1->currentText();
    if (FSession->State() == TPortState::Opening)
        return TStatusText(QStringLiteral(" STATUS: Connecting to "))
            .AddName(name)
            .Add(QStringLiteral("\u2026"));
    if (!FSession->IsOpen())
        return QStringLiteral(" STATUS: COM Port Closed");
    TNetName net;
    if (ParseNetName(name.toStdString(), net) == 0 && net.Protocol == TNetProtocol::Raw)
        return TStatusText(QStringLiteral(" STATUS: "))
            .AddName(name)
            .Add(QStringLiteral(" Opened (raw TCP, no line settings)"));
    return TStatusText(QStringLiteral(" STATUS: "))
        .AddName(name)
        .Add(QStringLiteral(" Opened %1 %2 %3 %4")
                 .arg(RateText(), ui->ComboBox3->currentText(), ui->ComboBox4->currentText(),
                     ui->ComboBox5->currentText()));
}

TStatusSink& TFrmMain::Status()
{
    return *FStatus;
}

void TFrmMain::SetStatus(const TStatusText& status)
{
    FStatus->Show(status);
}

QString TFrmMain::StatusText() const
{
    return FStatus->Shown();
}

void TFrmMain::Comm1RequestHangup()
{
    // A device that vanished (or a failed port thread) closes the port as "Close COM" would.
    if (!FSession->IsOpen())
        return;
    const bool waiting = Reconnect();
    FSession->Lose(waiting);
    SetStatus(LostStatus(comm1));
    if (waiting)
        StartReconnectWait();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    const bool inBaudBox = watched == ui->ComboBox2
        || (ui->ComboBox2->isEditable() && watched == ui->ComboBox2->lineEdit());
    if (event->type() == QEvent::KeyPress && inBaudBox) {
        if (ComboBox2KeyFilter(*static_cast<QKeyEvent*>(event)))
            return true;
    } else if (event->type() == QEvent::Resize && watched == ui->Panel2) {
        PlacePanel2Anchors();
    }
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
