#pragma once
// Whether the port is open: one state for the whole window, changed only here, with a signal on
// each change, so nothing has to infer it from a control.

#include <QObject>

class TComm;

enum class TPortState {
    Closed,
    Opening, // the open is under way
    Open,
    Lost, // the device went away; waiting for it to return
};

class TPortSession : public QObject {
    Q_OBJECT
public:
    explicit TPortSession(TComm& comm, QObject* parent = nullptr);

    TPortState State() const { return FState; }
    bool IsOpen() const { return FState == TPortState::Open; }

    // Opens the port with the settings in force. A failure throws ECommsError and leaves the
    // state as it was, without a signal.
    void Open();
    // Closes an open port (a no-op on a closed one) and ends a wait for a lost one.
    void Close();
    // The open port went away: it is closed, and the session waits for it when `waiting`.
    void Lose(bool waiting);

signals:
    // An open port is about to close: what needs it open ends now (a break in progress).
    void Closing();
    void StateChanged(TPortState state);

private:
    void SetState(TPortState state);

    TComm& FComm;
    TPortState FState = TPortState::Closed;
};
