/*
 * Makes the grid or column that holds a side panel section's controls, with the same margins and
 * gaps for both, and labels tied to a control. A layout belongs to the section it is made on.
 */
#include "app/base/section_layout.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int SideMargin = 6, TopMargin = 4, BottomMargin = 6;
constexpr int ColumnGap = 6, RowGap = 4;

} // namespace

QGridLayout* SectionGrid(QWidget& section)
{
    // Passing the section to the constructor installs the layout on it, so the section must not
    // have a layout yet.
    auto* grid = new QGridLayout(&section);
    grid->setContentsMargins(SideMargin, TopMargin, SideMargin, BottomMargin);
    grid->setHorizontalSpacing(ColumnGap);
    grid->setVerticalSpacing(RowGap);
    return grid;
}

QVBoxLayout* SectionColumn(QWidget& section)
{
    auto* column = new QVBoxLayout(&section);
    column->setContentsMargins(SideMargin, TopMargin, SideMargin, BottomMargin);
    column->setSpacing(RowGap);
    return column;
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
