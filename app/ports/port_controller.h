#pragma once
// The port row of the base window and what follows from it: the port's name, rate and framing,
// Open/Close, the lamp, the port's line in the status bar, and a lost port's reopening when its
// device returns ("Port" section).

#include "app/ports/baud_box.h"
#include "app/ports/port_box.h"
#include "app/ports/port_identity.h"
#include "app/ports/reconnect_watch.h"

#include "serial/comm.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QWidget;
class TComm;
class TDialogs;
class TGuard;
class TPortEvents;
class TPortSection;
class TPortSession;
class TStatusSink;
class TStatusText;
enum class TPortState;

// The widgets the controller drives; all outlive it.
struct TPortWidgets {
    QComboBox& Name;
    QComboBox& Rate;
    QComboBox& Parity;
    QComboBox& ByteSize;
    QComboBox& StopBits;
    QPushButton& Switch;
    QWidget& LampOff;
    QWidget& LampOn;
    TPortSection& Section;
};

// Where ports are looked for, and how often.
struct TPortPlaces {
    QString SysfsRoot;
    QString ByIdFolder;
    int PortWatchMs;
    int ReconnectCheckMs;
};

class TPortController : public QObject {
    Q_OBJECT
public:
    // Lists the ports and chooses the first, with the default rate and framing.
    TPortController(TComm& comm, TPortSession& session, TPortEvents& events, TPortWidgets widgets,
        TPortPlaces places, TDialogs& dialogs, TGuard& guard, TStatusSink& status, QWidget& owner);

    // "Open COM" / "Close COM": also abandons a connect or a wait for a lost port.
    void Switch();
    // "Open COM" as clicked, unless the port is open or opening; a failure shows in the error
    // box.
    void Open();

    // The port row's values. Setters act as the user's choice would, on the box and the port,
    // without the signal of a choice.
    QString PortName() const;
    // A listed name is picked, any other typed.
    void SetPortName(const QString& name);
    QStringList ListedPorts() const;
    // The rate the box holds; 0 while its text is no rate (an emptied custom rate).
    uint32_t BaudRate() const;
    void SetBaudRate(uint32_t rate);
    TParity Parity() const;
    void SetParity(TParity parity);
    TByteSize ByteSize() const;
    void SetByteSize(TByteSize size);
    TStopBits StopBits() const;
    void SetStopBits(TStopBits stop);
    bool Reconnect() const;
    void SetReconnect(bool on);
    bool WaitingForPort() const { return FReconnect.Waiting(); }
    // What the status line says of the port when nothing else is to be told.
    TStatusText PortStatusText() const;

signals:
    // The port is open and the status line says so; what others have to say comes after.
    void Opened();
    // The user's choices, once the port has them; none is sent for a change made from code or
    // by the port list.
    void PortNameChosen();
    void BaudRateChosen();
    void ParityChosen();
    void ByteSizeChosen();
    void StopBitsChosen();
    void ReconnectChosen();

private:
    void ConnectControls();
    void NameChanged();
    void ChooseDefaults();
    void StateChanged(TPortState state);
    void PortOpened();
    void HangUp();
    void StartReconnectWait();
    // Reopens the lost port under `name` with the settings in force; false leaves it to the
    // next try.
    bool Reopen(const QString& name);
    void EndWait();
    QString RateText() const;

    TComm& FComm;
    TPortSession& FSession;
    TGuard& FGuard;
    TPortWidgets FWidgets;
    TPortPlaces FPlaces;
    TDialogs& FDialogs;
    TStatusSink& FStatus;
    QWidget& FOwner;
    TPortBox FPortBox;
    TBaudBox FBaudBox;
    TReconnectWatch FReconnect;
    TPortIdentity FIdentity;
};
