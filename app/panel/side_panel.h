#pragma once
// The side panel: a column of sections (group boxes) at the right edge of the window, hidden at
// first. It places itself over the window's full height; the window keeps its own controls
// clear of it (its layout's right margin) and widens by Width when the panel is shown.

#include <QFrame>

class QGroupBox;
class QVBoxLayout;

class TSidePanel : public QFrame {
    Q_OBJECT
public:
    // Wide enough for the widest section beside the vertical scroll bar the column needs.
    static constexpr int Width = 240;

    // A child of `window`, following its size.
    explicit TSidePanel(QWidget& window);

    // Appends a section below the others; the panel owns it from then on. Sections beyond the
    // window's height scroll.
    void AddSection(QGroupBox* section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QWidget& FWindow;
    QVBoxLayout* FSections = nullptr; // owned by the panel's content widget
};
