#include "app/ports/port_session.h"

#include "serial/comm.h"

#include <utility>

TPortSession::TPortSession(TComm& comm, QObject* parent)
    : QObject(parent)
    , FComm(comm)
{
}

void TPortSession::Open(bool retry)
{
    // A device path opens at once: Opening shows to State() while it runs, and a failure
    // restores the state before it, so listeners see no change at all.
    const TPortState before = std::exchange(FState, TPortState::Opening);
    bool open = false;
    try {
        open = FComm.BeginStartComm();
    } catch (...) {
        FState = before;
        throw;
    }
    if (open) {
        SetState(TPortState::Open);
        return;
    }
    FBeforeOpening = before;
    FRetry = retry;
    FState = before;
    SetState(TPortState::Opening);
}

void TPortSession::Finish(const ECommsError* failure)
{
    if (FState != TPortState::Opening)
        return;
    if (!failure) {
        SetState(TPortState::Open);
        return;
    }
    SetState(FBeforeOpening);
    emit OpenFailed(*failure, FRetry);
}

void TPortSession::Close()
{
    if (FState == TPortState::Open)
        emit Closing();
    FComm.StopComm();
    SetState(TPortState::Closed);
}

void TPortSession::Lose(bool waiting)
{
    if (FState == TPortState::Open)
        emit Closing();
    FComm.StopComm();
    SetState(waiting ? TPortState::Lost : TPortState::Closed);
}

void TPortSession::SetState(TPortState state)
{
    if (state == FState)
        return;
    FState = state;
    emit StateChanged(state);
}
