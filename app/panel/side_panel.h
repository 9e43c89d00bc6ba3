#pragma once
// The side panel: a column of sections (group boxes) at the right edge of the window, hidden at
// first, under an index of links, one per section, that scroll the column to it. The column
// scrolls; the index stays in view, so every section can be reached whatever the height. It
// places itself over the window's height above the window's bottom row; the window keeps its
// upper part clear of it and widens by Width when the panel is shown.

#include <QFrame>

class QAbstractButton;
class QGroupBox;
class QScrollArea;
class QVBoxLayout;

class TSidePanel : public QFrame {
    Q_OBJECT
public:
    // Wide enough for the widest section beside the vertical scroll bar the column needs.
    static constexpr int Width = 240;

    // A child of `window`, following its size.
    explicit TSidePanel(QWidget& window);

    // Appends a section below the others, with its link (its title) at the end of the index;
    // the panel owns it from then on.
    void AddSection(QGroupBox* section);
    // Ends the panel at the top of `bottom`, a row of the window below it, following that row.
    void KeepAbove(QWidget& bottom);
    // Scrolls the column so that `section` starts at its top (or the column's end is reached).
    void ShowSection(QGroupBox* section);
    // The link that shows `section`; null for a section not in the panel.
    QAbstractButton* LinkTo(const QGroupBox* section) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    void AddLink(QGroupBox* section);
    // Marks the link of the section at the column's top.
    void MarkCurrent();

    QWidget& FWindow;
    QWidget* FBottom = nullptr;
    QGroupBox* FAsked = nullptr; // the section last scrolled to
    QScrollArea* FScroll = nullptr;
    QVBoxLayout* FIndex = nullptr; // rows of links, owned by the panel
    QVBoxLayout* FSections = nullptr; // owned by the panel's content widget
    QList<QPair<QGroupBox*, QAbstractButton*>> FLinks;
};
