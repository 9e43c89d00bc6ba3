/*
 * Shows the controller's reply rules as a table and turns what the user does there into new rule
 * lists. Table row i stands for rule i, and Fill rebuilds all rows whenever the controller reports
 * RulesChanged. Edits never touch the controller's list in place: each handler copies Rules(),
 * changes the copy and hands it back through SetRules. Add and Edit do this later, when their
 * dialog emits Saved. FFilling keeps the changes Fill makes to the cells from coming back as user
 * edits.
 */
#include "app/replies/reply_section.h"

#include "app/replies/reply_controller.h"
#include "app/replies/reply_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These follow the order of the header labels set in the constructor.
constexpr int OnColumn = 0, PatternColumn = 1, ReplyColumn = 2;

// Marks the kind in the text itself: a Regex pattern a+ shows as /a+/, a Hex pattern 41 42 as "hex
// 41 42", and a Text pattern as it is.
QString PatternText(const TReplyRule& rule)
{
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

// The controller is kept by reference and must outlive the section.
TReplySection::TReplySection(TReplyController& replies, QWidget* parent)
    : QGroupBox(QStringLiteral("Replies"), parent)
    , FReplies(replies)
{
    setObjectName(QStringLiteral("gbReplies"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 6);
    column->setSpacing(4);
    FOn = new QCheckBox(QStringLiteral("Answer with the r&ules"), this);
    FOn->setObjectName(QStringLiteral("cbReplies"));
    FOn->setToolTip(QStringLiteral(
        "Off at every start. Above 20 replies in one second the rules switch themselves off"));
    column->addWidget(FOn);
    FTable = new QTableWidget(0, 3, this);
    FTable->setObjectName(QStringLiteral("twReplies"));
    FTable->setHorizontalHeaderLabels(
        { QString(), QStringLiteral("Pattern"), QStringLiteral("Reply") });
    FTable->verticalHeader()->hide();
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Texts change only through the dialog; the check boxes in the first column still answer to
    // clicks.
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->horizontalHeader()->setSectionResizeMode(OnColumn, QHeaderView::ResizeToContents);
    FTable->horizontalHeader()->setSectionResizeMode(PatternColumn, QHeaderView::Stretch);
    FTable->horizontalHeader()->setSectionResizeMode(ReplyColumn, QHeaderView::Stretch);
    FTable->setMinimumHeight(90);
    FTable->setMaximumHeight(150);
    column->addWidget(FTable);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto button = [this, row](const QString& text, const char* name) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        // Three share the column's width, narrower than a button's usual least width.
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(made);
        return made;
    };
    QPushButton* add = button(QStringLiteral("Add…"), "btnReplyAdd");
    FEdit = button(QStringLiteral("Edit…"), "btnReplyEdit");
    FDelete = button(QStringLiteral("Delete"), "btnReplyDelete");
    column->addLayout(row);

    // clicked comes from the user and not from setChecked, so the OnChanged connection below can
    // update the box without calling SetOn again.
    connect(FOn, &QCheckBox::clicked, &FReplies, &TReplyController::SetOn);
    connect(&FReplies, &TReplyController::OnChanged, FOn, &QCheckBox::setChecked);
    connect(&FReplies, &TReplyController::RulesChanged, this, &TReplySection::Fill);
    connect(add, &QPushButton::clicked, this, &TReplySection::Add);
    connect(FEdit, &QPushButton::clicked, this, &TReplySection::Edit);
    connect(FDelete, &QPushButton::clicked, this, &TReplySection::Delete);
    // The cell's position is dropped because Edit works on the current row, which the double click
    // has already set.
    connect(FTable, &QTableWidget::cellDoubleClicked, this, [this] { Edit(); });
    // This signal also fires for items that Fill sets, hence the FFilling test in ItemChanged.
    connect(FTable, &QTableWidget::cellChanged, this, &TReplySection::ItemChanged);
    connect(FTable, &QTableWidget::itemSelectionChanged, this, [this] {
        FEdit->setEnabled(FTable->currentRow() >= 0);
        FDelete->setEnabled(FTable->currentRow() >= 0);
    });
    // Comes last because Fill uses the table and both buttons.
    Fill();
}

void TReplySection::Fill()
{
    FFilling = true;
    // Read before the row count changes, since removing rows can move the current one.
    const int current = FTable->currentRow();
    const auto& rules = FReplies.Rules();
    FTable->setRowCount(static_cast<int>(rules.size()));
    for (int i = 0; i < static_cast<int>(rules.size()); ++i) {
        const TReplyRule& rule = rules[static_cast<size_t>(i)];
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        on->setCheckState(rule.On ? Qt::Checked : Qt::Unchecked);
        on->setToolTip(QStringLiteral("This rule answers"));
        FTable->setItem(i, OnColumn, on);
        auto* pattern = new QTableWidgetItem(PatternText(rule));
        pattern->setToolTip(PatternText(rule));
        FTable->setItem(i, PatternColumn, pattern);
        auto* reply = new QTableWidgetItem(rule.Reply);
        reply->setToolTip(rule.Reply);
        FTable->setItem(i, ReplyColumn, reply);
    }
    // Keeps the same row number where it can. With row 2 current and the rules cut from 3 to 2,
    // min(2, 1) picks row 1; with no rules left the result is -1 and no row is current.
    FTable->setCurrentCell(std::min(current, FTable->rowCount() - 1), PatternColumn);
    // Set here as well, because a fill that leaves the row at -1, such as the first one, brings no
    // selection change to do it.
    FEdit->setEnabled(FTable->currentRow() >= 0);
    FDelete->setEnabled(FTable->currentRow() >= 0);
    FFilling = false;
}

// Carries a rule's check box over to the rule. Changes made by Fill and those in the text columns
// are ignored.
void TReplySection::ItemChanged(int row, int column)
{
    if (FFilling || column != OnColumn)
        return;
    std::vector<TReplyRule> rules = FReplies.Rules();
    // The row serves as the rule index unchecked, which holds as long as Fill has kept the table
    // in step with the rules.
    rules[static_cast<size_t>(row)].On = FTable->item(row, OnColumn)->checkState() == Qt::Checked;
    FReplies.SetRules(std::move(rules));
}

// Opens an empty rule in the dialog, or does nothing once the list has reached MaxRules.
void TReplySection::Add()
{
    if (static_cast<qsizetype>(FReplies.Rules().size()) >= TReplyLimits::MaxRules)
        return;
    // open() does not wait for the dialog, so it lives on the heap and its result arrives through
    // Saved.
    auto* dialog = new TReplyDialog(TReplyRule {}, window());
    connect(dialog, &TReplyDialog::Saved, this, [this](const TReplyRule& rule) {
        std::vector<TReplyRule> rules = FReplies.Rules();
        rules.push_back(rule);
        FReplies.SetRules(std::move(rules));
        // The new rule was appended, so it is the last row once Fill has run.
        FTable->setCurrentCell(FTable->rowCount() - 1, PatternColumn);
    });
    dialog->open();
}

void TReplySection::Edit()
{
    const int row = FTable->currentRow();
    if (row < 0 || row >= static_cast<int>(FReplies.Rules().size()))
        return;
    auto* dialog = new TReplyDialog(FReplies.Rules()[static_cast<size_t>(row)], window());
    // The row is captured by value, so the rule goes back to where it was opened even if the
    // selection has moved since.
    connect(dialog, &TReplyDialog::Saved, this, [this, row](const TReplyRule& rule) {
        std::vector<TReplyRule> rules = FReplies.Rules();
        // The list may have become shorter while the dialog was open; the edited rule is then
        // dropped.
        if (row < static_cast<int>(rules.size()))
            rules[static_cast<size_t>(row)] = rule;
        FReplies.SetRules(std::move(rules));
    });
    dialog->open();
}

// Later rules move up by one, so after the refill the same row number holds the rule that followed
// the deleted one.
void TReplySection::Delete()
{
    const int row = FTable->currentRow();
    if (row < 0 || row >= static_cast<int>(FReplies.Rules().size()))
        return;
    std::vector<TReplyRule> rules = FReplies.Rules();
    rules.erase(rules.begin() + row);
    FReplies.SetRules(std::move(rules));
}
