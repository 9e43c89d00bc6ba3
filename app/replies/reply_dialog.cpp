/*
 * Adds the reply field under the base dialog's pattern rows and gathers the fields into a rule,
 * which is used both for the check and for the Saved signal.
 */
#include "app/replies/reply_dialog.h"

#include <QFormLayout>
#include <QLineEdit>

TReplyDialog::TReplyDialog(const TReplyRule& rule, QWidget* parent)
    : TRuleDialog("ReplyDialog", QStringLiteral("Reply rule"), parent)
    , FOn(rule.On)
{
    // The entries must stand in the order of TKind's values, since the kind goes in as an index
    // and Rule() casts it back.
    AddPatternRows("cmbReplyKind",
        { QStringLiteral("Text contains"), QStringLiteral("Regex"),
            QStringLiteral("Hex bytes (?? for any)") },
        static_cast<int>(rule.Kind), "edReplyPattern", rule.Pattern);
    FReply = new QLineEdit(rule.Reply, this);
    FReply->setObjectName(QStringLiteral("edReplyText"));
    FReply->setToolTip(QStringLiteral(
        "Sent at each match: text with escapes (\\r \\n \\t \\\\ \\xNN) and checksum tokens"));
    Form()->addRow(QStringLiteral("&Reply"), FReply);
    EndForm("lblReplyProblem");
}

TReplyRule TReplyDialog::Rule() const
{
    // The dialog has no field for on or off, so FOn carries the rule's state through unchanged.
    return { FOn, static_cast<TReplyRule::TKind>(Kind()), Pattern(), FReply->text() };
}
