/*
 * Routes the engine's callbacks into Qt signals: a readable eventfd wakes the notifier, Pump
 * dispatches the queued messages, and the lambdas set in the constructor emit while Pump is still
 * running.
 */
#include "app/ports/port_events.h"

#include "serial/comm.h"

#include <QElapsedTimer>

TPortEvents::TPortEvents(TComm& comm, QObject* parent)
    : QObject(parent)
    , FComm(comm)
    , FNotifier(comm.Handle().EventFd(), QSocketNotifier::Read)
{
    connect(&FNotifier, &QSocketNotifier::activated, this, [this] { Pump(); });
    comm.OnReceiveData = [this](TComm& sender, const void* buffer, uint16_t length) {
        emit Received(
            QByteArrayView(static_cast<const char*>(buffer), length), sender.ReceivedAt());
    };
    comm.OnLineErrors = [this](TComm&, const TLineErrorMark* marks, size_t count) {
        emit LineErrors(std::span<const TLineErrorMark>(marks, count));
    };
    comm.OnModemStateChange = [this](TComm&, uint32_t event) { emit ModemChanged(event); };
    comm.OnRequestHangup = [this](TComm&) { emit HangUp(); };
    comm.OnSendDataEmpty = [this](TComm&) { emit SendDrained(); };
    comm.OnOpened = [this](TComm&, const ECommsError* failure) { emit Opened(failure); };
    comm.OnSettingsConfirmed = [this](TComm&, int error, uint32_t unconfirmed) {
        emit SettingsConfirmed(error, unconfirmed);
    };
}

TPortEvents::~TPortEvents()
{
    // The lambdas hold this, and FComm outlives the object; left set, a later dispatch would call
    // into a destroyed one.
    FComm.OnReceiveData = nullptr;
    FComm.OnLineErrors = nullptr;
    FComm.OnModemStateChange = nullptr;
    FComm.OnRequestHangup = nullptr;
    FComm.OnSendDataEmpty = nullptr;
    FComm.OnOpened = nullptr;
    FComm.OnSettingsConfirmed = nullptr;
}

size_t TPortEvents::Pump(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    size_t handled = 0;
    // Small batches keep the clock checks cheap while bounding the turn.
    while (const size_t batch = FComm.DispatchMessages(32)) {
        handled += batch;
        // Checked after a batch, so even a budget of 0 handles one batch, and a slow batch can
        // overrun. With 70 messages waiting and time to spare, batches of 32, 32 and 6 return 70.
        if (clock.elapsed() >= budgetMs)
            break;
    }
    return handled;
}
