#pragma once
// One reply rule's editor: the kind of pattern, the pattern and the reply. OK keeps the rule
// only when it can be kept; otherwise it says why (for a regex, in the regex engine's words).

#include "app/replies/reply_rule.h"
#include "app/rules/rule_dialog.h"

class QLineEdit;

class TReplyDialog : public TRuleDialog {
    Q_OBJECT
public:
    TReplyDialog(const TReplyRule& rule, QWidget* parent);

signals:
    void Saved(const TReplyRule& rule);

private:
    TReplyRule Rule() const;
    QString Problem() const override { return ReplyRuleProblem(Rule()); }
    void Keep() override { emit Saved(Rule()); }

    bool FOn;
    QLineEdit* FReply;
};
