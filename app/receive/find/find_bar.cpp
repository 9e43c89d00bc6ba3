/*
 * Lays a small search panel over the receive pane's top right corner and keeps its count label and
 * the pane's selection in step with the latest search. Typing and the case box go through Search,
 * which may stay on the current match, while the buttons, shortcuts and Enter go through Step,
 * which moves off it. Both build a fresh TPaneSearch from the controls and hand the result to
 * ShowMatch, which records the match in FMatch as the start point for the next search.
 */
#include "app/receive/find/find_bar.h"

#include "app/receive/find/pane_search.h"
#include "app/receive/pane/receive_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace {

constexpr int Inset = 2; // from the pane's top and right edges

} // namespace

TFindBar::TFindBar(TReceiveView& pane, QWidget& window)
    : QFrame(&pane)
    , FPane(pane)
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    BuildControls();
    AddShortcuts(window);
    // A child widget does not follow its parent's size by itself, so the filter watches the pane
    // and calls Place.
    pane.installEventFilter(this);
    hide();
}

void TFindBar::BuildControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(4);
    FField = new QLineEdit(this);
    FField->setObjectName(QStringLiteral("edFind"));
    FField->setPlaceholderText(QStringLiteral("Find"));
    FField->setMinimumWidth(120);
    FField->installEventFilter(this);
    FNext = new QPushButton(QStringLiteral("Next"), this);
    FNext->setObjectName(QStringLiteral("btnFindNext"));
    FPrevious = new QPushButton(QStringLiteral("Previous"), this);
    FPrevious->setObjectName(QStringLiteral("btnFindPrevious"));
    FMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    FMatchCase->setObjectName(QStringLiteral("cbFindCase"));
    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("lblFindCount"));
    // The bar is sized in Place and not when the count changes, so the label reserves room for a
    // long count beforehand.
    FCount->setMinimumWidth(FCount->fontMetrics().horizontalAdvance(QStringLiteral("888 of 8888")));
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("btnFindClose"));
    FClose->setText(QStringLiteral("\u00D7"));
    FClose->setToolTip(QStringLiteral("Close (Escape)"));
    FClose->setAutoRaise(true);
    for (QWidget* control :
        std::initializer_list<QWidget*> { FField, FNext, FPrevious, FMatchCase, FCount, FClose })
        layout->addWidget(control);
    connect(FNext, &QPushButton::clicked, this, &TFindBar::FindNext);
    connect(FPrevious, &QPushButton::clicked, this, &TFindBar::FindPrevious);
    connect(FClose, &QToolButton::clicked, this, &TFindBar::Close);
    // Typing searches on from the match shown, so a growing needle stays on the same place.
    connect(
        FField, &QLineEdit::textChanged, this, [this] { Search(FMatch >= 0 ? FMatch : Origin()); });
    connect(
        FMatchCase, &QCheckBox::toggled, this, [this] { Search(FMatch >= 0 ? FMatch : Origin()); });
}

void TFindBar::AddShortcuts(QWidget& window)
{
    const struct {
        QKeySequence keys;
        void (TFindBar::*handler)();
    } shortcuts[] = { { QKeySequence(Qt::CTRL | Qt::Key_F), &TFindBar::Open },
        { QKeySequence(Qt::Key_F3), &TFindBar::FindNext },
        { QKeySequence(Qt::SHIFT | Qt::Key_F3), &TFindBar::FindPrevious } };
    for (const auto& s : shortcuts) {
        // The shortcut's parent is the window because a shortcut whose parent widget is hidden
        // does not fire, and these must work with the bar closed.
        auto* shortcut = new QShortcut(s.keys, &window);
        connect(shortcut, &QShortcut::activated, this, s.handler);
    }
}

void TFindBar::Open()
{
    QWidget* focus = QApplication::focusWidget();
    // Pressing the key again while the bar is open keeps the widget remembered first, so Close
    // does not hand the focus back to the bar itself.
    if (!isVisible() && focus && !isAncestorOf(focus))
        FFocusBefore = focus;
    Place();
    show();
    raise();
    FField->setFocus(Qt::ShortcutFocusReason);
    FField->selectAll();
}

void TFindBar::Close()
{
    hide();
    // The QPointer turns null if the remembered widget is deleted while the bar is open; the pane
    // then gets the focus.
    QWidget* back = FFocusBefore ? FFocusBefore.data() : &FPane;
    back->setFocus(Qt::OtherFocusReason);
    FFocusBefore = nullptr;
}

void TFindBar::FindNext()
{
    Step(true);
}

void TFindBar::FindPrevious()
{
    Step(false);
}

void TFindBar::Step(bool forward)
{
    if (!isVisible())
        Open();
    const TPaneSearch search(FField->text(), FMatchCase->isChecked());
    // The pane's text may have become shorter since the last search, so a match start past its end
    // gives way to Origin. Forward steps start at FMatch + 1, not after the whole match, so
    // overlapping matches are visited too: for "aa" in "aaa" the step from 0 goes to 1.
    const bool current = FMatch >= 0 && FMatch < FPane.TextLength();
    ShowMatch(search,
        forward ? search.StepNext(FPane.Content(), current ? FMatch + 1 : Origin())
                : search.StepPrevious(FPane.Content(), current ? FMatch : Origin()));
}

void TFindBar::Search(qsizetype from)
{
    const TPaneSearch search(FField->text(), FMatchCase->isChecked());
    ShowMatch(search, search.StepNext(FPane.Content(), from));
}

void TFindBar::ShowMatch(const TPaneSearch& search, const TPaneSearch::TStep& step)
{
    FMatch = step.Match;
    if (search.Length() == 0) {
        FCount->clear();
        return;
    }
    // The pane's selection is left alone here, so while it stands Origin still leads back to the
    // last match shown.
    if (step.Match < 0) {
        FCount->setText(QStringLiteral("No matches"));
        return;
    }
    // Rank counts from 0, so rank 2 of 17 matches reads "3 of 17".
    FCount->setText(QStringLiteral("%1 of %2").arg(step.Rank + 1).arg(step.Total));
    FPane.SetSelection(step.Match, step.Match + search.Length());
    FPane.ScrollToPosition(step.Match);
}

// Where a search without a match shown starts: the selection, else the first row in view.
qsizetype TFindBar::Origin() const
{
    if (FPane.HasSelection())
        return FPane.SelectionStart();
    return FPane.PositionAt(QPoint(0, 0));
}

void TFindBar::Place()
{
    adjustSize();
    const QRect area = FPane.viewport()->geometry();
    // QRect::right() is the last column inside, hence the + 1: in a viewport 400 wide starting at
    // 0, a bar 300 wide goes to 399 + 1 - 300 - 2 = 98. In a pane narrower than the bar, the left
    // end with the field stays in view.
    move(std::max(0, area.right() + 1 - width() - Inset), area.top() + Inset);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FPane && event->type() == QEvent::Resize && isVisible())
        Place();
    if (watched == FField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Step(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Gets Escape when a control other than the field has the focus and passes the key up; the field's
// own Escape is taken in eventFilter.
void TFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        Close();
    else
        QFrame::keyPressEvent(event);
}
