// The window's construction, its port settings and the open/close button.

#include "app/window/frm_main.h"

#include "app/panel/line_section.h"
#include "app/panel/side_panel.h"
#include "app/ports/port_box.h"
#include "app/ports/reconnect_watch.h"
#include "app/window/application.h"
#include "app/window/comm_pump.h"
#include "app/window/dialogs.h"
#include "ui_frm_main.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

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

QFont WindowFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC") });
    font.setPixelSize(12);
    return font;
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
    setFont(WindowFont());
    // Labels size themselves to their text, as designed; the fallback font runs wider.
    for (QLabel* label :
        { ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7 })
        label->adjustSize();
    ui->ImageOn->hide();
    ui->edPath->setText(FOptions.SaveFolder.isEmpty()
            ? QDir::homePath() + QStringLiteral("/COMRec/")
            : FOptions.SaveFolder);
    ImageList1
        = { QPixmap(QStringLiteral(":/pin_side.png")), QPixmap(QStringLiteral(":/pin_head.png")) };
    Timer1.setInterval(1000);
    comm1.OnReceiveData = [this](TComm& Sender, const void* Buffer, uint16_t BufferLength) {
        if (FErrorOffsets.empty())
            Comm1ReceiveData(Sender, Buffer, BufferLength);
        else
            ReceiveMarkedData(Sender, Buffer, BufferLength);
    };
    comm1.OnRequestHangup = [this](TComm& Sender) { Comm1RequestHangup(Sender); };
    comm1.OnModemStateChange
        = [this](TComm& Sender, uint32_t ModemEvent) { Comm1ModemStateChange(Sender, ModemEvent); };
    comm1.OnLineErrors = [this](TComm& Sender, const TLineErrorMark* Marks, size_t Count) {
        Comm1LineErrors(Sender, Marks, Count);
    };
    FPump = std::make_unique<TCommPump>(comm1);
    BuildSystemMenu();
    BuildSidePanel();
    ConnectHandlers();
    FormCreate();
}

TFrmMain::~TFrmMain() = default;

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
    click(ui->Button6, &TFrmMain::Button6Click);
    click(ui->btnStopShow, &TFrmMain::btnStopShowClick);
    click(ui->Button5, &TFrmMain::Button5Click);
    click(ui->Button1, &TFrmMain::Button1Click);
    click(ui->btnSend, &TFrmMain::btnSendClick);
    click(ui->cbAutoSend, &TFrmMain::cbAutoSendClick);
    click(ui->Button3, &TFrmMain::Button3Click);
    click(ui->Button4, &TFrmMain::Button4Click);
    click(ui->Button8, &TFrmMain::Button8Click);
    click(ui->Button9, &TFrmMain::Button9Click);
    click(ui->SpeedButton1, &TFrmMain::SpeedButton1Click);
    // Change handlers answer the user's choices only, never selections made from code.
    connect(ui->ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ui->ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(ui->ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
    connect(ui->ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });
    connect(ui->ComboBox5, &QComboBox::activated, this, [this] { ComboBox5Change(); });
    connect(ui->SpinEdit1, &TSpinEdit::textChanged, this, [this] { SpinEdit1Change(); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });
    ui->ComboBox2->installEventFilter(this);
    ui->Memo2->installEventFilter(this);
    ui->Panel2->installEventFilter(this);
    ConnectPanelHandlers();
}

