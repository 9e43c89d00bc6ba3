#pragma once
// The highlight rules of the receive pane: kept in order, made ready for drawing, remembered as
// text in the settings.

#include "app/highlight/highlight_rule.h"
#include "app/highlight/highlighter.h"

#include <QObject>

#include <vector>

class THighlightController : public QObject {
    Q_OBJECT
public:
    explicit THighlightController(QObject* parent = nullptr);

    const std::vector<THighlightRule>& Rules() const { return FRules; }
    // Takes the first MaxRules; RulesChanged follows a change.
    void SetRules(std::vector<THighlightRule> rules);
    const THighlighter& Highlighter() const { return FHighlighter; }
    // As kept in the settings.
    QString Text() const { return HighlightRulesText(FRules); }
    void SetText(const QString& text) { SetRules(ReadHighlightRules(text)); }

signals:
    void RulesChanged();

private:
    std::vector<THighlightRule> FRules;
    THighlighter FHighlighter;
};
