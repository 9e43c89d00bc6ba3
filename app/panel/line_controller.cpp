/*
 * Carries the line choices of the side panel to the port and the port's state back to the panel.
 * The section holds the chosen flow control, DTR and RTS; each change, by click or by setter, ends
 * in Apply, which sends all three together. A break spans two calls, SendBreak and EndBreak,
 * joined by a one-shot timer. Modem lamps are polled only while they are shown and the port is
 * open, so both SetLampsShown and StateChanged start and stop that timer.
 */
#include "app/panel/line_controller.h"

#include "app/dialogs/dialogs.h"
#include "app/dialogs/guard.h"
#include "app/files/error_text.h"
#include "app/ports/port_session.h"
#include "serial/comm.h"

namespace {

constexpr int BreakMs = 250;
// The engine reports changes of DCD and RI only; CTS and DSR are read while the lamps show.
constexpr int ModemPollMs = 200;

QString UnconfirmedNames(uint32_t unconfirmed)
{
    // SI_PARITY with SI_DTR gives "parity, DTR". No known bit gives an empty text, on which
    // SettingsConfirmed falls back to the error's own reason.
    static const std::pair<uint32_t, const char*> names[] = { { SI_BAUDRATE, "rate" },
        { SI_DATASIZE, "data bits" }, { SI_PARITY, "parity" }, { SI_STOPSIZE, "stop bits" },
        { SI_FLOW, "flow control" }, { SI_BREAK, "break" }, { SI_DTR, "DTR" }, { SI_RTS, "RTS" } };
    QStringList found;
    for (const auto& [bit, name] : names)
        if (unconfirmed & bit)
            found << QString::fromLatin1(name);
    return found.join(QStringLiteral(", "));
}

} // namespace

TLineController::TLineController(TComm& comm, TPortSession& session, TLineSection& section,
    TDialogs& dialogs, TGuard& guard, QWidget& owner)
    : FComm(comm)
    , FSession(session)
    , FSection(section)
    , FDialogs(dialogs)
    , FOwner(owner)
{
    FBreakTimer.setSingleShot(true);
    FBreakTimer.setInterval(BreakMs);
    FModemPoll.setInterval(ModemPollMs);
    // The Chosen signals are emitted here, after Apply, and not by the setters below, so listeners
    // can tell a user's choice from a set value.
    connect(&FSection, &TLineSection::FlowControlChosen, this, guard([this] {
        Apply();
        emit FlowControlChosen();
    }));
    connect(&FSection, &TLineSection::DtrClicked, this, guard([this] {
        Apply();
        emit DtrChosen();
    }));
    connect(&FSection, &TLineSection::RtsClicked, this, guard([this] {
        Apply();
        emit RtsChosen();
    }));
    connect(&FSection, &TLineSection::BreakClicked, this, guard([this] { SendBreak(); }));
    connect(&FBreakTimer, &QTimer::timeout, this, &TLineController::EndBreak);
    connect(&FModemPoll, &QTimer::timeout, this, &TLineController::ShowModemState);
    connect(&FSession, &TPortSession::Closing, this, &TLineController::EndBreak);
    connect(&FSession, &TPortSession::StateChanged, this, &TLineController::StateChanged);
}

void TLineController::SetFlowControl(TFlowControl flow)
{
    FSection.SetFlowControl(flow);
    Apply();
}

void TLineController::SetDtr(bool on)
{
    FSection.SetDtr(on);
    Apply();
}

void TLineController::SetRts(bool on)
{
    FSection.SetRts(on);
    Apply();
}

void TLineController::Apply()
{
    // Sending all three is cheap, as properties that already have their value are skipped. A
    // closed port gives 0, so no warning appears.
    const int error
        = ApplyLineControl(FComm, FSection.FlowControl(), FSection.Dtr(), FSection.Rts());
    if (error != 0)
        FDialogs.MessageBox(&FOwner, QStringLiteral("Warning"),
            QStringLiteral("Could not apply the line settings to %1")
                .arg(QString::fromStdString(FComm.CommName())),
            TMessageIcon::Warning, SystemReason(error));
}

void TLineController::SettingsConfirmed(int error, uint32_t unconfirmed)
{
    if (error == 0)
        return;
    const QString names = UnconfirmedNames(unconfirmed);
    FDialogs.MessageBox(&FOwner, QStringLiteral("Warning"),
        QStringLiteral("Could not apply the line settings to %1")
            .arg(QString::fromStdString(FComm.CommName())),
        TMessageIcon::Warning,
        names.isEmpty() ? SystemReason(error)
                        : QStringLiteral("The server did not confirm in time: %1").arg(names));
}

void TLineController::SendBreak()
{
    // A click during a break is ignored; starting the timer again would stretch the break beyond
    // its 250 ms.
    if (!FSession.IsOpen() || FBreakTimer.isActive())
        return;
    if (const int error = FComm.SetCommBreak()) {
        FDialogs.MessageBox(&FOwner, QStringLiteral("Warning"),
            QStringLiteral("Could not send a break on %1")
                .arg(QString::fromStdString(FComm.CommName())),
            TMessageIcon::Warning, SystemReason(error));
        return;
    }
    FSection.SetBreaking(true);
    FBreakTimer.start();
}

// Ends a break in progress; the port may have gone meanwhile (EBADF), which needs nothing more.
void TLineController::EndBreak()
{
    FBreakTimer.stop();
    // Called from the timer, on Closing and on a state change, often with no break under way; the
    // check keeps the port untouched then.
    if (FSection.Breaking())
        (void)FComm.ClearCommBreak();
    FSection.SetBreaking(false);
}

void TLineController::SetLampsShown(bool shown)
{
    // Remembered even while the port is closed, so that StateChanged can start the poll at the
    // next opening.
    FLampsShown = shown;
    if (shown && FSession.IsOpen()) {
        // Read at once, since the timer's first tick comes only 200 ms later.
        ShowModemState();
        FModemPoll.start();
    } else {
        FModemPoll.stop();
    }
}

void TLineController::ShowModemState()
{
    FSection.ShowModemState(FComm.GetModemState());
}

void TLineController::ModemChanged()
{
    ShowModemState();
}

void TLineController::CountLineErrors(std::span<const TLineErrorMark> marks)
{
    // The kind is the index into the counts, so each kind needs its place in that array. The panel
    // is updated once per batch.
    for (const TLineErrorMark& mark : marks)
        ++FErrorCounts[static_cast<size_t>(mark.Kind)];
    FSection.ShowErrorCounts(FErrorCounts);
}

void TLineController::StateChanged(TPortState state)
{
    if (state == TPortState::Opening)
        return;
    if (state == TPortState::Open) {
        // Counts start from zero at each opening and stay readable after the port closes.
        FErrorCounts = {};
        FSection.ShowErrorCounts(FErrorCounts);
        FSection.SetOpen(true);
        ShowModemState();
        if (FLampsShown)
            FModemPoll.start();
        return;
    }
    // Every state but Opening and Open ends here and is treated as closed.
    EndBreak();
    FSection.SetOpen(false);
    FModemPoll.stop();
}
