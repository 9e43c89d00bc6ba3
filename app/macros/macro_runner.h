#pragma once

// Runs one macro's steps (send_tokens.h) at a time on the window's thread, without ever blocking
// it: pauses and waits are timers, received text arrives through Received(). A body repeated
// starts its next run only once the send queue has taken the last one, so a macro repeated
// until stopped never piles bytes up.

#include "app/send/tokens/send_tokens.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <QTimer>

#include <functional>

// What a macro does to the port; the window supplies each.
struct TMacroPort {
    std::function<bool(const QByteArray&)> Send; // queued behind what is going out; false: closed
    std::function<bool()> Busy; // the send queue or the port's writer still holds something
    std::function<void(bool)> SetDtr;
    std::function<void(bool)> SetRts;
    std::function<void()> SendBreak;
};

struct TMacroEnd {
    enum class TKind { Done, Stopped, TimedOut, PortClosed };
    TKind Kind = TKind::Done;
    QString Name;
    int Step = 0; // TimedOut: the step, from 1
    QString Token; // TimedOut: the step's token
};

// The status line's words for a macro's end; empty for one that ended normally.
QString MacroEndText(const TMacroEnd& end);

class TMacroRunner : public QObject {
    Q_OBJECT
public:
    // The most received text a {wait} looks at: the newest characters.
    static constexpr qsizetype WaitWindow = 4096;
    // How soon a repeated body looks again whether the queue has taken the last run.
    static constexpr int QueuePollMs = 5;

    explicit TMacroRunner(TMacroPort port, QObject* parent = nullptr);

    // Starts running `plan` under `name`; false, and nothing starts, while another runs.
    bool Start(const QString& name, TSendPlan plan);
    // Stops the running macro at once (Ended with Stopped); nothing when none runs.
    void Stop();
    bool Running() const { return FRunning; }
    const QString& RunningName() const { return FName; }
    // Bytes read from the port; kept for the running macro's {wait}.
    void Received(QByteArrayView bytes);

signals:
    void Ended(const TMacroEnd& end);

private:
    void Advance();
    bool RunStep(const TSendStep& step);
    bool StartWait(const TSendStep& step);
    bool CheckWait();
    void TimerFired();
    void Finish(TMacroEnd::TKind kind);

    TMacroPort FPort;
    TSendPlan FPlan;
    QString FName;
    bool FRunning = false;
    size_t FStep = 0;
    int FRunsDone = 0;
    enum class TWaiting { None, Delay, Pattern, Queue } FWaiting = TWaiting::None;
    QString FReceived; // text received since the start or the last wait's match
    QStringDecoder FDecoder { QStringDecoder::Utf8 };
    QRegularExpression FRegex; // the running wait's
    QTimer FTimer;
};
