#include "app/ports/port_session.h"

#include "serial/comm.h"

#include <utility>

TPortSession::TPortSession(TComm& comm, QObject* parent)
    : QObject(parent)
    , FComm(comm)
{
}

void TPortSession::Open()
{
    // The open is synchronous: Opening shows to State() while it runs, and a failure restores
    // the state before it, so listeners see no change at all.
    const TPortState before = std::exchange(FState, TPortState::Opening);
    try {
        FComm.StartComm();
    } catch (...) {
        FState = before;
        throw;
    }
    SetState(TPortState::Open);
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
