// The find bar over the receive pane, and the pane's context menu.

#include "window_fixture.h"

#include "app/receive/pane/receive_view.h"
#include "app/receive/receive_controller.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

// "alpha Beta gamma\nBETA delta beta\n": "beta" in any case at 6, 17 and 28.
const QByteArray Lines("alpha Beta gamma\r\nBETA delta beta\r\n");

} // namespace

// Drives the find bar with key presses and mouse clicks on a real window and compares what the
// pane selects and what the count label says. FindTest types a needle through Find and reads the
// outcome back as a pair of match start and count text, so a wrong position and a wrong number
// both show. Most of its text comes through a pseudo-terminal and so passes the receiving code
// first. PaneMenuTest, further down, builds the pane's context menu and triggers its items by
// their text. The helpers use fatal assertions, which leave just the helper, so callers wrap them
// in ASSERT_NO_FATAL_FAILURE.
class FindTest : public WindowTest {
protected:
    // The window has to be active before keys are sent: Find compares QApplication::focusWidget()
    // with the field, and that is null while no window of the application has the focus.
    void Open()
    {
        MakeWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        OpenPty(FPty);
    }
    QFrame* Bar() { return TFormControls::Find<QFrame>(Window(), "FindBar"); }
    QLineEdit* Field() { return TFormControls::Find<QLineEdit>(Window(), "edFind"); }
    QString Count() { return TFormControls::Find<QLabel>(Window(), "lblFindCount")->text(); }
    QCheckBox* MatchCase() { return TFormControls::Find<QCheckBox>(Window(), "cbFindCase"); }
    QPushButton* Button(const char* name)
    {
        return TFormControls::Find<QPushButton>(Window(), name);
    }
    TReceiveView& Pane() { return *Ui().Memo1; }
    qsizetype Selected() { return Pane().SelectionStart(); }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
    }
    // Opens the bar with Ctrl+F and types `needle`.
    void Find(const QString& needle)
    {
        // The key goes to the window, not the field, so the shortcut itself must show the bar and
        // move the focus.
        Key(&Window(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(Bar()->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), Field());
        // Typed one character at a time, so the search follows a growing needle; the checks after
        // it see the state for the whole needle.
        QTest::keyClicks(Field(), needle);
    }
    // The start of the selected match and the count shown.
    std::pair<qsizetype, QString> Shown() { return { Selected(), Count() }; }
    using TShown = std::pair<qsizetype, QString>;

    TPtyMaster FPty;
};

TEST_F(FindTest, StepsBothWaysWithWrapAndEscapeGivesTheFocusBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, Lines));
    EXPECT_FALSE(Bar()->isVisible());
    // Gives the send pane the focus before the bar opens, so that the Escape below has a known
    // widget to return it to.
    Ui().Memo2->setFocus();
    ASSERT_NO_FATAL_FAILURE(Find(u"beta"_qs));
    EXPECT_EQ(Shown(), TShown(6, u"1 of 3"_qs));
    EXPECT_EQ(Pane().SelectedText(), u"Beta"_qs);

    // The rows run in order and each starts from the match the row before left selected: 6, 17,
    // 28, round to 6, back round to 28, 17, 6, and 17 again. Moving or removing a row changes what
    // the later ones must expect.
    const struct {
        const char* step;
        std::function<void()> act;
        TShown after;
    } steps[] = {
        { "F3", [&] { Key(Field(), Qt::Key_F3); }, { 17, u"2 of 3"_qs } },
        { "Enter", [&] { Key(Field(), Qt::Key_Return); }, { 28, u"3 of 3"_qs } },
        { "Next wraps", [&] { QTest::mouseClick(Button("btnFindNext"), Qt::LeftButton); },
            { 6, u"1 of 3"_qs } },
        { "Shift+F3 wraps", [&] { Key(Field(), Qt::Key_F3, Qt::ShiftModifier); },
            { 28, u"3 of 3"_qs } },
        { "Previous", [&] { QTest::mouseClick(Button("btnFindPrevious"), Qt::LeftButton); },
            { 17, u"2 of 3"_qs } },
        { "Shift+Enter", [&] { Key(Field(), Qt::Key_Return, Qt::ShiftModifier); },
            { 6, u"1 of 3"_qs } },
        { "F3 from the send pane", [&] { Key(Ui().Memo2, Qt::Key_F3); }, { 17, u"2 of 3"_qs } },
    };
    // The selected text is compared in lower case because the three matches are spelled Beta, BETA
    // and beta.
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(Shown(), s.after) << s.step;
        EXPECT_EQ(Pane().SelectedText().toLower(), u"beta"_qs) << s.step;
    }

    // The clicks on the buttons may have moved the focus, so it is put back in the field before
    // Escape is sent there.
    Field()->setFocus();
    Key(Field(), Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Ui().Memo2);
    // Ctrl+F again selects the old needle, so typing replaces it.
    ASSERT_NO_FATAL_FAILURE(Find(u"gamma"_qs));
    EXPECT_EQ(Field()->text(), u"gamma"_qs);
    // "gamma" follows "alpha " and "Beta ", 6 + 5 characters, so it starts at 11. The match last
    // selected was at 17, so the new search also has to find text before it.
    EXPECT_EQ(Shown(), TShown(11, u"1 of 1"_qs));
}

