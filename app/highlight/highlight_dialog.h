#pragma once
// One highlight rule's editor: the kind of pattern, the pattern and the two colours. OK keeps the
// rule only when it can be kept; otherwise it says why (for a regex, in the regex engine's words).

#include "app/highlight/highlight_rule.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class THighlightDialog : public QDialog {
    Q_OBJECT
public:
    // Deleted when closed.
    THighlightDialog(const THighlightRule& rule, QWidget* parent);
    // True, and Saved is emitted, when the rule can be kept.
    bool Save();

signals:
    void Saved(const THighlightRule& rule);

private:
    THighlightRule Rule() const;

    bool FOn;
    QComboBox* FKind;
    QLineEdit* FPattern;
    QComboBox* FForeground;
    QComboBox* FBackground;
    QLabel* FProblem;
};

// The colours a rule can take, by name; the first, "None", is no colour of the rule's own.
QComboBox* HighlightColourBox(const QColor& current, const char* name, QWidget* parent);
