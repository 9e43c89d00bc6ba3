#pragma once
// The line's own controls on an open port: flow control, the DTR and RTS lines, a break, the
// modem-line lamps (polled while they show) and the line-error counters.

#include "app/panel/flow_control.h"
#include "app/panel/line_section.h"
#include "serial/comm_messages.h"

#include <QObject>
#include <QTimer>

#include <span>

class QWidget;
class TComm;
class TDialogs;
class TGuard;
class TPortSession;
enum class TPortState;

class TLineController : public QObject {
    Q_OBJECT
public:
    TLineController(TComm& comm, TPortSession& session, TLineSection& section, TDialogs& dialogs,
        TGuard& guard, QWidget& owner);

    // Each setter acts as the user's change would: it reaches an open port at once; only the
    // user's change is signalled.
    TFlowControl FlowControl() const { return FSection.FlowControl(); }
    void SetFlowControl(TFlowControl flow);
    bool Dtr() const { return FSection.Dtr(); }
    void SetDtr(bool on);
    bool Rts() const { return FSection.Rts(); }
    void SetRts(bool on);
    // A break of BreakMs, as the Break button sends it; ignored while one is going out.
    void SendBreak();
    // The lamps show: the lines are polled while the port is open.
    void SetLampsShown(bool shown);

    // The port's events this controller answers.
    void ModemChanged();
    void CountLineErrors(std::span<const TLineErrorMark> marks);
    // A network server's answer to a settings change: its warning when some went unconfirmed.
    void SettingsConfirmed(int error, uint32_t unconfirmed);

signals:
    // The user's choices, once the port has them.
    void FlowControlChosen();
    void DtrChosen();
    void RtsChosen();

private:
    void Apply();
    void EndBreak();
    void ShowModemState();
    void StateChanged(TPortState state);

    TComm& FComm;
    TPortSession& FSession;
    TLineSection& FSection;
    TDialogs& FDialogs;
    QWidget& FOwner;
    QTimer FBreakTimer;
    QTimer FModemPoll;
    bool FLampsShown = false;
    TLineErrorCounts FErrorCounts {};
};
