#include "app/ports/reconnect_watch.h"

TReconnectWatch::TReconnectWatch(QString sysfsRoot, int periodMs, TReopen reopen, QObject* parent)
    : QObject(parent)
    , FSysfsRoot(std::move(sysfsRoot))
    , FReopen(std::move(reopen))
{
    FTimer.setInterval(periodMs);
    connect(&FTimer, &QTimer::timeout, this, &TReconnectWatch::Check);
}

void TReconnectWatch::Start(const TPortIdentity& identity)
{
    FIdentity = identity;
    FTimer.start();
}

void TReconnectWatch::Cancel()
{
    FTimer.stop();
}

void TReconnectWatch::Check()
{
    const QString name = LocatePort(FIdentity, FSysfsRoot);
    // A device that is back but cannot be opened yet (its node still being set up) is tried
    // again at the next check.
    if (!name.isEmpty() && FReopen(name))
        FTimer.stop();
}
