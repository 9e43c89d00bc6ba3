/*
 * Supplies what is particular to the highlight table: the constructor hands the base class the
 * rule limit, captions and buttons, and FillRow turns one rule into a pattern cell drawn in that
 * rule's own colours.
 */
#include "app/highlight/highlight_section.h"

#include <QTableWidget>

namespace {

QString PatternText(const THighlightRule& rule)
{
    // The form tells the kinds apart: bytes 0D 0A show as "hex 0D 0A", a regex ab+ as "/ab+/".
    if (rule.Kind == THighlightRule::TKind::Bytes)
        return QStringLiteral("hex ") + rule.Pattern;
    return u'/' + rule.Pattern + u'/';
}

} // namespace

THighlightSection::THighlightSection(THighlightController& highlights, QWidget* parent)
    : TRuleSection(
        highlights, THighlightLimits::MaxRules, QStringLiteral("Highlight"), "gbHighlight", parent)
{
    MakeTable({ .Table = "twHighlight",
        .Headers = { QString(), QStringLiteral("Pattern (first match wins)") },
        .SwitchTip = QStringLiteral("This rule colours its matches"),
        .Add = { QStringLiteral("Add…"), "btnHighlightAdd", QString(), 3 },
        .Edit = { QStringLiteral("Edit…"), "btnHighlightEdit", QString(), 3 },
        .Delete = { QStringLiteral("Delete"), "btnHighlightDelete", QString(), 3 },
        .Moves
        = { { QStringLiteral("\u25B2"), "btnHighlightUp", QStringLiteral("Earlier: wins over"), 1 },
            { QStringLiteral("\u25BC"), "btnHighlightDown", QStringLiteral("Later"), 1 } } });
}

void THighlightSection::FillRow(int row)
{
    const THighlightRule& rule = Rule(row);
    auto* pattern = new QTableWidgetItem(PatternText(rule));
    pattern->setToolTip(PatternText(rule));
    // An invalid colour is not set, so the cell keeps the table's own.
    if (rule.Foreground.isValid())
        pattern->setForeground(rule.Foreground);
    if (rule.Background.isValid())
        pattern->setBackground(rule.Background);
    // The table takes ownership of the item.
    Table().setItem(row, PatternColumn, pattern);
}
