#include "app/highlight/highlight_section.h"

#include "app/highlight/highlight_controller.h"
#include "app/highlight/highlight_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int OnColumn = 0, PatternColumn = 1;

QString PatternText(const THighlightRule& rule)
{
    if (rule.Kind == THighlightRule::TKind::Bytes)
        return QStringLiteral("hex ") + rule.Pattern;
    return u'/' + rule.Pattern + u'/';
}

} // namespace

THighlightSection::THighlightSection(THighlightController& highlights, QWidget* parent)
    : QGroupBox(QStringLiteral("Highlight"), parent)
    , FHighlights(highlights)
{
    setObjectName(QStringLiteral("gbHighlight"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 6);
    column->setSpacing(4);
    FTable = new QTableWidget(0, 2, this);
    FTable->setObjectName(QStringLiteral("twHighlight"));
    FTable->setHorizontalHeaderLabels({ QString(), QStringLiteral("Pattern (first match wins)") });
    FTable->verticalHeader()->hide();
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->horizontalHeader()->setSectionResizeMode(OnColumn, QHeaderView::ResizeToContents);
    FTable->horizontalHeader()->setSectionResizeMode(PatternColumn, QHeaderView::Stretch);
    FTable->setMinimumHeight(90);
    FTable->setMaximumHeight(150);
    column->addWidget(FTable);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto button = [this, row](const QString& text, const char* name, const QString& tip) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setToolTip(tip);
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(made, text.size() > 1 ? 3 : 1);
        return made;
    };
    QPushButton* add = button(QStringLiteral("Add…"), "btnHighlightAdd", QString());
    FEdit = button(QStringLiteral("Edit…"), "btnHighlightEdit", QString());
    FDelete = button(QStringLiteral("Delete"), "btnHighlightDelete", QString());
    FUp = button(QStringLiteral("\u25B2"), "btnHighlightUp", QStringLiteral("Earlier: wins over"));
    FDown = button(QStringLiteral("\u25BC"), "btnHighlightDown", QStringLiteral("Later"));
    column->addLayout(row);

    connect(&FHighlights, &THighlightController::RulesChanged, this, &THighlightSection::Fill);
    connect(add, &QPushButton::clicked, this, &THighlightSection::Add);
    connect(FEdit, &QPushButton::clicked, this, &THighlightSection::Edit);
    connect(FDelete, &QPushButton::clicked, this, &THighlightSection::Delete);
    connect(FUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(FDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(FTable, &QTableWidget::cellDoubleClicked, this, [this] { Edit(); });
    connect(FTable, &QTableWidget::cellChanged, this, &THighlightSection::ItemChanged);
    connect(FTable, &QTableWidget::itemSelectionChanged, this, &THighlightSection::ShowButtons);
    Fill();
}

void THighlightSection::Fill()
{
    FFilling = true;
    const int current = FTable->currentRow();
    const auto& rules = FHighlights.Rules();
    FTable->setRowCount(static_cast<int>(rules.size()));
    for (int i = 0; i < static_cast<int>(rules.size()); ++i) {
        const THighlightRule& rule = rules[static_cast<size_t>(i)];
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        on->setCheckState(rule.On ? Qt::Checked : Qt::Unchecked);
        on->setToolTip(QStringLiteral("This rule colours its matches"));
        FTable->setItem(i, OnColumn, on);
        auto* pattern = new QTableWidgetItem(PatternText(rule));
        pattern->setToolTip(PatternText(rule));
        if (rule.Foreground.isValid())
            pattern->setForeground(rule.Foreground);
        if (rule.Background.isValid())
            pattern->setBackground(rule.Background);
        FTable->setItem(i, PatternColumn, pattern);
    }
    FTable->setCurrentCell(std::min(current, FTable->rowCount() - 1), PatternColumn);
    ShowButtons();
    FFilling = false;
}

void THighlightSection::ShowButtons()
{
    const int row = FTable->currentRow();
    FEdit->setEnabled(row >= 0);
    FDelete->setEnabled(row >= 0);
    FUp->setEnabled(row > 0);
    FDown->setEnabled(row >= 0 && row + 1 < FTable->rowCount());
}

void THighlightSection::ItemChanged(int row, int column)
{
    if (FFilling || column != OnColumn)
        return;
    std::vector<THighlightRule> rules = FHighlights.Rules();
    rules[static_cast<size_t>(row)].On = FTable->item(row, OnColumn)->checkState() == Qt::Checked;
    FHighlights.SetRules(std::move(rules));
}

void THighlightSection::Add()
{
    if (static_cast<int>(FHighlights.Rules().size()) >= THighlightLimits::MaxRules)
        return;
    auto* dialog = new THighlightDialog(THighlightRule {}, window());
    connect(dialog, &THighlightDialog::Saved, this, [this](const THighlightRule& rule) {
        std::vector<THighlightRule> rules = FHighlights.Rules();
        rules.push_back(rule);
        FHighlights.SetRules(std::move(rules));
        FTable->setCurrentCell(FTable->rowCount() - 1, PatternColumn);
    });
    dialog->open();
}

void THighlightSection::Edit()
{
    const int row = FTable->currentRow();
    if (row < 0 || row >= static_cast<int>(FHighlights.Rules().size()))
        return;
    auto* dialog = new THighlightDialog(FHighlights.Rules()[static_cast<size_t>(row)], window());
    connect(dialog, &THighlightDialog::Saved, this, [this, row](const THighlightRule& rule) {
        std::vector<THighlightRule> rules = FHighlights.Rules();
        if (row < static_cast<int>(rules.size()))
            rules[static_cast<size_t>(row)] = rule;
        FHighlights.SetRules(std::move(rules));
    });
    dialog->open();
}

void THighlightSection::Delete()
{
    const int row = FTable->currentRow();
    if (row < 0 || row >= static_cast<int>(FHighlights.Rules().size()))
        return;
    std::vector<THighlightRule> rules = FHighlights.Rules();
    rules.erase(rules.begin() + row);
    FHighlights.SetRules(std::move(rules));
}

void THighlightSection::Move(int step)
{
    const int row = FTable->currentRow();
    const int to = row + step;
    const int count = static_cast<int>(FHighlights.Rules().size());
    if (row < 0 || row >= count || to < 0 || to >= count)
        return;
    std::vector<THighlightRule> rules = FHighlights.Rules();
    std::swap(rules[static_cast<size_t>(row)], rules[static_cast<size_t>(to)]);
    FHighlights.SetRules(std::move(rules));
    FTable->setCurrentCell(to, PatternColumn);
}
