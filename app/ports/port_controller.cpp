/*
 * Ties the port row's widgets to the engine's settings and to the session that opens and closes
 * the port. A user's choice goes from a box to FComm and then out as a "Chosen" signal, while the
 * setters write box and FComm together and emit none. The session's state changes drive the
 * caption, the lamps, the enabled boxes and the watch on the port list. A hang-up closes the port
 * and, if reconnecting is on, starts a wait that calls Reopen until the port is back or the wait
 * is cancelled.
 */
#include "app/ports/port_controller.h"

#include "app/dialogs/dialogs.h"
#include "app/dialogs/guard.h"
#include "app/dialogs/status_sink.h"
#include "app/ports/port_events.h"
#include "app/ports/port_section.h"
#include "app/ports/port_session.h"
#include "serial/comm.h"
#include "serial/platform/net/net_connect.h"
#include "serial/platform/open_device.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString OpenCaption = QStringLiteral("Open COM");
const QString CloseCaption = QStringLiteral("Close COM");

// " STATUS: COM Port Lost", with the reason of the last hang-up where the engine has one of its
// own (a network peer that was cut off).
QString LostStatus(const TComm& comm)
{
    QString text = QStringLiteral(" STATUS: COM Port Lost");
    if (const char* reason = LostReason(comm.CommName(), comm.HangupError()))
        text += QStringLiteral(": ") + QString::fromUtf8(reason);
    return text;
}

} // namespace

// `places` is moved into FPlaces, so the later initialisers read FPlaces and not the emptied
// parameter.
TPortController::TPortController(TComm& comm, TPortSession& session, TPortEvents& events,
    TPortWidgets widgets, TPortPlaces places, TDialogs& dialogs, TGuard& guard, TStatusSink& status,
    QWidget& owner)
    : FComm(comm)
    , FSession(session)
    , FGuard(guard)
    , FWidgets(widgets)
    , FPlaces(std::move(places))
    , FDialogs(dialogs)
    , FStatus(status)
    , FOwner(owner)
    , FPortBox(widgets.Name, FPlaces.SysfsRoot, FPlaces.PortWatchMs)
    , FBaudBox(widgets.Rate,
          [this](uint32_t rate) {
              FComm.SetBaudRate(rate);
              emit BaudRateChosen();
          })
    , FReconnect(
          FPlaces.SysfsRoot, FPlaces.ReconnectCheckMs,
          [this](const QString& name) { return Reopen(name); }, session)
{
    FPortBox.SetWatching(true);
    FWidgets.StopBits.setItemData(1,
        QStringLiteral(
            "Linux sends 2 stop bits for 1.5, except at 5 data bits, where it sends 1.5"),
        Qt::ToolTipRole);
    connect(&events, &TPortEvents::Opened, &FSession, &TPortSession::Finish);
    connect(&events, &TPortEvents::HangUp, this, &TPortController::HangUp);
    connect(&FSession, &TPortSession::StateChanged, this, &TPortController::StateChanged);
    connect(&FReconnect, &TReconnectWatch::Retrying, this, [this](int ms) {
        // Whole seconds, rounded down: 1500 ms reads "trying again in 1 s".
        FStatus.Show(LostStatus(FComm) + QStringLiteral(", trying again in %1 s").arg(ms / 1000));
    });
    ConnectControls();
    // The handlers are connected by now, but `activated` and `textEdited` answer the user only, so
    // the defaults emit no "Chosen" signal.
    ChooseDefaults();
}

void TPortController::ConnectControls()
{
    // FSession.Open can throw ECommsError and Switch does not catch it, so the click runs through
    // the guard.
    connect(&FWidgets.Switch, &QPushButton::clicked, this, FGuard([this] { Switch(); }));
    // Change handlers answer the user's choices only, never selections made from code.
    auto chosenName = [this] {
        NameChanged();
        emit PortNameChosen();
    };
    // FPortBox has made the name box editable in its constructor; before that lineEdit() would be
    // null.
    connect(&FWidgets.Name, &QComboBox::activated, this, chosenName);
    // A typed name is taken at every keystroke, as a picked one is.
    connect(FWidgets.Name.lineEdit(), &QLineEdit::textEdited, this, chosenName);
    // The engine must follow the new name, but PortNameChosen stays silent because the user chose
    // nothing.
    connect(&FPortBox, &TPortBox::CurrentChangedByList, this, [this] { NameChanged(); });
    // In this and the next two handlers the item index is cast straight to the enum, as in the
    // getters and setters, so the items must stand in the order of the enum's values.
    connect(&FWidgets.Parity, &QComboBox::activated, this, [this](int index) {
        FComm.SetParity(static_cast<TParity>(index));
        emit ParityChosen();
    });
    connect(&FWidgets.ByteSize, &QComboBox::activated, this, [this](int index) {
        FComm.SetByteSize(static_cast<TByteSize>(index));
        emit ByteSizeChosen();
    });
    connect(&FWidgets.StopBits, &QComboBox::activated, this, [this](int index) {
        FComm.SetStopBits(static_cast<TStopBits>(index));
        emit StopBitsChosen();
    });
    connect(&FWidgets.Section, &TPortSection::ReconnectClicked, this, [this] {
        SetReconnect(FWidgets.Section.Reconnect());
        emit ReconnectChosen();
    });
}

