#include "app/macros/macro_runner.h"

namespace {

// The same bound per match as the reply rules' (reply_rule.h), so a wait's regex over a flood
// cannot hold the window.
const QString WaitRegexPrefix = QStringLiteral("(*LIMIT_MATCH=20000)");

} // namespace

QString MacroEndText(const TMacroEnd& end)
{
    switch (end.Kind) {
    case TMacroEnd::TKind::Done:
        return {};
    case TMacroEnd::TKind::Stopped:
        return QStringLiteral(" STATUS: Macro \"%1\" stopped").arg(end.Name);
    case TMacroEnd::TKind::TimedOut:
        return QStringLiteral(" STATUS: Macro \"%1\": step %2 %3 timed out")
            .arg(end.Name)
            .arg(end.Step)
            .arg(end.Token);
    case TMacroEnd::TKind::PortClosed:
        return QStringLiteral(" STATUS: Macro \"%1\" stopped: the port is closed").arg(end.Name);
    }
    return {};
}

TMacroRunner::TMacroRunner(TMacroPort port, QObject* parent)
    : QObject(parent)
    , FPort(std::move(port))
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TMacroRunner::TimerFired);
}

bool TMacroRunner::Start(const QString& name, TSendPlan plan)
{
    if (FRunning)
        return false;
    FPlan = std::move(plan);
    FName = name;
    FRunning = true;
    FStep = 0;
    FRunsDone = 0;
    FWaiting = TWaiting::None;
    FReceived.clear();
    FDecoder.resetState();
    if (FPlan.Steps.empty())
        Finish(TMacroEnd::TKind::Done);
    else
        Advance();
    return true;
}

void TMacroRunner::Stop()
{
    if (FRunning)
        Finish(TMacroEnd::TKind::Stopped);
}

void TMacroRunner::Received(QByteArrayView bytes)
{
    if (!FRunning)
        return;
    FReceived += FDecoder.decode(bytes);
    if (FReceived.size() > WaitWindow)
        FReceived.remove(0, FReceived.size() - WaitWindow);
    if (FWaiting == TWaiting::Pattern && CheckWait()) {
        FTimer.stop();
        FWaiting = TWaiting::None;
        ++FStep;
        Advance();
    }
}

// Runs steps until one has to wait, or the macro ends.
void TMacroRunner::Advance()
{
    while (FRunning && FWaiting == TWaiting::None) {
        if (FStep >= FPlan.Steps.size()) {
            ++FRunsDone;
            if (FPlan.Repeat != 0 && FRunsDone >= FPlan.Repeat) {
                Finish(TMacroEnd::TKind::Done);
                return;
            }
            FStep = 0;
            // The next run goes only once the queue has taken this one.
            FWaiting = TWaiting::Queue;
            FTimer.start(1);
            return;
        }
        const TSendStep& step = FPlan.Steps[FStep];
        // A pause or a line change comes after the bytes before it are out, not beside them.
        if (step.Kind != TSendStep::TKind::Bytes && step.Kind != TSendStep::TKind::Wait
            && FPort.Busy()) {
            FWaiting = TWaiting::Queue;
            FTimer.start(QueuePollMs);
            return;
        }
        if (!RunStep(step))
            return;
        if (FWaiting == TWaiting::None)
            ++FStep;
    }
}

// False when the macro ended on this step.
bool TMacroRunner::RunStep(const TSendStep& step)
{
    switch (step.Kind) {
    case TSendStep::TKind::Bytes:
        if (!FPort.Send(step.Bytes)) {
            Finish(TMacroEnd::TKind::PortClosed);
            return false;
        }
        return true;
    case TSendStep::TKind::Delay:
        FWaiting = TWaiting::Delay;
        FTimer.start(step.Ms);
        return true;
    case TSendStep::TKind::Wait:
        return StartWait(step);
    case TSendStep::TKind::Dtr:
        FPort.SetDtr(step.On);
        return true;
    case TSendStep::TKind::Rts:
        FPort.SetRts(step.On);
        return true;
    case TSendStep::TKind::Break:
        FPort.SendBreak();
        return true;
    }
    return true;
}

bool TMacroRunner::StartWait(const TSendStep& step)
{
    FWaiting = TWaiting::Pattern;
    FRegex.setPattern(WaitRegexPrefix + step.Pattern);
    if (CheckWait()) {
        FWaiting = TWaiting::None;
        return true;
    }
    FTimer.start(step.Ms);
    return true;
}

// The wait's pattern is in the text received since the last match; that text, up to the match's
// end, is used up.
bool TMacroRunner::CheckWait()
{
    const QRegularExpressionMatch match = FRegex.match(FReceived);
    if (!match.hasMatch())
        return false;
    FReceived.remove(0, match.capturedEnd());
    return true;
}

void TMacroRunner::TimerFired()
{
    switch (FWaiting) {
    case TWaiting::Pattern:
        Finish(TMacroEnd::TKind::TimedOut);
        return;
    case TWaiting::Queue:
        if (FPort.Busy()) {
            FTimer.start(QueuePollMs);
            return;
        }
        break;
    case TWaiting::Delay:
        ++FStep;
        break;
    case TWaiting::None:
        return;
    }
    FWaiting = TWaiting::None;
    Advance();
}

void TMacroRunner::Finish(TMacroEnd::TKind kind)
{
    TMacroEnd end;
    end.Kind = kind;
    end.Name = FName;
    if (kind == TMacroEnd::TKind::TimedOut) {
        end.Step = static_cast<int>(FStep) + 1;
        end.Token = FPlan.Steps[FStep].Token;
    }
    FRunning = false;
    FWaiting = TWaiting::None;
    FTimer.stop();
    FReceived.clear();
    emit Ended(end);
}
