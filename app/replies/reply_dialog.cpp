/*
 * Lets the user edit one rule and hands it out through the Saved signal once it passes
 * ReplyRuleProblem. The widgets hold the state being edited, and Rule builds a rule from them on
 * demand. OK runs Save, which either emits the rule, after which the dialog closes, or shows the
 * problem and leaves it open.
 */
#include "app/replies/reply_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

// The rule's on/off state has no widget here; FOn carries it through so that editing does not
// change it.
TReplyDialog::TReplyDialog(const TReplyRule& rule, QWidget* parent)
    : QDialog(parent)
    , FOn(rule.On)
{
    setObjectName(QStringLiteral("ReplyDialog"));
    setWindowTitle(QStringLiteral("Reply rule"));
    // The dialog deletes itself on closing, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    FKind = new QComboBox(this);
    FKind->setObjectName(QStringLiteral("cmbReplyKind"));
    // The order must be that of TReplyRule::TKind, since the index is cast to the kind and back: 0
    // is Text, 1 Regex, 2 Hex.
    FKind->addItems({ QStringLiteral("Text contains"), QStringLiteral("Regex"),
        QStringLiteral("Hex bytes (?? for any)") });
    FKind->setCurrentIndex(static_cast<int>(rule.Kind));
    form->addRow(QStringLiteral("&Kind"), FKind);
    FPattern = new QLineEdit(rule.Pattern, this);
    FPattern->setObjectName(QStringLiteral("edReplyPattern"));
    form->addRow(QStringLiteral("&Pattern"), FPattern);
    FReply = new QLineEdit(rule.Reply, this);
    FReply->setObjectName(QStringLiteral("edReplyText"));
    FReply->setToolTip(QStringLiteral(
        "Sent at each match: text with escapes (\\r \\n \\t \\\\ \\xNN) and checksum tokens"));
    form->addRow(QStringLiteral("&Reply"), FReply);
    FProblem = new QLabel(this);
    FProblem->setObjectName(QStringLiteral("lblReplyProblem"));
    FProblem->setWordWrap(true);
    FProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(FProblem);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(box);
    // OK is not connected to accept directly, because a rule with a problem must keep the dialog
    // open.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (Save())
            accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

TReplyRule TReplyDialog::Rule() const
{
    return { FOn, static_cast<TReplyRule::TKind>(FKind->currentIndex()), FPattern->text(),
        FReply->text() };
}

bool TReplyDialog::Save()
{
    const TReplyRule rule = Rule();
    const QString problem = ReplyRuleProblem(rule);
    // Set even when there is no problem, so that the message of an earlier try goes away.
    FProblem->setText(problem);
    if (!problem.isEmpty())
        return false;
    emit Saved(rule);
    return true;
}
