#pragma once
// Joins a port component's message queue to Qt's event loop: while messages wait, the queue's
// eventfd is readable and the notifier dispatches them on the user-interface thread. Each turn
// dispatches for a bounded time only, so painting and input go on during a flood; the eventfd
// stays readable and the next turn goes on where this one stopped.

#include <QObject>
#include <QSocketNotifier>

class TComm;

class TCommPump : public QObject {
    Q_OBJECT
public:
    explicit TCommPump(TComm& comm, QObject* parent = nullptr);

    // Dispatches what waits now, for at most `budgetMs`. Returns how many messages were handled.
    size_t Pump(int budgetMs = 12);

private:
    TComm& FComm;
    QSocketNotifier FNotifier;
};
