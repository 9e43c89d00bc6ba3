/*
 * Builds a rule editor in the order its subclass calls: the pattern rows, its own rows through
 * Form(), then EndForm. The widgets are null until those calls make them, so Kind, Pattern and
 * Save must come later. Save asks the subclass for a problem and lets it keep the rule only if
 * there is none.
 */
#include "app/rules/rule_dialog.h"

#include "app/dialogs/editor_parts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TRuleDialog::TRuleDialog(const char* name, const QString& title, QWidget* parent)
    : QDialog(parent)
    , FForm(new QFormLayout(this))
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    // Closing deletes the dialog, so it has to be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TRuleDialog::AddPatternRows(const char* kindName, const QStringList& kinds, int kind,
    const char* patternName, const QString& pattern)
{
    FKind = new QComboBox(this);
    FKind->setObjectName(QString::fromLatin1(kindName));
    FKind->addItems(kinds);
    FKind->setCurrentIndex(kind);
    FForm->addRow(QStringLiteral("&Kind"), FKind);
    FPattern = new QLineEdit(pattern, this);
    FPattern->setObjectName(QString::fromLatin1(patternName));
    FForm->addRow(QStringLiteral("&Pattern"), FPattern);
}

int TRuleDialog::Kind() const
{
    return FKind->currentIndex();
}

QString TRuleDialog::Pattern() const
{
    return FPattern->text();
}

void TRuleDialog::EndForm(const char* problemName)
{
    FProblem = MakeProblemLine(*this, problemName);
    FForm->addRow(FProblem);
    FForm->addRow(MakeOkCancel(*this, [this] { return Save(); }));
    // Comes last, so that the height hint counts the rows added before.
    resize(420, sizeHint().height());
}

bool TRuleDialog::Save()
{
    const QString problem = Problem();
    // Set even when empty, to clear the message of an earlier try.
    FProblem->setText(problem);
    if (!problem.isEmpty())
        return false;
    Keep();
    return true;
}
