/*
 * Edits a private copy of the macros and hands it out through Saved once none has a problem. A row
 * in the list widget is also an index into FMacros: Choose loads that macro into the fields, and
 * FieldEdited writes the fields straight back. Add, Delete and Move change FMacros first, then
 * call Fill to rebuild the rows and Choose to settle on one. FFilling keeps the rebuild's own row
 * signals away from the fields. Fields and buttons must both exist before the first Choose, which
 * enables and disables them.
 */
#include "app/macros/macro_dialog.h"

#include "app/dialogs/editor_parts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMacroDialog::TMacroDialog(std::vector<TMacro> macros, QWidget* parent)
    : QDialog(parent)
    , FMacros(std::move(macros))
{
    setObjectName(QStringLiteral("MacroDialog"));
    setWindowTitle(QStringLiteral("Macros"));
    // Closing destroys the dialog, so it has to be created with new, and no pointer to it may be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildFields();
    BuildButtons();
    Fill();
    Choose(FMacros.empty() ? -1 : 0);
    resize(560, 320);
}

void TMacroDialog::BuildFields()
{
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbMacros"));
    row->addWidget(FList, 2);
    auto* form = new QFormLayout;
    row->addLayout(form, 3);
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edMacroName"));
    FName->setMaxLength(TMacroLimits::MaxNameChars);
    form->addRow(QStringLiteral("&Name"), FName);
    FBody = new QLineEdit(this);
    FBody->setObjectName(QStringLiteral("edMacroBody"));
    FBody->setToolTip(QStringLiteral(
        "Text or hex digits with escapes (\\r \\n \\t \\\\ \\xNN) and tokens: {crc16modbus} "
        "{crc16ccitt} {crc8} {crc32} {xor} {sum8} {start} {delay ms} {wait /regex/ ms} "
        "{dtr 0|1} {rts 0|1} {break} {repeat n}"));
    form->addRow(QStringLiteral("&Body"), FBody);
    FMode = new QComboBox(this);
    FMode->setObjectName(QStringLiteral("cmbMacroMode"));
    FMode->addItems({ QStringLiteral("Text"), QStringLiteral("Hex") });
    form->addRow(QStringLiteral("&Mode"), FMode);
    FLineEnd = new QComboBox(this);
    FLineEnd->setObjectName(QStringLiteral("cmbMacroLineEnd"));
    // The index is cast to and from TLineEnd, so these items must stay in that enum's order.
    FLineEnd->addItems({ QStringLiteral("None"), QStringLiteral("CR"), QStringLiteral("LF"),
        QStringLiteral("CR LF") });
    FLineEnd->setToolTip(QStringLiteral("Added after a text body; hex digits spell every byte"));
    form->addRow(QStringLiteral("Line &end"), FLineEnd);
    FProblem = MakeProblemLine(*this, "lblMacroProblem");
    form->addRow(FProblem);
    connect(FList, &QListWidget::currentRowChanged, this, &TMacroDialog::Choose);
    // textEdited and activated come from the user only. With textChanged, Choose setting the name
    // would run FieldEdited and store the previous macro's body in the new one.
    connect(FName, &QLineEdit::textEdited, this, &TMacroDialog::FieldEdited);
    connect(FBody, &QLineEdit::textEdited, this, &TMacroDialog::FieldEdited);
    connect(FMode, &QComboBox::activated, this, &TMacroDialog::FieldEdited);
    connect(FLineEnd, &QComboBox::activated, this, &TMacroDialog::FieldEdited);
}

void TMacroDialog::BuildButtons()
{
    auto* row = new QHBoxLayout;
    auto button = [this, row](const QString& text, const char* name, auto handler) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default otherwise, and Enter in a field could then
        // press Add or Delete.
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, handler);
        row->addWidget(made);
        return made;
    };
    button(QStringLiteral("&Add"), "btnMacroAdd", [this] { Add(); });
    FDelete = button(QStringLiteral("&Delete"), "btnMacroDelete", [this] { Delete(); });
    FUp = button(QStringLiteral("&Up"), "btnMacroUp", [this] { Move(-1); });
    FDown = button(QStringLiteral("Do&wn"), "btnMacroDown", [this] { Move(1); });
    row->addStretch(1);
    row->addWidget(MakeOkCancel(*this, [this] { return Save(); }));
    // The cast relies on BuildFields having run first and made a QVBoxLayout the dialog's layout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

