/*
 * Edits one highlight rule in a form of pattern rows and two colour boxes. The constructor fills
 * the controls from the rule, and Rule() builds a new one from them, both for the check in
 * Problem() and for the Saved signal. The colour boxes carry their colours as item data, so the
 * names shown are never parsed.
 */
#include "app/highlight/highlight_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPixmap>

#include <utility>

namespace {

// Written as 0xRRGGBB; fromRgb ignores the alpha byte, so the colours come out opaque.
constexpr std::pair<const char*, unsigned> Colours[] = {
    { "Red", 0xC00000 },
    { "Green", 0x008000 },
    { "Blue", 0x0040C0 },
    { "Orange", 0xC06000 },
    { "Magenta", 0xA000A0 },
    { "Cyan", 0x008080 },
    { "Black", 0x000000 },
    { "White", 0xFFFFFF },
    { "Yellow", 0xFFE060 },
    { "Light red", 0xFFC0C0 },
    { "Light green", 0xC0F0C0 },
    { "Light blue", 0xC0D8FF },
    { "Grey", 0xC8C8C8 },
};

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

QComboBox* HighlightColourBox(const QColor& current, const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(QStringLiteral("None"), QColor());
    for (const auto& [colourName, rgb] : Colours)
        box->addItem(
            Swatch(QColor::fromRgb(rgb)), QString::fromLatin1(colourName), QColor::fromRgb(rgb));
    int index = box->findData(current);
    // A colour outside the table gets an entry under its hex name, so that opening and saving a
    // rule does not lose it. #123456, for example, lands at index 14, after "None" and the
    // thirteen named colours.
    if (index < 0 && current.isValid()) {
        box->addItem(Swatch(current), current.name(), current);
        index = box->count() - 1;
    }
    box->setCurrentIndex(std::max(0, index));
    return box;
}

// The rule's on state has no control here; it is carried in FOn and given back unchanged by
// Rule().
THighlightDialog::THighlightDialog(const THighlightRule& rule, QWidget* parent)
    : TRuleDialog("HighlightDialog", QStringLiteral("Highlight rule"), parent)
    , FOn(rule.On)
{
    // The kind goes in as an index and is cast back in Rule(), so these names must stand in the
    // order of TKind's values.
    AddPatternRows("cmbHighlightKind",
        { QStringLiteral("Regex (text rows)"), QStringLiteral("Hex bytes, ?? for any (hex rows)") },
        static_cast<int>(rule.Kind), "edHighlightPattern", rule.Pattern);
    QFormLayout* form = Form();
    FForeground = HighlightColourBox(rule.Foreground, "cmbHighlightText", this);
    form->addRow(QStringLiteral("&Text colour"), FForeground);
    FBackground = HighlightColourBox(rule.Background, "cmbHighlightBack", this);
    form->addRow(QStringLiteral("&Background"), FBackground);
    EndForm("lblHighlightProblem");
}

THighlightRule THighlightDialog::Rule() const
{
    return { FOn, static_cast<THighlightRule::TKind>(Kind()), Pattern(),
        FForeground->currentData().value<QColor>(), FBackground->currentData().value<QColor>() };
}

QString THighlightDialog::Problem() const
{
    const THighlightRule rule = Rule();
    // The pattern's problem is told first. The need for a colour is checked only here, so
    // ReadHighlightRules still keeps a rule that has none.
    const QString problem = HighlightRuleProblem(rule);
    if (problem.isEmpty() && !rule.Foreground.isValid() && !rule.Background.isValid())
        return QStringLiteral("choose a text colour or a background");
    return problem;
}
