#pragma once
// Waits for a lost port's device to come back, and offers it for reopening at each check. A
// device path is looked for every period; a network name can only be tried by opening it, so
// its tries back off (1, 2, 4 ... 30 s) while the server stays away.

#include "app/ports/port_identity.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TPortSession;

class TReconnectWatch : public QObject {
    Q_OBJECT
public:
    // Tries to reopen the port under the name given; false when that failed at once. The
    // session tells whether it is open or its open is under way.
    using TReopen = std::function<bool(const QString& name)>;

    static constexpr int FirstBackoffMs = 1000;
    static constexpr int LastBackoffMs = 30000;

    TReconnectWatch(QString sysfsRoot, int periodMs, TReopen reopen, TPortSession& session,
        QObject* parent = nullptr);

    // Starts waiting for the device; replaces any earlier wait.
    void Start(const TPortIdentity& identity);
    void Cancel();
    // True from Start until the port is open again or the wait is cancelled.
    bool Waiting() const { return FWaiting; }

signals:
    // A network port's next try comes in `ms`.
    void Retrying(int ms);

private:
    void Check();
    void TryAgainLater();
    void OpenFailed(bool retry);
    bool Network() const;

    QString FSysfsRoot;
    int FPeriodMs;
    TReopen FReopen;
    TPortSession& FSession;
    TPortIdentity FIdentity;
    QTimer FTimer;
    bool FWaiting = false;
    bool FTrying = false; // a network try is under way
    int FBackoffMs = FirstBackoffMs;
};
