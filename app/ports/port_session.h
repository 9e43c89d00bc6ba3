#pragma once
// Whether the port is open: one state for the whole window, changed only here, with a signal on
// each change, so nothing has to infer it from a control.

#include "app/ports/prompt_reads.h"
#include "serial/comm.h"

#include <QObject>

enum class TPortState {
    Closed,
    Opening, // a network port's open is under way on its worker
    Open,
    Lost, // the device went away; waiting for it to return
};

class TPortSession : public QObject {
    Q_OBJECT
public:
    explicit TPortSession(TComm& comm, QObject* parent = nullptr);

    TPortState State() const { return FState; }
    bool IsOpen() const { return FState == TPortState::Open; }
    // How the port's reads are handed over: at once, for those who answer the device.
    TPromptReads& PromptReads() { return FPromptReads; }

    // Opens the port with the settings in force. A device path is open on return; a network name
    // goes to Opening, and Open or OpenFailed follows once Finish has its outcome. A failure
    // that shows at once throws ECommsError and leaves the state as it was, without a signal.
    // `retry`: a reconnect's try, which OpenFailed says so of.
    void Open(bool retry = false);
    // The outcome of an open under way (TPortEvents::Opened): null when the port is open.
    void Finish(const ECommsError* failure);
    // Closes an open port (a no-op on a closed one), abandons an open under way and ends a wait
    // for a lost one.
    void Close();
    // The open port went away: it is closed, and the session waits for it when `waiting`.
    void Lose(bool waiting);

signals:
    // An open port is about to close: what needs it open ends now (a break in progress).
    void Closing();
    void StateChanged(TPortState state);
    // An open under way failed; the state is back to what it was before it.
    void OpenFailed(const ECommsError& failure, bool retry);

private:
    void SetState(TPortState state);

    TComm& FComm;
    TPromptReads FPromptReads { FComm };
    TPortState FState = TPortState::Closed;
    TPortState FBeforeOpening = TPortState::Closed;
    bool FRetry = false;
};
