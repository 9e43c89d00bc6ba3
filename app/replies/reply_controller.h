#pragma once
// The auto-reply rules at work: while switched on, received bytes are searched for the rules'
// patterns and each match sends its rule's reply through the send controller's queue. More
// than the runaway limit's replies in a second switch the rules off, said in the status line.
// The switch is off at every start; the rules are kept in their file.

#include "app/replies/reply_matcher.h"
#include "app/replies/reply_rule.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class TPortSession;
class TSendController;
class TStatusSink;

class TReplyController : public QObject {
    Q_OBJECT
public:
    TReplyController(TPortSession& session, TSendController& send, TStatusSink& status,
        QObject* parent = nullptr);

    bool On() const { return FOn; }
    void SetOn(bool on);
    const std::vector<TReplyRule>& Rules() const { return FRules; }
    // Replaces the rules (each one that can be kept) and writes them to the file.
    void SetRules(std::vector<TReplyRule> rules);
    // Reads the rules from `path` and keeps them there from now on; lines left out are told in
    // the status line.
    void UseFile(const QString& path);
    void Received(QByteArrayView bytes);

signals:
    void OnChanged(bool on);
    void RulesChanged();

private:
    void Prepare();
    void Write();

    TPortSession& FSession;
    TSendController& FSend;
    TStatusSink& FStatus;
    std::vector<TReplyRule> FRules;
    std::vector<QByteArray> FReplies; // each rule's reply bytes, by its place
    TReplyMatcher FMatcher;
    TReplyLimiter FLimiter;
    QString FFile;
    bool FOn = false;
};
