#pragma once
// What every rule's editor has: the kind of pattern and the pattern first, then the rule's own
// rows, then the problem line and OK and Cancel. OK keeps the rule only when it can be kept;
// otherwise the line says why. Deleted when closed.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

class TRuleDialog : public QDialog {
public:
    // True, and the rule is handed on, when it can be kept.
    bool Save();

protected:
    TRuleDialog(const char* name, const QString& title, QWidget* parent);
    QFormLayout* Form() const { return FForm; }
    // The first two rows; `kind` indexes `kinds`.
    void AddPatternRows(const char* kindName, const QStringList& kinds, int kind,
        const char* patternName, const QString& pattern);
    int Kind() const;
    QString Pattern() const;
    // Once, after the rule's own rows.
    void EndForm(const char* problemName);

    // Why the rule as edited cannot be kept; empty if it can.
    virtual QString Problem() const = 0;
    virtual void Keep() = 0;

private:
    QFormLayout* FForm;
    QComboBox* FKind = nullptr;
    QLineEdit* FPattern = nullptr;
    QLabel* FProblem = nullptr;
};