void TFrmMain::FormCreate()
{
    FShowText = true;
    FRXNum = 0;
    FTXNum = 0;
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
        box->lineEdit()->setMaxLength(6);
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

void TFrmMain::ComboBox2Typed()
{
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
    if (FReconnect->Waiting()) {
        FReconnect->Cancel();
        FPortBox->SetKeepCurrent(false);
        ui->edStatus->setText(QStringLiteral(" STATUS: COM Port Lost"));
    }
    if (ui->btnSwitch->text() == OpenCaption) {
        uint32_t rate = 0;
        if (!ReadWholeNumber(ui->ComboBox2->currentText(), rate)) {
            FDialogs.MessageBox(this, QStringLiteral("Warning"),
                QStringLiteral("BaudRate is wrong\r Please reset BaudRate"), TMessageIcon::Warning);
            ui->ComboBox2->setFocus();
            return;
        }
        comm1.StartComm();
        SetSwitchState(true);
    } else {
        EndBreak();
        comm1.StopComm();
        SetSwitchState(false);
    }
    ShowStatus();
}

void TFrmMain::SetSwitchState(bool open)
{
    ui->btnSwitch->setText(open ? CloseCaption : OpenCaption);
    for (QComboBox* box :
        { ui->ComboBox1, ui->ComboBox2, ui->ComboBox3, ui->ComboBox4, ui->ComboBox5 })
        box->setEnabled(!open);
    ui->btnSend->setEnabled(open);
    ui->ImageOff->setVisible(!open);
    ui->ImageOn->setVisible(open);
    if (ui->cbAutoSend->isChecked())
        Timer1.start();
    else
        Timer1.stop();
    if (open)
        PanelPortOpened();
    else
        PanelPortClosed();
}

void TFrmMain::ShowStatus()
{
    if (ui->btnSwitch->text() == CloseCaption)
        ui->edStatus->setText(
            QStringLiteral(" STATUS: %1 Opened %2 %3 %4 %5")
                .arg(ui->ComboBox1->currentText(), RateText(), ui->ComboBox3->currentText(),
                    ui->ComboBox4->currentText(), ui->ComboBox5->currentText()));
    else
        ui->edStatus->setText(QStringLiteral(" STATUS: COM Port Closed"));
}

void TFrmMain::Comm1RequestHangup(TComm&)
{
    // A device that vanished (or a failed port thread) closes the port as "Close COM" would.
    if (ui->btnSwitch->text() != CloseCaption)
        return;
    EndBreak();
    comm1.StopComm();
    SetSwitchState(false);
    ShowStatus();
    ui->edStatus->setText(QStringLiteral(" STATUS: COM Port Lost"));
    if (Reconnect())
        StartReconnectWait();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    const bool inBaudBox = watched == ui->ComboBox2
        || (ui->ComboBox2->isEditable() && watched == ui->ComboBox2->lineEdit());
    if (event->type() == QEvent::KeyPress && inBaudBox) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && !ComboBox2KeyPress(typed.front()))
            return true;
    } else if (event->type() == QEvent::KeyPress && watched == ui->Memo2) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (Memo2KeyDown(key->key(), key->modifiers()))
            return true;
    } else if (event->type() == QEvent::Resize && watched == ui->Panel2) {
        PlacePanel2Anchors();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmMain::PlacePanel2Anchors()
{
    // Designed at a panel width of 733: the send pane keeps its right distance, Exit its offset.
    constexpr int DesignWidth = 733;
    const int width = ui->Panel2->width();
    QRect memo = ui->Memo2->geometry();
    memo.setWidth(554 + width - DesignWidth);
    ui->Memo2->setGeometry(memo);
    ui->BitBtn1->move(651 + width - DesignWidth, ui->BitBtn1->y());
    // "More" sits in the middle of the free space between "Clear" and "Exit".
    const int gapLeft = ui->Button5->geometry().right() + 1;
    btnMore->move((gapLeft + ui->BitBtn1->x() - btnMore->width()) / 2, ui->Button5->y());
}

QSize LeastClientSize(QSize frame)
{
    // Until the window manager has framed the window, assume a usual frame rather than none.
    // A frame thinner than the one the layout was designed with must not push the designed
    // client area (733 x 424) up to the outer bound, so the bound never exceeds it.
    const QSize usualFrame(16, 39);
    const QSize least(627, 444);
    const QSize designedClient(733, 424);
    return (least - (frame.isEmpty() ? usualFrame : frame)).boundedTo(designedClient);
}

void TFrmMain::UpdateLeastSize()
{
    // The least size bounds the outer window; Qt bounds the client area, so take the frame off.
    const QSize least = LeastClientSize(frameGeometry().size() - geometry().size());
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
