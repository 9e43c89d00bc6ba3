#pragma once
// The side panel's sections share one look: their margins and spacing, and labels that give
// their control's Alt key.

class QGridLayout;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The section's layout, made on it.
QGridLayout* SectionGrid(QWidget& section);
QVBoxLayout* SectionColumn(QWidget& section);
// A label for `buddy`: its mnemonic focuses the control.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);
