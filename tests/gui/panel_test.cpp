// The side panel: hidden at first, shown and hidden by "More" and by the system menu, widening
// the window so the upper part keeps its size and the bottom row runs under the panel; its
// sections in the window's look and reach, each brought into view by its link.

#include "app/panel/side_panel.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

struct TBaseGeometry {
    QSize Window;
    QRect Panel1, Panel2, Memo1, Memo2, Exit, Clear;
    QSize Least;
};

} // namespace

class PanelTest : public WindowTest {
protected:
    QPushButton* More() { return TFormControls::Find<QPushButton>(Window(), "btnMore"); }
    TSidePanel* Panel() { return TFormControls::Find<TSidePanel>(Window(), "SidePanel"); }

    TBaseGeometry Base()
    {
        auto& ui = Ui();
        return { Window().size(), ui.Panel1->geometry(), ui.Panel2->geometry(),
            ui.Memo1->geometry(), ui.Memo2->geometry(), ui.BitBtn1->geometry(),
            ui.Button5->geometry(), Window().minimumSize() };
    }

    QAction* PanelAction()
    {
        for (QAction* action : Window().SystemMenu().actions())
            if (action->objectName() == QStringLiteral("actPanel"))
                return action;
        return nullptr;
    }

    // The widgets Tab visits from `first`, `count` steps.
    QStringList TabChain(QWidget* first, int count)
    {
        first->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < count; ++i) {
            visited << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return visited;
    }
    // The focused control; a part of a compound one (a spin box's edit) names the whole.
    static QString FocusName()
    {
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().startsWith(QStringLiteral("qt_")))
            focus = focus->parentWidget();
        return focus ? focus->objectName() : QStringLiteral("<none>");
    }
};

TEST_F(PanelTest, HiddenAtFirstWithMoreBetweenClearAndExit)
{
    MakeWindow();
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_FALSE(Window().PanelShown());
    EXPECT_EQ(Window().size(), QSize(733, 424));
    QPushButton* more = More();
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), QStringLiteral("&More \u00BB"));
    EXPECT_EQ(more->parentWidget(), Ui().Panel2);
    EXPECT_GT(more->x(), Ui().Button5->geometry().right());
    EXPECT_LT(more->geometry().right(), Ui().BitBtn1->x());
    EXPECT_EQ(more->geometry().top(), Ui().Button5->geometry().top());
}

