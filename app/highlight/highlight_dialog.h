#pragma once
// One highlight rule's editor: the kind of pattern, the pattern and the two colours. OK keeps the
// rule only when it can be kept; otherwise it says why (for a regex, in the regex engine's words).

#include "app/highlight/highlight_rule.h"
#include "app/rules/rule_dialog.h"

class QComboBox;

class THighlightDialog : public TRuleDialog {
    Q_OBJECT
public:
    THighlightDialog(const THighlightRule& rule, QWidget* parent);

signals:
    void Saved(const THighlightRule& rule);

private:
    THighlightRule Rule() const;
    QString Problem() const override;
    void Keep() override { emit Saved(Rule()); }

    bool FOn;
    QComboBox* FForeground;
    QComboBox* FBackground;
};

// The colours a rule can take, by name; the first, "None", is no colour of the rule's own.
QComboBox* HighlightColourBox(const QColor& current, const char* name, QWidget* parent);
