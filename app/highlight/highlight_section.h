#pragma once
// The side panel's "Highlight" section: the ordered table of highlight rules, each with its own
// switch and shown in its colours, and Add, Edit, Delete and the moves up and down (the first
// rule that matches a range colours it).

#include <QGroupBox>

class QPushButton;
class QTableWidget;
class THighlightController;

class THighlightSection : public QGroupBox {
    Q_OBJECT
public:
    explicit THighlightSection(THighlightController& highlights, QWidget* parent = nullptr);

    void Add();
    void Edit();
    void Delete();
    // Moves the current rule one place earlier (-1) or later (+1).
    void Move(int step);

private:
    void Fill();
    void ItemChanged(int row, int column);
    void ShowButtons();

    THighlightController& FHighlights;
    QTableWidget* FTable;
    QPushButton* FEdit;
    QPushButton* FDelete;
    QPushButton* FUp;
    QPushButton* FDown;
    bool FFilling = false;
};
