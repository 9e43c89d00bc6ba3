#pragma once
// The rule table over a list of rules and the dialog that edits one. TRules has Rules(),
// SetRules(std::vector<TRule>) and the signal RulesChanged(); TDialog is made over a rule and
// its window, deletes itself when closed and emits Saved(const TRule&) for a rule to keep.
// Every change goes through SetRules, which fills the table again.

#include "app/rules/rule_table.h"

#include <QTableWidget>

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

template <typename TRules, typename TDialog> class TRuleSection : public TRuleTable {
public:
    using TRule = typename std::decay_t<decltype(std::declval<TRules&>().Rules())>::value_type;

    void Add() override
    {
        if (Count() >= FMaxRules)
            return;
        auto* dialog = new TDialog(TRule {}, window());
        connect(dialog, &TDialog::Saved, this, [this](const TRule& rule) {
            Change([&](std::vector<TRule>& rules) { rules.push_back(rule); });
            Table().setCurrentCell(Table().rowCount() - 1, PatternColumn);
        });
        dialog->open();
    }

protected:
    TRuleSection(
        TRules& rules, int maxRules, const QString& title, const char* name, QWidget* parent)
        : TRuleTable(title, name, parent)
        , FRules(rules)
        , FMaxRules(maxRules)
    {
        connect(&FRules, &TRules::RulesChanged, this, &TRuleSection::Fill);
    }

    const TRule& Rule(int row) const { return FRules.Rules()[static_cast<std::size_t>(row)]; }
    int Count() const override { return static_cast<int>(FRules.Rules().size()); }
    bool IsOn(int row) const override { return Rule(row).On; }

    void SetOn(int row, bool on) override
    {
        Change([&](std::vector<TRule>& rules) { rules[static_cast<std::size_t>(row)].On = on; });
    }
    void EditRow(int row) override
    {
        auto* dialog = new TDialog(Rule(row), window());
        connect(dialog, &TDialog::Saved, this, [this, row](const TRule& rule) {
            Change([&](std::vector<TRule>& rules) {
                if (row < static_cast<int>(rules.size()))
                    rules[static_cast<std::size_t>(row)] = rule;
            });
        });
        dialog->open();
    }
    void DeleteRow(int row) override
    {
        Change([&](std::vector<TRule>& rules) { rules.erase(rules.begin() + row); });
    }
    void SwapRows(int row, int to) override
    {
        Change([&](std::vector<TRule>& rules) {
            std::swap(rules[static_cast<std::size_t>(row)], rules[static_cast<std::size_t>(to)]);
        });
    }

private:
    template <typename TChange> void Change(TChange change)
    {
        std::vector<TRule> rules = FRules.Rules();
        change(rules);
        FRules.SetRules(std::move(rules));
    }

    TRules& FRules;
    int FMaxRules;
};