TEST_F(FindTest, MatchCaseAndNoMatch)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, Lines));
    ASSERT_NO_FATAL_FAILURE(Find(u"BETA"_qs));
    EXPECT_EQ(Shown(), TShown(6, u"1 of 3"_qs));
    // The click alone must search again, with no step in between: of the three matches just the
    // BETA at 17 has this case.
    MatchCase()->click();
    EXPECT_EQ(Shown(), TShown(17, u"1 of 1"_qs));
    // With a single match a step wraps onto the same one, and the count stays at 1 of 1.
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Shown(), TShown(17, u"1 of 1"_qs));

    // The needle is now "BETAX", with match case still on.
    QTest::keyClicks(Field(), u"X"_qs);
    EXPECT_EQ(Count(), u"No matches"_qs);
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Count(), u"No matches"_qs);
    EXPECT_EQ(Pane().SelectedText(), u"BETA"_qs) << "the last match stays selected";
    // An empty needle is not a failed search: the count is blank instead of "No matches".
    Field()->clear();
    EXPECT_EQ(Count(), QString());
}

TEST_F(FindTest, HexDisplayIsSearchedAsShown)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Ui().cbRecHex->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("\r\nA\r\n")));
    // CR and LF are shown as bytes here and break no line. A byte takes three characters, so the
    // second 0D, the fourth byte, starts at 3 * 3 = 9.
    ASSERT_EQ(Pane().PlainText(), u"0D 0A 41 0D 0A "_qs);
    ASSERT_NO_FATAL_FAILURE(Find(u"0d 0a"_qs));
    EXPECT_EQ(Shown(), TShown(0, u"1 of 2"_qs));
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Shown(), TShown(9, u"2 of 2"_qs));
    // A needle may begin in the middle of a byte: "A 4" is the second digit of 0A at 4, the space,
    // and the first digit of 41.
    Field()->setText(u"a 4"_qs);
    EXPECT_EQ(Shown(), TShown(4, u"1 of 1"_qs));
    EXPECT_EQ(Pane().SelectedText(), u"A 4"_qs);
}

// The pane goes on receiving with the bar open; the next step counts what is there then.
TEST_F(FindTest, TheNextStepCountsWhatArrivedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, Lines));
    ASSERT_NO_FATAL_FAILURE(Find(u"beta"_qs));
    Key(Field(), Qt::Key_F3);
    ASSERT_EQ(Shown(), TShown(17, u"2 of 3"_qs));
    // The pane holds 33 characters by now, 17 for the first line and 16 for the second with their
    // line feeds, so the new match starts at 33. The step after it goes on from 17 to 28 and
    // counts four matches.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "beta again\r\n"));
    EXPECT_TRUE(Bar()->isVisible());
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Shown(), TShown(28, u"3 of 4"_qs));
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Shown(), TShown(33, u"4 of 4"_qs));
    // A cleared pane: the step starts afresh.
    QTest::mouseClick(Ui().Button6, Qt::LeftButton);
    // The old selection at 33 lies beyond this shorter text; the match is the one at 3, after "xx
    // ".
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "xx beta\r\n"));
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Shown(), TShown(3, u"1 of 1"_qs));
}

TEST_F(FindTest, AMatchOutOfViewIsScrolledIntoView)
{
    MakeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QString text;
    for (int line = 0; line < 400; ++line)
        text += line == 20 || line == 350 ? u"the needle\n"_qs : u"hay\n"_qs;
    // Put straight into the pane, without a port; the needles stand in rows 20 and 350 of 400.
    Pane().AppendText(text);
    QScrollBar* bar = Pane().verticalScrollBar();
    // Whole rows that fit in the view. The scroll bar's value is taken as the top row, so a row is
    // in view when value <= row < value + rows.
    const int rows = Pane().viewport()->height() / Pane().RowHeight();
    // A top row below 350 means that both needles are above the view, so neither check can pass
    // without scrolling.
    ASSERT_GT(bar->value(), 350) << "the pane follows its end";
    ASSERT_NO_FATAL_FAILURE(Find(u"NEEDLE"_qs));
    EXPECT_EQ(Count(), u"1 of 2"_qs);
    EXPECT_LE(bar->value(), 20);
    EXPECT_GT(bar->value() + rows, 20);
    Key(Field(), Qt::Key_F3);
    EXPECT_EQ(Count(), u"2 of 2"_qs);
    EXPECT_LE(bar->value(), 350);
    EXPECT_GT(bar->value() + rows, 350);
}

