#pragma once

// The find bar over the receive pane: a text field, "Next", "Previous", "Match case", the match
// count ("3 of 17") and a close button. Ctrl+F on the window opens it, F3 and Shift+F3 (Enter
// and Shift+Enter in the field) step through the matches with wrap-around, Escape closes it and
// gives the focus back. The pane may keep receiving meanwhile: each step searches and counts the
// text as it is then. Used from the user-interface thread only.

#include "app/receive/find/pane_search.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TReceiveView;

class TFindBar : public QFrame {
    Q_OBJECT
public:
    // Made hidden as a child of the pane; the opening and stepping keys act anywhere in `window`.
    TFindBar(TReceiveView& pane, QWidget& window);

    // Shows the bar and puts the focus in the field, its text selected.
    void Open();
    // Hides the bar and gives the focus back to where it was before Open, else to the pane.
    void Close();
    // Selects the next or the previous match and scrolls it into view; opens the bar if hidden.
    void FindNext();
    void FindPrevious();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void AddShortcuts(QWidget& window);
    void Step(bool forward);
    void Search(qsizetype from);
    void ShowMatch(const TPaneSearch& search, const TPaneSearch::TStep& step);
    qsizetype Origin() const;
    void Place();

    TReceiveView& FPane;
    QLineEdit* FField = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FPrevious = nullptr;
    QCheckBox* FMatchCase = nullptr;
    QLabel* FCount = nullptr;
    QToolButton* FClose = nullptr;
    qsizetype FMatch = -1; // start of the match shown last, or -1
    QPointer<QWidget> FFocusBefore;
};