void TPortController::ChooseDefaults()
{
    FPortBox.Fill();
    // Fill selects a port without any signal, so the name is handed to the engine here.
    NameChanged();
    // Item 0 is "Custom", so this is the sixth listed rate. A missing item would give an empty
    // text and a rate of 0.
    SetBaudRate(FWidgets.Rate.itemText(6).toUInt());
    SetParity(TParity::None);
    SetByteSize(TByteSize::_8);
    SetStopBits(TStopBits::_1);
}

QString TPortController::PortName() const
{
    return FWidgets.Name.currentText();
}

void TPortController::SetPortName(const QString& name)
{
    const int index = FWidgets.Name.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FWidgets.Name.setCurrentIndex(index);
    else
        FWidgets.Name.setEditText(name);
    // Neither call above raises a signal that leads to NameChanged.
    NameChanged();
}

QStringList TPortController::ListedPorts() const
{
    QStringList listed;
    for (int i = 0; i < FWidgets.Name.count(); ++i)
        listed << FWidgets.Name.itemText(i);
    return listed;
}

uint32_t TPortController::BaudRate() const
{
    uint32_t rate = 0;
    // 0 stands for a text that is no rate, such as "Custom" or an emptied box.
    return ReadBaudRate(FWidgets.Rate.currentText(), rate) ? rate : 0;
}

void TPortController::SetBaudRate(uint32_t rate)
{
    FBaudBox.SetRate(rate);
    // SetRate does not call the box's callback, so the engine is told separately.
    FComm.SetBaudRate(rate);
}

TParity TPortController::Parity() const
{
    return static_cast<TParity>(FWidgets.Parity.currentIndex());
}

void TPortController::SetParity(TParity parity)
{
    FWidgets.Parity.setCurrentIndex(static_cast<int>(parity));
    FComm.SetParity(parity);
}

TByteSize TPortController::ByteSize() const
{
    return static_cast<TByteSize>(FWidgets.ByteSize.currentIndex());
}

void TPortController::SetByteSize(TByteSize size)
{
    FWidgets.ByteSize.setCurrentIndex(static_cast<int>(size));
    FComm.SetByteSize(size);
}

TStopBits TPortController::StopBits() const
{
    return static_cast<TStopBits>(FWidgets.StopBits.currentIndex());
}

void TPortController::SetStopBits(TStopBits stop)
{
    FWidgets.StopBits.setCurrentIndex(static_cast<int>(stop));
    FComm.SetStopBits(stop);
}

void TPortController::NameChanged()
{
    FComm.SetCommName(FWidgets.Name.currentText().toStdString());
    FWidgets.Section.ShowDescription(FPortBox.DescriptionOf(FWidgets.Name.currentText()));
}

void TPortController::Switch()
{
    // A connect under way is abandoned, whoever started it.
    if (FSession.State() == TPortState::Opening) {
        // The attempt may be a retry of the reconnect wait, so the wait ends with it.
        EndWait();
        FSession.Close();
        FStatus.ShowPort();
        return;
    }
    if (FReconnect.Waiting()) {
        // There is no return here: the button reads "Open COM" during the wait, so the same click
        // goes on to try an open at once.
        EndWait();
        FSession.Close();
        FStatus.Show(QStringLiteral(" STATUS: COM Port Lost"));
    }
    if (!FSession.IsOpen()) {
        // The box's text is checked, not the engine's rate: FBaudBox passes on readable rates
        // only, so with an emptied box FComm still holds the previous rate and would open with
        // that.
        uint32_t rate = 0;
        if (!ReadBaudRate(FWidgets.Rate.currentText(), rate)) {
            FDialogs.MessageBox(&FOwner, QStringLiteral("Warning"),
                QStringLiteral("BaudRate is wrong\r Please reset BaudRate"), TMessageIcon::Warning);
            FWidgets.Rate.setFocus();
            return;
        }
        FSession.Open();
    } else {
        FSession.Close();
    }
    FStatus.ShowPort();
}

void TPortController::Open()
{
    // A connect under way is left to finish: a click now would abandon it.
    if (FSession.IsOpen() || FSession.State() == TPortState::Opening)
        return;
    FGuard.Run([this] { Switch(); });
}

bool TPortController::Reconnect() const
{
    return FWidgets.Section.Reconnect();
}

void TPortController::SetReconnect(bool on)
{
    FWidgets.Section.SetReconnect(on);
    if (!on && FReconnect.Waiting()) {
        // Replaces the status text that promised a return or another try.
        EndWait();
        FStatus.Show(QStringLiteral(" STATUS: COM Port Lost"));
    }
}