TEST_F(PanelTest, ShowingWidensTheWindowAndKeepsTheBasePart)
{
    MakeWindow();
    const TBaseGeometry before = Base();
    QTest::mouseClick(More(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_TRUE(Window().PanelShown());
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(Window().size(), before.Window + QSize(TSidePanel::Width, 0));
    EXPECT_EQ(Window().minimumSize(), before.Least + QSize(TSidePanel::Width, 0));
    const TBaseGeometry shown = Base();
    const int w = TSidePanel::Width;
    EXPECT_EQ(shown.Memo1, before.Memo1);
    // The bottom row spans the window under the panel: the send pane and the status line take
    // the panel's width, Exit keeps to the right edge.
    EXPECT_EQ(shown.Panel2, before.Panel2.adjusted(0, 0, w, 0));
    EXPECT_EQ(shown.Memo2, before.Memo2.adjusted(0, 0, w, 0));
    EXPECT_EQ(shown.Exit, before.Exit.translated(w, 0));
    EXPECT_EQ(shown.Clear, before.Clear.translated(w, 0));
    EXPECT_EQ(Panel()->geometry(), QRect(733, 0, w, before.Panel2.top()));
    EXPECT_EQ(More()->text(), QStringLiteral("\u00AB &Less"));

    // Growing the window grows the receive pane; the panel keeps to the right edge.
    Window().resize(Window().width() + 50, Window().height() + 30);
    QTest::qWait(0);
    EXPECT_EQ(Ui().Memo1->size(), before.Memo1.size() + QSize(50, 30));
    EXPECT_EQ(Panel()->geometry(), QRect(783, 0, w, before.Panel2.top() + 30));
    Window().resize(before.Window + QSize(TSidePanel::Width, 0));

    QTest::mouseClick(More(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_FALSE(Panel()->isVisible());
    const TBaseGeometry hidden = Base();
    EXPECT_EQ(hidden.Window, before.Window);
    EXPECT_EQ(hidden.Least, before.Least);
    EXPECT_EQ(hidden.Memo1, before.Memo1);
    EXPECT_EQ(hidden.Panel1, before.Panel1);
    EXPECT_EQ(hidden.Panel2, before.Panel2);
    EXPECT_EQ(hidden.Memo2, before.Memo2);
    EXPECT_EQ(hidden.Exit, before.Exit);
    EXPECT_EQ(hidden.Clear, before.Clear);
    EXPECT_EQ(More()->text(), QStringLiteral("&More \u00BB"));
}

// Above "About", but before the separator that ends the base menu.
TEST_F(PanelTest, SystemMenuItemDoesTheSame)
{
    MakeWindow();
    const QList<QAction*> actions = Window().SystemMenu().actions();
    QAction* item = PanelAction();
    ASSERT_NE(item, nullptr);
    const qsizetype at = actions.indexOf(item);
    ASSERT_EQ(at, actions.size() - 3);
    EXPECT_TRUE(actions[at + 1]->isSeparator());
    item->trigger();
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(Window().width(), 733 + TSidePanel::Width);
    EXPECT_EQ(item->text(), QStringLiteral("\u00AB &Less"));
    item->trigger();
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_EQ(Window().width(), 733);
}

TEST_F(PanelTest, NewControlsComeAfterTheBaseOnesInTabOrderAndHaveMnemonics)
{
    MakeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    EXPECT_EQ(
        TabChain(Ui().Button5, 4), QStringList({ "Button5", "BitBtn1", "btnMore", "btnSwitch" }));

    // Alt+M shows the panel (a mnemonic clicks its button after a short animation); "Break"
    // waits for an open port, so Tab passes it by.
    QTest::keyClick(&Window(), Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return Window().PanelShown(); }));
    // "Cancel" shows only while a file is going out.
    // A rule's Edit and Delete wait for a rule.
    EXPECT_EQ(TabChain(Ui().BitBtn1, 30),
        QStringList({ "BitBtn1", "btnMore", "cmbFlow", "cbDtr", "cbRts", "cbReconnect", "cbLog",
            "edLogPath", "btnLogPath", "cbTimestamps", "sePacketGap", "cbShowSent",
            "seAutoClearRows", "btnPlot", "cbTerminal", "cmbHexRows", "cmbLineEnd", "cbEscapes",
            "spCharDelay", "spLineDelay", "cmbBackspace", "btnMacroEdit", "btnMacroImport",
            "btnMacroExport", "cbReplies", "twReplies", "btnReplyAdd", "twHighlight",
            "btnHighlightAdd", "btnSwitch" }));
    const struct {
        Qt::Key key;
        const char* name;
    } mnemonics[] = { { Qt::Key_F, "cmbFlow" }, { Qt::Key_D, "cbDtr" }, { Qt::Key_T, "cbRts" },
        { Qt::Key_R, "cbReconnect" }, { Qt::Key_G, "cbLog" }, { Qt::Key_I, "cbTimestamps" },
        { Qt::Key_K, "sePacketGap" }, { Qt::Key_W, "cbShowSent" }, { Qt::Key_A, "seAutoClearRows" },
        { Qt::Key_E, "cmbLineEnd" }, { Qt::Key_P, "cbEscapes" }, { Qt::Key_H, "spCharDelay" },
        { Qt::Key_N, "spLineDelay" }, { Qt::Key_U, "cbReplies" }, { Qt::Key_Y, "cmbHexRows" } };
    for (const auto& m : mnemonics) {
        QTest::keyClick(&Window(), m.key, Qt::AltModifier);
        EXPECT_EQ(FocusName(), QString::fromLatin1(m.name));
    }
    EXPECT_TRUE(Window().Line().Dtr())
        << "a mnemonic focuses a check box only once it has the focus";
    QTest::keyClick(&Window(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return !Window().PanelShown(); }));
}

// Two controls on one Alt key only take turns at the focus: neither answers at once.
TEST_F(PanelTest, NoTwoControlsShareAMnemonic)
{
    MakeWindow();
    Window().SetPanelShown(true);
    QMap<QChar, QStringList> owners;
    const auto claim = [&](const QString& text, const QString& name) {
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf(u'&', i + 2)) {
            if (text[i + 1] != u'&') {
                owners[text[i + 1].toUpper()] << name;
                break;
            }
        }
    };
    for (const QAbstractButton* button : Window().findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&Window()))
            claim(button->text(), button->objectName());
    for (const QLabel* label : Window().findChildren<QLabel*>())
        if (label->buddy() && label->isVisibleTo(&Window()))
            claim(label->text(), label->buddy()->objectName());
    ASSERT_FALSE(owners.isEmpty());
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1)
            << "Alt+" << it.key().toLatin1() << ": " << it.value().join(u", ").toStdString();
}

