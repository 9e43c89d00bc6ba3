/*
 * One single-shot timer drives the wait: a check looks for the device and calls the reopen
 * callback, then arms the timer again, ends the wait, or leaves an open under way. The outcome of
 * such an open arrives through the session's signals: reaching Open cancels the wait, and
 * OpenFailed schedules the next try.
 */
#include "app/ports/reconnect_watch.h"

#include "app/ports/port_session.h"

#include <algorithm>

TReconnectWatch::TReconnectWatch(
    QString sysfsRoot, int periodMs, TReopen reopen, TPortSession& session, QObject* parent)
    : QObject(parent)
    , FSysfsRoot(std::move(sysfsRoot))
    , FPeriodMs(periodMs)
    , FReopen(std::move(reopen))
    , FSession(session)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TReconnectWatch::Check);
    connect(&FSession, &TPortSession::OpenFailed, this,
        [this](const ECommsError&, bool retry) { OpenFailed(retry); });
    connect(&FSession, &TPortSession::StateChanged, this, [this](TPortState state) {
        if (state == TPortState::Open)
            Cancel();
    });
}

void TReconnectWatch::Start(const TPortIdentity& identity)
{
    FIdentity = identity;
    FWaiting = true;
    FTrying = false;
    FBackoffMs = FirstBackoffMs;
    if (Network()) {
        TryAgainLater();
        return;
    }
    FTimer.start(FPeriodMs);
}

void TReconnectWatch::Cancel()
{
    FTimer.stop();
    FWaiting = false;
    FTrying = false;
}

bool TReconnectWatch::Network() const
{
    return !FIdentity.Name.startsWith(QLatin1Char('/'));
}

void TReconnectWatch::Check()
{
    const QString name = LocatePort(FIdentity, FSysfsRoot);
    // A device that is back but cannot be opened yet (its node still being set up) is tried
    // again at the next check.
    if (name.isEmpty() || !FReopen(name)) {
        TryAgainLater();
        return;
    }
    if (FSession.State() == TPortState::Opening)
        FTrying = true;
    else
        Cancel();
}

void TReconnectWatch::TryAgainLater()
{
    FTrying = false;
    if (!Network()) {
        FTimer.start(FPeriodMs);
        return;
    }
    // The delay is taken before doubling, so the waits run 1000, 2000, 4000, 8000 and 16000 ms,
    // then stay at 30000.
    const int delay = FBackoffMs;
    FBackoffMs = std::min(FBackoffMs * 2, LastBackoffMs);
    FTimer.start(delay);
    emit Retrying(delay);
}

void TReconnectWatch::OpenFailed(bool retry)
{
    // Cancel and Start clear FTrying, so a failure that arrives after either does not arm the
    // timer again.
    if (retry && FTrying)
        TryAgainLater();
}
