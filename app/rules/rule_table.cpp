/*
 * Shows a list of rules as a table and turns clicks into calls on the subclass, which knows the
 * list. A button, a double click or a switch ends in a virtual method that may change the list;
 * Fill then rebuilds the rows from Count, IsOn and FillRow. FFilling keeps that rebuild from being
 * taken for the user's own switching. MakeTable has to run before the other methods, which use the
 * table it makes.
 */
#include "app/rules/rule_table.h"

#include "app/base/section_layout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TRuleTable::TRuleTable(const QString& title, const char* name, QWidget* parent)
    : QGroupBox(title, parent)
    , FColumn(SectionColumn(*this))
{
    setObjectName(QString::fromLatin1(name));
}

// Has to be called from the subclass's constructor, not this one's: it ends in Fill, whose virtual
// calls are still pure while the base is being built.
void TRuleTable::MakeTable(const TLook& look)
{
    FTable = new QTableWidget(0, static_cast<int>(look.Headers.size()), this);
    FTable->setObjectName(QString::fromLatin1(look.Table));
    FTable->setHorizontalHeaderLabels(look.Headers);
    FTable->verticalHeader()->hide();
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->horizontalHeader()->setSectionResizeMode(SwitchColumn, QHeaderView::ResizeToContents);
    for (int column = PatternColumn; column < FTable->columnCount(); ++column)
        FTable->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
    FTable->setMinimumHeight(90);
    FTable->setMaximumHeight(150);
    FColumn->addWidget(FTable);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto button = [this, row](const TButton& spec) {
        auto* made = new QPushButton(spec.Text, this);
        made->setObjectName(QString::fromLatin1(spec.Name));
        made->setToolTip(spec.Tip);
        // They share the column's width, narrower than a button's usual least width.
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(made, spec.Stretch);
        return made;
    };
    QPushButton* add = button(look.Add);
    FEdit = button(look.Edit);
    FDelete = button(look.Delete);
    // Without exactly two moves FUp and FDown both stay null, which is why ShowButtons tests only
    // FUp.
    if (look.Moves.size() == 2) {
        FUp = button(look.Moves[0]);
        FDown = button(look.Moves[1]);
        connect(FUp, &QPushButton::clicked, this, [this] { Move(-1); });
        connect(FDown, &QPushButton::clicked, this, [this] { Move(1); });
    }
    FColumn->addLayout(row);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(FEdit, &QPushButton::clicked, this, &TRuleTable::Edit);
    connect(FDelete, &QPushButton::clicked, this, &TRuleTable::Delete);
    connect(FTable, &QTableWidget::cellDoubleClicked, this, [this] { Edit(); });
    connect(FTable, &QTableWidget::cellChanged, this, &TRuleTable::ItemChanged);
    connect(FTable, &QTableWidget::itemSelectionChanged, this, &TRuleTable::ShowButtons);
    FSwitchTip = look.SwitchTip;
    Fill();
}

void TRuleTable::Fill()
{
    // Setting items emits cellChanged; without the flag, filling a switch would call SetOn and
    // change the list again.
    FFilling = true;
    const int current = FTable->currentRow();
    FTable->setRowCount(Count());
    for (int i = 0; i < FTable->rowCount(); ++i) {
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        on->setCheckState(IsOn(i) ? Qt::Checked : Qt::Unchecked);
        on->setToolTip(FSwitchTip);
        FTable->setItem(i, SwitchColumn, on);
        FillRow(i);
    }
    // The row number is kept, not the rule: with row 4 current and 4 rows left, min(4, 3) takes
    // the new last row. An empty table gives -1, no current row.
    FTable->setCurrentCell(std::min(current, FTable->rowCount() - 1), PatternColumn);
    // Called outright because the selection can stay the same while the row count changes, and the
    // Down button depends on both.
    ShowButtons();
    FFilling = false;
}

void TRuleTable::ShowButtons()
{
    const int row = FTable->currentRow();
    FEdit->setEnabled(row >= 0);
    FDelete->setEnabled(row >= 0);
    if (FUp) {
        FUp->setEnabled(row > 0);
        FDown->setEnabled(row >= 0 && row + 1 < FTable->rowCount());
    }
}

void TRuleTable::ItemChanged(int row, int column)
{
    if (FFilling || column != SwitchColumn)
        return;
    SetOn(row, FTable->item(row, SwitchColumn)->checkState() == Qt::Checked);
}

void TRuleTable::Edit()
{
    const int row = FTable->currentRow();
    if (row >= 0 && row < Count())
        EditRow(row);
}

void TRuleTable::Delete()
{
    const int row = FTable->currentRow();
    if (row >= 0 && row < Count())
        DeleteRow(row);
}

void TRuleTable::Move(int step)
{
    const int row = FTable->currentRow();
    const int to = row + step;
    // With 3 rules, row 0 and step -1 give -1, and row 2 and step 1 give 3; both moves are
    // dropped.
    if (row < 0 || row >= Count() || to < 0 || to >= Count())
        return;
    SwapRows(row, to);
    // The swap leaves the current row at the old place, so it is moved after the rule; a second
    // press then moves the same rule on.
    FTable->setCurrentCell(to, PatternColumn);
}
