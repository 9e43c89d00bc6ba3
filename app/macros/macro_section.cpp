/*
 * Shows the controller's macros as a grid of buttons and turns clicks and window-wide keys into
 * Press calls by index. The controller holds the list and the running state; the section keeps no
 * copy, only the buttons. MacrosChanged makes Rebuild replace every button, and RunningChanged
 * makes ShowRunning set which one is down and whether Escape is taken. Edit, Import and Export
 * pass their results to the controller.
 */
#include "app/macros/macro_section.h"

#include "app/base/section_layout.h"
#include "app/dialogs/dialogs.h"
#include "app/macros/macro_controller.h"
#include "app/macros/macro_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The grid fills row by row: with two columns, index 3 lands in row 1, column 1.
constexpr int Columns = 2;

QString KeyText(int index)
{
    // Index 0 gives Ctrl+1, 8 gives Ctrl+9, and 9 wraps to Ctrl+0; from 10 on there is no key. The
    // shortcuts made in the constructor must use the same mapping.
    return index < TMacroSection::KeyedMacros
        ? QStringLiteral("Ctrl+%1").arg((index + 1) % TMacroSection::KeyedMacros)
        : QString();
}

QString ToolTip(const TMacro& macro, int index)
{
    // Indexed by TLineEnd, so the order must match the enum.
    static const QStringList Ends { QString(), QStringLiteral("CR"), QStringLiteral("LF"),
        QStringLiteral("CR LF") };
    QString how = macro.Hex ? QStringLiteral("hex") : QStringLiteral("text");
    if (!macro.Hex && macro.LineEnd != TLineEnd::None)
        how += QStringLiteral(", then ") + Ends[static_cast<int>(macro.LineEnd)];
    const QString key = KeyText(index);
    if (!key.isEmpty())
        how += QStringLiteral("; ") + key;
    // Both texts go in with one arg() call: chained calls would replace a "%2" that stands in the
    // body itself. A text body ending in CR at index 0 reads "(text, then CR; Ctrl+1)" below the
    // body.
    return QStringLiteral("%1\n(%2)").arg(macro.Body, how);
}

QPushButton* SmallButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Three share the column's width, narrower than a button's usual least width.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return button;
}

} // namespace

TMacroSection::TMacroSection(
    TMacroController& macros, TDialogs& dialogs, QWidget& window, QWidget* parent)
    : QGroupBox(QStringLiteral("Macros"), parent)
    , FMacros(macros)
    , FDialogs(dialogs)
    , FWindow(window)
{
    setObjectName(QStringLiteral("gbMacros"));
    QVBoxLayout* column = SectionColumn(*this);
    FGrid = new QGridLayout;
    FGrid->setSpacing(4);
    column->addLayout(FGrid);
    FNone = new QLabel(QStringLiteral("No macros yet"), this);
    FNone->setEnabled(false);
    column->addWidget(FNone);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    QPushButton* edit = SmallButton(QStringLiteral("Edit…"), "btnMacroEdit", this);
    edit->setToolTip(QStringLiteral("Add, change, delete and order the macros"));
    // Every letter of "Import" is another control's Alt key already.
    QPushButton* import = SmallButton(QStringLiteral("Import…"), "btnMacroImport", this);
    import->setToolTip(QStringLiteral("Use the macros of another file; edits are kept there"));
    QPushButton* exportTo = SmallButton(QStringLiteral("E&xport…"), "btnMacroExport", this);
    exportTo->setToolTip(QStringLiteral("Write the macros to a file of your choice"));
    for (QPushButton* button : { edit, import, exportTo })
        row->addWidget(button);
    column->addLayout(row);
    connect(edit, &QPushButton::clicked, this, &TMacroSection::Edit);
    connect(import, &QPushButton::clicked, this, &TMacroSection::Import);
    connect(exportTo, &QPushButton::clicked, this, &TMacroSection::Export);

    // All ten keys exist however few macros there are, so Press can be given an index past the
    // last macro.
    for (int i = 0; i < KeyedMacros; ++i) {
        auto* key = new QShortcut(
            QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + (i + 1) % 10)), &FWindow);
        // The shortcut belongs to the window; naming the section as context drops the connection
        // when the section goes.
        connect(key, &QShortcut::activated, this, [this, i] {
            FMacros.Press(i);
            ShowRunning();
        });
    }
    FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), &FWindow);
    // Enabled only while a macro runs, so that Escape otherwise stays free for the rest of the
    // window.
    FEscape->setEnabled(false);
    connect(FEscape, &QShortcut::activated, &FMacros, &TMacroController::Stop);
    connect(&FMacros, &TMacroController::MacrosChanged, this, &TMacroSection::Rebuild);
    connect(&FMacros, &TMacroController::RunningChanged, this, &TMacroSection::ShowRunning);
    Rebuild();
}

