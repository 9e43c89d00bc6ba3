#pragma once
// The side panel's "Highlight" section: the ordered table of highlight rules, each with its own
// switch and shown in its colours, and Add, Edit, Delete and the moves up and down (the first
// rule that matches a range colours it).

#include "app/highlight/highlight_controller.h"
#include "app/highlight/highlight_dialog.h"
#include "app/rules/rule_section.h"

class THighlightSection : public TRuleSection<THighlightController, THighlightDialog> {
    Q_OBJECT
public:
    explicit THighlightSection(THighlightController& highlights, QWidget* parent = nullptr);

private:
    void FillRow(int row) override;
};
