#pragma once
// The port component's events as Qt signals, so any number of listeners take each: the engine
// has one callback per event and no Qt. Also joins the component's message queue to Qt's event
// loop: while messages wait, the queue's eventfd is readable and the notifier dispatches them on
// the user-interface thread. Each turn dispatches for a bounded time only, so painting and input
// go on during a flood; the eventfd stays readable and the next turn goes on where this one
// stopped.

#include "app/log/time_stamp.h"
#include "serial/comm.h"
#include "serial/comm_messages.h"

#include <QByteArrayView>
#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <span>

class TPortEvents : public QObject {
    Q_OBJECT
public:
    // Takes the component's callbacks for as long as it lives.
    explicit TPortEvents(TComm& comm, QObject* parent = nullptr);
    ~TPortEvents() override;

    // Dispatches what waits now, for at most `budgetMs`. Returns how many messages were handled.
    size_t Pump(int budgetMs = 12);

signals:
    // A block of received bytes, as the reader read it, and when it read the block's first byte.
    // Emitted once per block; listeners are called directly and must not keep `bytes`.
    void Received(QByteArrayView bytes, TStampClock::time_point readAt);
    // The line errors of the block that Received brings next; those of a block without bytes
    // point at the first byte of the one after.
    void LineErrors(std::span<const TLineErrorMark> marks);
    // DCD or RI changed (the component's modem event bits).
    void ModemChanged(uint32_t event);
    // The device vanished or a port thread failed: the port must be closed.
    void HangUp();
    // The writer's queue ran empty.
    void SendDrained();
    // A network open's worker is done: null when the port is open, else why it is not.
    void Opened(const ECommsError* failure);
    // A server confirmed a settings change (0), or left the SI_* settings of `unconfirmed`
    // unconfirmed in its time (ETIMEDOUT).
    void SettingsConfirmed(int error, uint32_t unconfirmed);

private:
    TComm& FComm;
    QSocketNotifier FNotifier;
};