void TMacroSection::Rebuild()
{
    // Deleting a widget also takes it out of the grid, so the cells are free for the new buttons.
    for (QPushButton* button : FButtons)
        delete button;
    FButtons.clear();
    const auto& macros = FMacros.Macros();
    for (int i = 0; i < static_cast<int>(macros.size()); ++i) {
        auto* button = new QPushButton(macros[static_cast<size_t>(i)].Name, this);
        button->setObjectName(QStringLiteral("btnMacro%1").arg(i + 1));
        button->setCheckable(true);
        button->setToolTip(ToolTip(macros[static_cast<size_t>(i)], i));
        // A name too long for half the column shows its start.
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // A click toggles a checkable button by itself, whether or not Press started anything;
        // ShowRunning puts the real state back. The captured index holds because a changed list
        // gets new buttons.
        connect(button, &QPushButton::clicked, this, [this, i] {
            FMacros.Press(i);
            ShowRunning();
        });
        FGrid->addWidget(button, i / Columns, i % Columns);
        FButtons.push_back(button);
    }
    FNone->setVisible(macros.empty());
    ShowRunning();
}

void TMacroSection::ShowRunning()
{
    // An index that matches no button leaves them all up. setChecked does not emit clicked, so
    // this cannot press a macro.
    const int running = FMacros.RunningIndex();
    for (int i = 0; i < static_cast<int>(FButtons.size()); ++i)
        FButtons[static_cast<size_t>(i)]->setChecked(i == running);
    FEscape->setEnabled(FMacros.Running());
}

void TMacroSection::Edit()
{
    // The dialog works on its own copy and open() returns at once; edits arrive later through
    // Saved, or not at all if it is cancelled.
    auto* dialog = new TMacroDialog(FMacros.Macros(), &FWindow);
    connect(dialog, &TMacroDialog::Saved, &FMacros, &TMacroController::SetMacros);
    dialog->open();
}

void TMacroSection::Import()
{
    const QString path = FDialogs.OpenFileName(&FWindow);
    if (path.isEmpty())
        return;
    // Each entry stands for one line left out, so the list's size is the count shown and its text
    // the details.
    const QStringList problems = FMacros.UseFile(path);
    if (problems.isEmpty())
        return;
    FDialogs.MessageBox(&FWindow, QStringLiteral("Macros"),
        QStringLiteral("%1 line(s) of \"%2\" were left out; the other macros were read.")
            .arg(problems.size())
            .arg(QFileInfo(path).fileName()),
        TMessageIcon::Warning, problems.join(u'\n'));
}

void TMacroSection::Export()
{
    // Offers the file in use as the target, or macros.txt when there is none.
    const QString path = FDialogs.SaveFileName(&FWindow, QStringLiteral("Export macros"),
        FMacros.File().isEmpty() ? QStringLiteral("macros.txt") : FMacros.File());
    if (!path.isEmpty())
        FMacros.Export(path);
}
