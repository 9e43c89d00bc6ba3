#pragma once
// Waits for a lost port's device to come back, and offers it for reopening at each check.

#include "app/ports/port_identity.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TReconnectWatch : public QObject {
    Q_OBJECT
public:
    // Tries to reopen the port under the name given; true when it is open again.
    using TReopen = std::function<bool(const QString& name)>;

    TReconnectWatch(QString sysfsRoot, int periodMs, TReopen reopen, QObject* parent = nullptr);

    // Starts waiting for the device; replaces any earlier wait.
    void Start(const TPortIdentity& identity);
    void Cancel();
    bool Waiting() const { return FTimer.isActive(); }

private:
    void Check();

    QString FSysfsRoot;
    TReopen FReopen;
    TPortIdentity FIdentity;
    QTimer FTimer;
};
