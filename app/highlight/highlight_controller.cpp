/*
 * Holds the highlight rules and keeps the highlighter in step with them.
 */
#include "app/highlight/highlight_controller.h"

THighlightController::THighlightController(QObject* parent)
    : QObject(parent)
{
}

void THighlightController::SetRules(std::vector<THighlightRule> rules)
{
    if (rules.size() > std::size_t(THighlightLimits::MaxRules))
        rules.resize(std::size_t(THighlightLimits::MaxRules));
    // Compared after the cut, so rules beyond the limit alone cause no signal.
    if (rules == FRules)
        return;
    FRules = std::move(rules);
    FHighlighter.SetRules(FRules);
    emit RulesChanged();
}