TMacro* TMacroDialog::Current()
{
    // Row -1, nothing chosen, gives null. The pointer goes into the vector, so an insert or erase
    // makes it invalid.
    const int row = FList->currentRow();
    return row >= 0 && row < static_cast<int>(FMacros.size()) ? &FMacros[static_cast<size_t>(row)]
                                                              : nullptr;
}

void TMacroDialog::Fill()
{
    FFilling = true;
    const int row = FList->currentRow();
    FList->clear();
    for (const TMacro& macro : FMacros)
        FList->addItem(macro.Name);
    // Clamped for a list that has shrunk: with row 3 of four deleted, min(3, 2) picks row 2; an
    // emptied list gives -1.
    FList->setCurrentRow(std::min(row, FList->count() - 1));
    FFilling = false;
}

void TMacroDialog::Choose(int row)
{
    if (FFilling)
        return;
    // When this changes the row, currentRowChanged calls Choose again for the same row; that inner
    // call finds the row already set, so it goes no deeper.
    FList->setCurrentRow(row);
    const TMacro* macro = Current();
    for (QWidget* field :
        std::initializer_list<QWidget*> { FName, FBody, FMode, FLineEnd, FDelete })
        field->setEnabled(macro != nullptr);
    FUp->setEnabled(macro && row > 0);
    FDown->setEnabled(macro && row + 1 < static_cast<int>(FMacros.size()));
    FName->setText(macro ? macro->Name : QString());
    FBody->setText(macro ? macro->Body : QString());
    FMode->setCurrentIndex(macro && macro->Hex ? 1 : 0);
    FLineEnd->setCurrentIndex(macro ? static_cast<int>(macro->LineEnd) : 0);
    FProblem->setText(macro ? MacroProblem(*macro) : QString());
}

void TMacroDialog::FieldEdited()
{
    TMacro* macro = Current();
    if (!macro)
        return;
    macro->Name = FName->text();
    macro->Body = FBody->text();
    macro->Hex = FMode->currentIndex() == 1;
    macro->LineEnd = static_cast<TLineEnd>(FLineEnd->currentIndex());
    // Current() found a macro, so the list has a current item.
    FList->currentItem()->setText(macro->Name);
    FProblem->setText(MacroProblem(*macro));
}

void TMacroDialog::Add()
{
    if (static_cast<qsizetype>(FMacros.size()) >= TMacroLimits::MaxMacros) {
        FProblem->setText(QStringLiteral("At most %1 macros").arg(TMacroLimits::MaxMacros));
        return;
    }
    // The new macro goes below the chosen one: row 1 gives 2, and no choice, -1, gives 0.
    const int row = FList->currentRow() + 1;
    TMacro macro;
    macro.Name = QStringLiteral("Macro %1").arg(FMacros.size() + 1);
    FMacros.insert(FMacros.begin() + row, macro);
    Fill();
    Choose(row);
    FName->setFocus();
    FName->selectAll();
}

void TMacroDialog::Delete()
{
    const int row = FList->currentRow();
    if (!Current())
        return;
    FMacros.erase(FMacros.begin() + row);
    Fill();
    // The macro that followed takes the deleted one's place; after the last it is the one before,
    // and -1 when none is left.
    Choose(std::min(row, static_cast<int>(FMacros.size()) - 1));
}

void TMacroDialog::Move(int by)
{
    const int row = FList->currentRow();
    // Up on row 0 gives -1 and Down on the last row gives the size; both are refused below.
    const int to = row + by;
    if (!Current() || to < 0 || to >= static_cast<int>(FMacros.size()))
        return;
    std::swap(FMacros[static_cast<size_t>(row)], FMacros[static_cast<size_t>(to)]);
    Fill();
    Choose(to);
}

bool TMacroDialog::Save()
{
    for (int i = 0; i < static_cast<int>(FMacros.size()); ++i) {
        const QString problem = MacroProblem(FMacros[static_cast<size_t>(i)]);
        if (problem.isEmpty())
            continue;
        // Choose writes the macro's bare problem into the line, so the "Not saved" text has to be
        // set after it.
        Choose(i);
        FProblem->setText(QStringLiteral("Not saved: %1").arg(problem));
        return false;
    }
    emit Saved(FMacros);
    return true;
}