class PaneMenuTest : public WindowTest {
protected:
    // Separators are left out, so an index into the result counts commands alone.
    QStringList Items(QMenu& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                texts << action->text();
        return texts;
    }
    // Returns null after recording a failure when no item has this text, so the caller must check
    // the pointer before using it.
    QAction* Item(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }
    // Builds a new menu for each command, so whether the item is enabled is read after the
    // commands before it have acted. The caller owns the menu, and the unique_ptr deletes it after
    // the trigger.
    void Trigger(const QString& text)
    {
        const std::unique_ptr<QMenu> menu(Window().CreatePaneMenu(nullptr));
        QAction* action = Item(*menu, text);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
    }
};

TEST_F(PaneMenuTest, HoldsThePaneCommandsAndEachActs)
{
    MakeWindow();
    const std::unique_ptr<QMenu> menu(Window().CreatePaneMenu(nullptr));
    EXPECT_EQ(Items(*menu),
        QStringList({ u"Copy"_qs, u"Select All"_qs, u"Find\u2026"_qs, u"Clear"_qs, u"Save Data"_qs,
            u"Plot\u2026"_qs }));
    Ui().Memo1->AppendText(u"one\ntwo"_qs);
    // A known text on the clipboard, so that the check after Copy cannot pass on something left
    // there earlier.
    QGuiApplication::clipboard()->setText(u"before"_qs);

    ASSERT_NO_FATAL_FAILURE(Trigger(u"Select All"_qs));
    EXPECT_EQ(Ui().Memo1->SelectedText(), u"one\ntwo"_qs);
    ASSERT_NO_FATAL_FAILURE(Trigger(u"Copy"_qs));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"one\ntwo"_qs);

    ASSERT_NO_FATAL_FAILURE(Trigger(u"Save Data"_qs));
    QFile saved(Ui().edPath->text() + u"Rec251231230759.txt"_qs);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The pane's line feed is written to the file as CR LF, and no line end is added after the
    // last row.
    EXPECT_EQ(saved.readAll(), QByteArray("one\r\ntwo"));
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, u"Info"_qs);

    ASSERT_NO_FATAL_FAILURE(Trigger(u"Find\u2026"_qs));
    EXPECT_TRUE(TFormControls::Find<QFrame>(Window(), "FindBar")->isVisible());

    // Reports three received bytes so that the counter is not zero when Clear runs; otherwise a
    // reset could not be told from a counter left alone.
    emit Window().Events().Received("abc", TStampClock::now());
    ASSERT_NO_FATAL_FAILURE(Trigger(u"Clear"_qs));
    EXPECT_EQ(Ui().Memo1->TextLength(), 0);
    EXPECT_EQ(Ui().edRx->text(), u"Rx:3"_qs) << "the pane's Clear leaves the counters";
}

TEST_F(PaneMenuTest, RightClickOnThePaneGivesItsMenuElsewhereTheSystemMenu)
{
    MakeWindow();
    QWidget* viewport = Ui().Memo1->viewport();
    QContextMenuEvent onPane(
        QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &onPane);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(*menu).value(2), u"Find\u2026"_qs);
    // Closed before the next part, which asks for the active popup and would otherwise find this
    // one.
    menu->close();
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

    for (QWidget* elsewhere :
        std::initializer_list<QWidget*> { Ui().Panel1, Ui().Label3, &Window() }) {
        QContextMenuEvent click(
            QContextMenuEvent::Mouse, QPoint(2, 2), elsewhere->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(elsewhere, &click);
        EXPECT_EQ(QApplication::activePopupWidget(), &Window().SystemMenu())
            << elsewhere->objectName().toStdString();
        // Without this the menu left open by one widget would satisfy the check for the next.
        Window().SystemMenu().close();
    }
}

TEST_F(PaneMenuTest, ShowsTheCtrlShiftShortcutsWhileTerminalModeIsOn)
{
    MakeWindow();
    // Returns strings and not actions, because the actions go with the menu at the end of the
    // lambda. The menu is built anew on each call, so the second call sees the terminal mode set
    // in between.
    const auto shortcuts = [this] {
        const std::unique_ptr<QMenu> menu(Window().CreatePaneMenu(nullptr));
        QStringList shown;
        for (const QAction* action : menu->actions())
            if (action->text() == u"Copy"_qs || action->text() == u"Find\u2026"_qs)
                shown << action->shortcut().toString();
        return shown;
    };
    EXPECT_EQ(shortcuts(), QStringList({ u"Ctrl+C"_qs, u"Ctrl+F"_qs }));
    Window().Receive().SetTerminal(true);
    EXPECT_EQ(shortcuts(), QStringList({ u"Ctrl+Shift+C"_qs, u"Ctrl+Shift+F"_qs }));
}
