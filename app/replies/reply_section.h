#pragma once
// The side panel's "Replies" section: the switch that sets the rules to work (off at every
// start), the table of rules with each one's own switch, and Add, Edit and Delete.

#include "app/replies/reply_controller.h"
#include "app/replies/reply_dialog.h"
#include "app/rules/rule_section.h"

class QCheckBox;

class TReplySection : public TRuleSection<TReplyController, TReplyDialog> {
    Q_OBJECT
public:
    explicit TReplySection(TReplyController& replies, QWidget* parent = nullptr);

private:
    void FillRow(int row) override;

    QCheckBox* FOn;
};
