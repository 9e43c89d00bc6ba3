/*
 * Puts the auto-reply rules on screen: a check box tied both ways to the controller and, under it,
 * a table whose rows show a pattern and its reply. The constructor adds the box first, so that it
 * stands above the table. Building the table already fills it through FillRow, and later changes
 * to the list come back there by way of the base's Fill.
 */
#include "app/replies/reply_section.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int ReplyColumn = 2;

QString PatternText(const TReplyRule& rule)
{
    // The regex a+ is shown as "/a+/" and the bytes 0D 0A as "hex 0D 0A"; a text pattern stands
    // bare.
    switch (rule.Kind) {
    case TReplyRule::TKind::Regex:
        return u'/' + rule.Pattern + u'/';
    case TReplyRule::TKind::Hex:
        return QStringLiteral("hex ") + rule.Pattern;
    case TReplyRule::TKind::Text:
        break;
    }
    return rule.Pattern;
}

} // namespace

TReplySection::TReplySection(TReplyController& replies, QWidget* parent)
    : TRuleSection(replies, static_cast<int>(TReplyLimits::MaxRules), QStringLiteral("Replies"),
        "gbReplies", parent)
{
    FOn = new QCheckBox(QStringLiteral("Answer with the r&ules"), this);
    FOn->setObjectName(QStringLiteral("cbReplies"));
    FOn->setToolTip(QStringLiteral(
        "Off at every start. Above 20 replies in one second the rules switch themselves off"));
    Column()->addWidget(FOn);
    // clicked comes from the user only, not from setChecked, so a state the controller reports is
    // not sent back to it as a new order.
    connect(FOn, &QCheckBox::clicked, &replies, &TReplyController::SetOn);
    connect(&replies, &TReplyController::OnChanged, FOn, &QCheckBox::setChecked);
    MakeTable({ .Table = "twReplies",
        .Headers = { QString(), QStringLiteral("Pattern"), QStringLiteral("Reply") },
        .SwitchTip = QStringLiteral("This rule answers"),
        .Add = { QStringLiteral("Add…"), "btnReplyAdd", QString() },
        .Edit = { QStringLiteral("Edit…"), "btnReplyEdit", QString() },
        .Delete = { QStringLiteral("Delete"), "btnReplyDelete", QString() },
        .Moves = {} });
}

void TReplySection::FillRow(int row)
{
    const TReplyRule& rule = Rule(row);
    auto* pattern = new QTableWidgetItem(PatternText(rule));
    pattern->setToolTip(PatternText(rule));
    Table().setItem(row, PatternColumn, pattern);
    auto* reply = new QTableWidgetItem(rule.Reply);
    reply->setToolTip(rule.Reply);
    Table().setItem(row, ReplyColumn, reply);
}
