/*
 * Joins the rule list, the matcher and the send queue. Prepare turns the rules into patterns for
 * the matcher and ready reply bytes, tied together by the rule's index in FRules. Received feeds
 * the matcher and sends the reply of each match the limiter lets through. SetRules also writes the
 * file, while UseFile only reads it, so lines it left out stay there until the rules are next set.
 */
#include "app/replies/reply_controller.h"

#include "app/dialogs/status_sink.h"
#include "app/ports/port_session.h"
#include "app/send/send_controller.h"
#include "app/send/tokens/send_tokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TReplyController::TReplyController(
    TPortSession& session, TSendController& send, TStatusSink& status, QObject* parent)
    : QObject(parent)
    , FSession(session)
    , FSend(send)
    , FStatus(status)
{
    // Bytes of an earlier session never join a later one's into a match.
    connect(&session, &TPortSession::StateChanged, this, [this] { FMatcher.Clear(); });
}

void TReplyController::SetOn(bool on)
{
    if (on == FOn)
        return;
    FOn = on;
    FSession.PromptReads().Want(this, on);
    // Matching and the reply count both start afresh, so bytes seen before the switch cannot
    // complete a match after it.
    FMatcher.Clear();
    FLimiter.Clear();
    emit OnChanged(on);
}

void TReplyController::SetRules(std::vector<TReplyRule> rules)
{
    FRules = std::move(rules);
    // Prepared before the signal, so listeners find the new rules already at work.
    Prepare();
    emit RulesChanged();
    Write();
}

void TReplyController::Prepare()
{
    std::vector<std::pair<int, TReplyPattern>> patterns;
    // One entry for each rule, also for those skipped below, so a rule's index always fits
    // FReplies.
    FReplies.assign(FRules.size(), {});
    for (size_t i = 0; i < FRules.size(); ++i) {
        const TReplyRule& rule = FRules[i];
        QString error;
        auto pattern = TReplyPattern::Make(rule, error);
        const TTokenResult reply = ParseSendTokens(rule.Reply, false);
        // A skipped rule stays in FRules and is still written to the file; it just never fires.
        if (!rule.On || !pattern || !reply.Ok() || !reply.Plan.Plain())
            continue;
        // The place is the index in FRules, not in `patterns`: with rule 0 off, rule 1 is the
        // first pattern but still has place 1.
        patterns.emplace_back(static_cast<int>(i), std::move(*pattern));
        FReplies[i] = reply.Plan.AllBytes();
    }
    FMatcher.SetRules(std::move(patterns));
    // Bytes gathered under the old rules are not searched with the new ones.
    FMatcher.Clear();
}

void TReplyController::UseFile(const QString& path)
{
    // Kept even if the file cannot be opened: the rule list is then empty, and the next SetRules
    // writes to this path.
    FFile = path;
    QFile file(path);
    TReplyFileRead read;
    if (file.open(QIODevice::ReadOnly))
        read = ReadReplyFile(file.read(TReplyLimits::MaxFileBytes));
    FRules = std::move(read.Rules);
    Prepare();
    emit RulesChanged();
    if (!read.Problems.isEmpty())
        FStatus.Show(
            QStringLiteral(" STATUS: %1 line(s) of the reply rules %2 left out; the first: %3")
                .arg(read.Problems.size())
                .arg(path, read.Problems.first()));
}

void TReplyController::Received(QByteArrayView bytes)
{
    if (!FOn)
        return;
    for (const int place : FMatcher.Feed(bytes)) {
        // Asked before sending: with MaxReplies at 20, the 21st reply within a second is not sent,
        // and the matches after it are dropped too.
        if (!FLimiter.Allow(TReplyLimiter::TClock::now())) {
            // Clears the matcher, which does not disturb the loop: it runs over the list Feed
            // returned by value.
            SetOn(false);
            FStatus.Show(
                QStringLiteral(" STATUS: Replies switched off: more than %1 replies in one second")
                    .arg(TReplyLimiter::MaxReplies));
            return;
        }
        FSend.SendBytes(FReplies[static_cast<size_t>(place)]);
    }
}

void TReplyController::Write()
{
    // Until UseFile has named a file, rules live in memory only.
    if (FFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(FFile).absolutePath());
    // QSaveFile replaces the old file only at commit(), so a failed write leaves the earlier rules
    // in place.
    QSaveFile file(FFile);
    if (file.open(QIODevice::WriteOnly) && file.write(ReplyFileText(FRules)) >= 0 && file.commit())
        return;
    FStatus.Show(QStringLiteral(" STATUS: The reply rules could not be written to %1: %2")
                     .arg(FFile, file.errorString()));
}