// Undoes StartReconnectWait: without lifting the keep flag, the port box would hold on to a
// vanished port's name through later refreshes.
void TPortController::EndWait()
{
    FReconnect.Cancel();
    FPortBox.SetKeepCurrent(false);
}

// The port row follows the port's state.
void TPortController::StateChanged(TPortState state)
{
    // While a network port connects, the button cancels and the settings wait with it.
    const bool opening = state == TPortState::Opening;
    const bool open = state == TPortState::Open;
    FWidgets.Switch.setText(opening || open ? CloseCaption : OpenCaption);
    for (QComboBox* box : { &FWidgets.Name, &FWidgets.Rate, &FWidgets.Parity, &FWidgets.ByteSize,
             &FWidgets.StopBits })
        box->setEnabled(!open && !opening);
    // Lamps, list watch and driver rate stay as they are until the attempt ends in another state.
    if (opening) {
        FStatus.ShowPort();
        return;
    }
    FWidgets.LampOff.setVisible(!open);
    FWidgets.LampOn.setVisible(open);
    // A network open ends here, after the click that started it; what the log has to say
    // comes after.
    if (state != TPortState::Lost)
        FStatus.ShowPort();
    if (open) {
        // Runs before the signal, so listeners find the wait ended and the identity and driver
        // rate up to date.
        PortOpened();
        emit Opened();
    } else {
        FPortBox.SetWatching(true);
        FWidgets.Section.ShowDriverRate(0, 0);
    }
}

void TPortController::PortOpened()
{
    EndWait();
    FPortBox.SetWatching(false);
    // Taken while the device is present, because StartReconnectWait needs it after the device has
    // gone.
    FIdentity = IdentifyPort(
        QString::fromStdString(FComm.CommName()), FPlaces.SysfsRoot, FPlaces.ByIdFolder);
    FWidgets.Section.ShowDriverRate(FComm.BaudRate(), FComm.AppliedBaudRate());
}

// A device that vanished (or a failed port thread) closes the port as "Close COM" would.
void TPortController::HangUp()
{
    // A hang-up may arrive when the port is already closed; it must not show a loss or start a
    // wait.
    if (!FSession.IsOpen())
        return;
    const bool waiting = Reconnect();
    FSession.Lose(waiting);
    // StateChanged leaves the status line alone for a lost port, so the loss and its reason are
    // written here.
    FStatus.Show(LostStatus(FComm));
    if (waiting)
        StartReconnectWait();
}

void TPortController::StartReconnectWait()
{
    // The list is watched again once the port is lost. Without this flag a refresh would find the
    // path gone and select the first port instead.
    FPortBox.SetKeepCurrent(true);
    // A network name's wait says when it tries next, over this.
    FStatus.Show(LostStatus(FComm) + QStringLiteral(", waiting for it to return"));
    FReconnect.Start(FIdentity);
}

bool TPortController::Reopen(const QString& name)
{
    if (FSession.IsOpen())
        return true;
    // The name given may differ from the box's text, so box and engine both take it before the
    // open.
    SetPortName(name);
    try {
        // A failed try is reported by the return value alone, without a dialog; other exceptions
        // pass through. True means only that Open did not throw.
        FSession.Open(true);
    } catch (const ECommsError&) {
        return false;
    }
    FStatus.ShowPort();
    return true;
}

TStatusText TPortController::PortStatusText() const
{
    const QString name = FWidgets.Name.currentText();
    if (FSession.State() == TPortState::Opening)
        return TStatusText(QStringLiteral(" STATUS: Connecting to "))
            .AddName(name)
            .Add(QStringLiteral("\u2026"));
    // A lost port reads as closed here too, which is why the loss texts are shown directly
    // elsewhere.
    if (!FSession.IsOpen())
        return QStringLiteral(" STATUS: COM Port Closed");
    TNetName net;
    // ParseNetName returns 0 for a network name. Only raw TCP leaves out the line settings; other
    // names go on to the full text below.
    if (ParseNetName(name.toStdString(), net) == 0 && net.Protocol == TNetProtocol::Raw)
        return TStatusText(QStringLiteral(" STATUS: "))
            .AddName(name)
            .Add(QStringLiteral(" Opened (raw TCP, no line settings)"));
    return TStatusText(QStringLiteral(" STATUS: "))
        .AddName(name)
        .Add(QStringLiteral(" Opened %1 %2 %3 %4")
                 .arg(RateText(), FWidgets.Parity.currentText(), FWidgets.ByteSize.currentText(),
                     FWidgets.StopBits.currentText()));
}

QString TPortController::RateText() const
{
    QString rate = QString::number(FComm.BaudRate());
    const uint32_t applied = FComm.AppliedBaudRate();
    // An applied rate of 0 adds nothing. With 115200 set and 115207 applied, the text is "115200
    // (driver set 115207)".
    if (applied != 0 && applied != FComm.BaudRate())
        rate += QStringLiteral(" (driver set %1)").arg(applied);
    return rate;
}
