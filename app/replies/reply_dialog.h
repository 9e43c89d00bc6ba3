#pragma once
// One reply rule's editor: the kind of pattern, the pattern and the reply. OK keeps the rule
// only when it can be kept; otherwise it says why (for a regex, in the regex engine's words).

#include "app/replies/reply_rule.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class TReplyDialog : public QDialog {
    Q_OBJECT
public:
    // Deleted when closed.
    TReplyDialog(const TReplyRule& rule, QWidget* parent);
    // True, and Saved is emitted, when the rule can be kept.
    bool Save();

signals:
    void Saved(const TReplyRule& rule);

private:
    TReplyRule Rule() const;

    bool FOn;
    QComboBox* FKind;
    QLineEdit* FPattern;
    QLineEdit* FReply;
    QLabel* FProblem;
};