TEST_F(PanelTest, SectionsTakeTheWindowsLookAndNewOnesGoBelow)
{
    MakeWindow();
    Window().SetPanelShown(true);
    QTest::qWait(0);
    auto* line = TFormControls::Find<QGroupBox>(Window(), "gbLine");
    auto* port = TFormControls::Find<QGroupBox>(Window(), "gbPort");
    EXPECT_EQ(line->title(), QStringLiteral("Line"));
    EXPECT_EQ(port->title(), QStringLiteral("Port"));
    EXPECT_EQ(Panel()->LinkTo(line)->text(), QStringLiteral("Line"));
    EXPECT_EQ(line->font().family(), QStringLiteral("SimSun"));
    EXPECT_EQ(line->font().pixelSize(), 12);
    EXPECT_LT(line->mapTo(Panel(), QPoint()).y(), port->mapTo(Panel(), QPoint()).y());

    auto* extra = new QGroupBox(QStringLiteral("Receive"));
    extra->setObjectName(QStringLiteral("gbExtra"));
    auto* layout = new QVBoxLayout(extra);
    layout->addWidget(new QCheckBox(QStringLiteral("Something"), extra));
    Window().SidePanel().AddSection(extra);
    QTest::qWait(0);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_LT(port->mapTo(Panel(), QPoint()).y(), extra->mapTo(Panel(), QPoint()).y());
    EXPECT_EQ(extra->font().family(), QStringLiteral("SimSun"));
    ASSERT_NE(Panel()->LinkTo(extra), nullptr);
    EXPECT_TRUE(Panel()->LinkTo(extra)->isVisible());

    // The window's colour shows between the sections (the column may be taller than the
    // window, so there may be nothing below them).
    const QImage image = Panel()->grab().toImage();
    const int gap
        = (line->mapTo(Panel(), QPoint(0, line->height())).y() + port->mapTo(Panel(), QPoint()).y())
        / 2;
    ASSERT_LT(line->mapTo(Panel(), QPoint(0, line->height())).y(), gap);
    EXPECT_EQ(image.pixelColor(Panel()->width() / 2, gap), kMoneyGreen);
}

// The sections fit the panel's width beside its scroll bar: nothing is cut at the right.
TEST_F(PanelTest, EverySectionFitsBesideTheScrollBar)
{
    MakeWindow();
    Window().SetPanelShown(true);
    QTest::qWait(0);
    auto* scroll = Panel()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (const char* name :
        { "gbLine", "gbPort", "gbReceive", "gbSend", "gbMacros", "gbReplies" }) {
        auto* section = TFormControls::Find<QGroupBox>(Window(), name);
        const QPoint right = section->mapTo(scroll->viewport(), QPoint(section->width(), 0));
        EXPECT_LE(right.x(), scroll->viewport()->width())
            << name << ": the viewport is " << scroll->viewport()->width()
            << " wide, the scroll bar "
            << (scroll->verticalScrollBar()->isVisible() ? "shown" : "hidden");
    }
}

// At the default size every section's controls come into view by the section's link, which then
// marks it, and by the keyboard: Tab scrolls the column to the control it reaches.
TEST_F(PanelTest, EverySectionsControlsCanBeBroughtIntoView)
{
    MakeWindow();
    Window().SetPanelShown(true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    ASSERT_EQ(Window().size(), QSize(733 + TSidePanel::Width, 424));
    auto* scroll = Panel()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect viewport = scroll->viewport()->rect();
    const auto inView = [&](QWidget* control) {
        return viewport.contains(
            QRect(control->mapTo(scroll->viewport(), QPoint()), control->size()));
    };
    // The column is taller than its view, so reaching a section is the point.
    ASSERT_GT(scroll->widget()->height(), viewport.height());
    const char* names[] = { "gbLine", "gbPort", "gbReceive", "gbSend", "gbMacros", "gbReplies" };
    EXPECT_TRUE(Panel()->LinkTo(TFormControls::Find<QGroupBox>(Window(), "gbLine"))->isChecked())
        << "at first the column shows its first section";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto* section = TFormControls::Find<QGroupBox>(Window(), name);
        QAbstractButton* link = Panel()->LinkTo(section);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->isVisible());
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_TRUE(inView(section))
            << "the section is " << section->height() << " high, the view " << viewport.height();
        for (QWidget* control : section->findChildren<QWidget*>()) {
            if (control->isVisibleTo(section)) {
                EXPECT_TRUE(inView(control)) << control->objectName().toStdString();
            }
        }
        for (const char* other : names)
            EXPECT_EQ(Panel()->LinkTo(TFormControls::Find<QGroupBox>(Window(), other))->isChecked(),
                other == name)
                << other;
    }

    QTest::mouseClick(
        Panel()->LinkTo(TFormControls::Find<QGroupBox>(Window(), "gbLine")), Qt::LeftButton);
    auto* last = TFormControls::Find<QWidget>(Window(), "spLineDelay");
    ASSERT_FALSE(inView(last));
    TFormControls::Find<QWidget>(Window(), "spCharDelay")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("spLineDelay"));
    EXPECT_TRUE(inView(last));

    // A mnemonic too.
    auto* flow = TFormControls::Find<QWidget>(Window(), "cmbFlow");
    ASSERT_FALSE(inView(flow));
    QTest::keyClick(&Window(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(FocusName(), QStringLiteral("cmbFlow"));
    EXPECT_TRUE(inView(flow));
}
