/*
 * Dispatches a port component's waiting messages in batches when the notifier fires, until a batch
 * handles none or the time budget is spent.
 */
#include "app/window/comm_pump.h"

#include "serial/comm.h"

#include <QElapsedTimer>

TCommPump::TCommPump(TComm& comm, QObject* parent)
    : QObject(parent)
    , FComm(comm)
    , FNotifier(comm.Handle().EventFd(), QSocketNotifier::Read)
{
    connect(&FNotifier, &QSocketNotifier::activated, this, [this] { Pump(); });
}

size_t TCommPump::Pump(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    size_t handled = 0;
    // Small batches keep the clock checks cheap while bounding the turn.
    while (const size_t batch = FComm.DispatchMessages(32)) {
        handled += batch;
        // Checked only after a batch, so even a zero budget lets one batch through.
        if (clock.elapsed() >= budgetMs)
            break;
    }
    return handled;
}
