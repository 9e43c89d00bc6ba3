// The window's layout as the form file builds it: every control with its name, kind, caption, start
// state, the tab order, the resize behaviour of the panels, and the pictures it shows.

#include "ui_frm_main.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

// Registers the pictures compiled into the program. Q_INIT_RESOURCE declares a function outside
// itself and so can't be used inside a namespace, which is why this wrapper stands above the
// unnamed one that holds the rest.
static void InitVandrelResources()
{
    Q_INIT_RESOURCE(vandrel);
}

namespace {

// The expected background of the window itself and of the two caption plates, Panel4 and Panel5.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

struct ControlRow {
    const char* name;
    // The exact class name from the meta-object. A subclass such as TReceiveView must be listed
    // under its own name, not that of its base.
    const char* kind;
    // The object name of the direct parent. TFrmMain stands for the form itself, which is no row
    // of the table.
    const char* parent;
    // Compared with what Caption() returns. Empty stands both for a control with an empty text and
    // for a kind that has no text at all.
    QString caption;
};

// Places come from the form file alone; these rows hold what each control is and says.
const ControlRow kControls[] = {
    { "Panel1", "QFrame", "TFrmMain", "" },
    { "Panel2", "QFrame", "TFrmMain", "" },
    { "Panel3", "QFrame", "Panel1", "" },
    { "Memo1", "TReceiveView", "Panel1", "" },
    { "GroupBox1", "QGroupBox", "Panel3", "" },
    { "Label3", "QLabel", "GroupBox1", "Port" },
    { "ComboBox1", "QComboBox", "GroupBox1", "" },
    { "Label4", "QLabel", "GroupBox1", "BaudRate" },
    { "ComboBox2", "QComboBox", "GroupBox1", "" },
    { "Label5", "QLabel", "GroupBox1", "Parity" },
    { "ComboBox3", "QComboBox", "GroupBox1", "" },
    { "Label6", "QLabel", "GroupBox1", "ByteSize" },
    { "ComboBox4", "QComboBox", "GroupBox1", "" },
    { "Label7", "QLabel", "GroupBox1", "StopBits" },
    { "ComboBox5", "QComboBox", "GroupBox1", "" },
    { "ImageOff", "QLabel", "GroupBox1", "" },
    { "ImageOn", "QLabel", "GroupBox1", "" },
    { "btnSwitch", "QPushButton", "GroupBox1", "Open COM" },
    { "Button6", "QPushButton", "Panel3", "Clear Receive" },
    { "Panel5", "QLabel", "Panel3", "Receive" },
    { "btnStopShow", "QPushButton", "Panel3", "Stop Show" },
    { "cbAutoClean", "QCheckBox", "Panel3", "Auto Clear" },
    { "cbRecHex", "QCheckBox", "Panel3", "Hex" },
    { "Button8", "QPushButton", "Panel3", "Save Data" },
    { "Button9", "QPushButton", "Panel3", "Change Directory" },
    { "edPath", "QLineEdit", "Panel3", "C:\\COMRec\\" },
    { "Button1", "QPushButton", "Panel2", "Clear Send" },
    { "Panel4", "QLabel", "Panel2", "Send" },
    { "Memo2", "QPlainTextEdit", "Panel2", "" },
    { "btnSend", "QPushButton", "Panel2", "Manual Sent" },
    { "cbAutoSend", "QCheckBox", "Panel2", "Auto Send" },
    { "cbsendHex", "QCheckBox", "Panel2", "Hex" },
    { "Label1", "QLabel", "Panel2", "Auto Sent Interval" },
    { "SpinEdit1", "TSpinEdit", "Panel2", "1000" },
    { "Label2", "QLabel", "Panel2", "ms" },
    { "Button3", "QPushButton", "Panel2", "Select Send File" },
    { "edSendFile", "QLineEdit", "Panel2", "None File Selected" },
    { "Button4", "QPushButton", "Panel2", "Send File" },
    { "SpeedButton1", "QToolButton", "Panel2", "" },
    { "edStatus", "QLineEdit", "Panel2", " STATUS:COM Port Closed" },
    { "edRx", "QLineEdit", "Panel2", "Rx:0" },
    { "edTx", "QLineEdit", "Panel2", "Tx:0" },
    { "Button5", "QPushButton", "Panel2", "Clear" },
    { "BitBtn1", "QPushButton", "Panel2", "Exit" },
};

// Gets the visible text of any kind of control. Group boxes and plain text panes keep theirs under
// another property than "text", so they are tried first. Labels, buttons, line edits and the spin
// box all answer to "text", the last with its number as a string, "1000". A combo box has no such
// property and gives an empty caption here; its items and selection are tested on their own.
QString Caption(const QWidget* w)
{
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    if (auto* pane = qobject_cast<const QPlainTextEdit*>(w))
        return pane->toPlainText();
    return w->property("text").toString(); // invalid, hence empty, for frames and panes
}

// Pixels compared in one format, whatever format each side was loaded in.
QImage Pixels(const QImage& image)
{
    // QImage also compares the format, so equal pictures in two formats would differ.
    // Premultiplying has a second effect: a fully transparent pixel becomes zero in all channels,
    // whatever colour was stored beneath it.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// GoogleTest makes a new object of this class for each test, so each one starts with a freshly
// built form. Tests may therefore enable, click or resize controls without putting them back.
class FormLayoutTest : public ::testing::Test {
protected:
    // Runs once, before the first form is built: setupUi loads the pictures by their resource
    // paths and would get empty ones if these were not registered yet.
    static void SetUpTestSuite() { InitVandrelResources(); }

    void SetUp() override
    {
        // The controls become children of the form and carry their object names from here on. The
        // tests look them up by those names instead of through the members of ui, so a renamed
        // control is noticed.
        ui.setupUi(&form);
        form.show();
        // Visibility and the sizes given by layouts only hold once the window is on screen. A
        // failure here is fatal, and GoogleTest then skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Searches all levels below the form for a control with both this name and this type; the
    // right name on the wrong type gives null as well. The failure is reported but not fatal, and
    // null still goes back to the caller, so a loop over many names has to check before it uses
    // the result.
    template <typename T = QWidget> T* Control(const char* name)
    {
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Every control that takes the focus by Tab, in the order Tab visits them.
    QStringList TabChain(const char* first, int presses)
    {
        // Puts the focus where the walk starts. Tab then moves on from this control.
        Control(first)->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // The name is noted before the key is pressed, so the first entry is the starting control
        // and the effect of the last press is not recorded. With 22 presses the list has 22 names
        // and shows 21 moves.
        for (int i = 0; i < presses; ++i) {
            QWidget* focus = QApplication::focusWidget();
            // Spin and combo boxes hand the focus to an inner edit.
            while (focus && focus->objectName().startsWith("qt_"))
                focus = focus->parentWidget();
            // A lost focus takes a place in the list too, so the comparison shows at which step it
            // happened.
            visited << (focus ? focus->objectName() : QString("<none>"));
            // The key goes to the widget that really has the focus, which may be the inner edit,
            // and not to the outer control found by climbing.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return visited;
    }

    // Owns all the controls that setupUi creates, so they are destroyed with it when the test
    // ends.
    QWidget form;
    Ui::TFrmMain ui;
};

TEST_F(FormLayoutTest, WindowHasItsBaseCaptionSizeColourAndFont)
{
    EXPECT_EQ(form.objectName(), "TFrmMain");
    EXPECT_EQ(form.windowTitle(), "Vandrel");
    EXPECT_EQ(form.size(), QSize(733, 424));
    EXPECT_TRUE(form.autoFillBackground());
    EXPECT_EQ(form.palette().color(QPalette::Window), kMoneyGreen);
    EXPECT_EQ(form.font().family(), "SimSun");
    // 9 points is 12 pixels at 96 dots per inch.
    EXPECT_EQ(form.font().pointSize(), 9);
}

TEST_F(FormLayoutTest, EveryControlHasItsKindPlaceAndCaption)
{
    // Goes through the whole table in one run: a missing control is reported by Control() and
    // skipped, and the rows after it are still checked.
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = Control(row.name);
        if (!w)
            continue;
        // Control() without a type finds any QWidget, so the kind is settled here, by exact name.
        EXPECT_STREQ(w->metaObject()->className(), row.kind);
        // Fatal, because the next line reads the parent's name through this pointer.
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), row.parent);
        EXPECT_EQ(Caption(w), row.caption);
    }
}

// A control reaching past its parent's edge is cut off there (scroll-bar arrows, borders).
TEST_F(FormLayoutTest, EveryControlLiesWholeInsideItsParent)
{
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = Control(row.name);
        ASSERT_NE(w, nullptr);
        // A child's geometry is given in its parent's coordinates and rect() starts at 0,0, so the
        // two can be compared directly. Touching the edge is allowed: a 10x10 child at 0,0 fits a
        // 10x10 parent. The numbers are printed because the bare check would only say false.
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x"
            << w->height() << " in " << w->parentWidget()->width() << "x"
            << w->parentWidget()->height();
    }
}

// The other direction of the table check. The rows prove that each listed control exists; this
// proves that the containers hold nothing that is not listed.
TEST_F(FormLayoutTest, ContainersHoldNoOtherControls)
{
    for (const char* container : { "TFrmMain", "Panel1", "Panel2", "Panel3", "GroupBox1" }) {
        SCOPED_TRACE(container);
        // findChild looks only below the form and would never find the form itself, so that one
        // container is taken directly.
        QWidget* parent = QString(container) == "TFrmMain" ? &form : Control(container);
        std::set<QString> expected, found;
        for (const ControlRow& row : kControls)
            if (QString(row.parent) == container)
                expected.insert(row.name);
        // Only direct children count, otherwise Panel1 would also list what lies in Panel3 and
        // GroupBox1. Qt's own helpers, named qt_ and so on, are left out. A child without a name
        // is not: it enters the set as an empty string and fails the comparison.
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->objectName().startsWith("qt_"))
                found.insert(child->objectName());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(FormLayoutTest, StartStateOfButtonsBoxesAndPictures)
{
    EXPECT_TRUE(Control<QCheckBox>("cbAutoClean")->isChecked());
    for (const char* name : { "cbRecHex", "cbAutoSend", "cbsendHex" })
        EXPECT_FALSE(Control<QCheckBox>(name)->isChecked()) << name;

    // btnSend is the only control disabled at start. isEnabled() also depends on the parents, so a
    // disabled panel would fail for all the controls in it.
    for (const ControlRow& row : kControls)
        EXPECT_EQ(Control(row.name)->isEnabled(), QString(row.name) != "btnSend") << row.name;

    // isVisible() is true only when the control and all its parents are shown, so this relies on
    // SetUp having shown the form. Of the two lamps, only ImageOff may be seen at start.
    for (const ControlRow& row : kControls)
        EXPECT_EQ(Control(row.name)->isVisible(), QString(row.name) != "ImageOn") << row.name;

    // Both lamps are checked, although ImageOn is hidden: its picture has to be loaded already.
    for (const char* name : { "ImageOff", "ImageOn" }) {
        auto* picture = Control<QLabel>(name);
        EXPECT_EQ(picture->pixmap().size(), QSize(32, 32)) << name;
        EXPECT_EQ(picture->alignment(), Qt::AlignCenter) << name;
    }
    // Compares the pixels with the resource file, so two lamps with swapped pictures fail even
    // though their sizes agree.
    EXPECT_TRUE(Pixels(Control<QLabel>("ImageOff")->pixmap().toImage())
        == Pixels(QImage(":/lamp_off.png")));
    EXPECT_TRUE(
        Pixels(Control<QLabel>("ImageOn")->pixmap().toImage()) == Pixels(QImage(":/lamp_on.png")));
}

TEST_F(FormLayoutTest, ComboBoxesAreListOnlyWithTheirItemsAndNoSelection)
{
    const struct {
        const char* name;
        QStringList items;
    } boxes[] = {
        { "ComboBox1", {} },
        { "ComboBox2",
            { "Custom", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000",
                "56000", "57600", "115200", "1000000", "2000000", "3000000", "4000000" } },
        { "ComboBox3", { "None", "Odd", "Even", "Mark", "Space" } },
        { "ComboBox4", { "5", "6", "7", "8" } },
        { "ComboBox5", { "1", "1.5", "2" } },
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        auto* box = Control<QComboBox>(b.name);
        QStringList items;
        // Reads the items one by one to compare the list as a whole, so a wrong order or an extra
        // item fails as well.
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, b.items);
        EXPECT_FALSE(box->isEditable());
        // Qt selects the first item by itself when items are added to an empty box, so a filled
        // box is at -1 only if the form sets that.
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(box->currentText(), "");
    }
    // ComboBox2 has 17 items. The open list shows the first 13, up to 115200, and the four higher
    // rates are reached by scrolling.
    EXPECT_EQ(Control<QComboBox>("ComboBox2")->maxVisibleItems(), 13);
}

// No tab stops, but a click still focuses them, so their text can be selected and copied.
TEST_F(FormLayoutTest, ReadOnlyEditsTakeTheParentsColourAndNoTabStop)
{
    for (const char* name : { "edPath", "edSendFile", "edStatus", "edRx", "edTx" }) {
        SCOPED_TRACE(name);
        auto* edit = Control<QLineEdit>(name);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->hasFrame());
        // ClickFocus leaves out the Tab bit, which is why these edits don't appear in the order
        // that TabVisitsTheControlsInTheirOrder expects.
        EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
        // A palette keeps separate colours for each group. With only the active one set, the edits
        // would change colour when the window loses the focus. Base is what an edit paints its
        // field with, Window is the background of the parent.
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            EXPECT_EQ(edit->palette().color(group, QPalette::Base),
                edit->parentWidget()->palette().color(group, QPalette::Window));
    }
}

TEST_F(FormLayoutTest, PanesAreWhiteWrapAndShowOnlyAVerticalBar)
{
    for (const char* name : { "Memo1", "Memo2" }) {
        SCOPED_TRACE(name);
        // QAbstractScrollArea is the type both panes can be looked up by: Memo1 is a TReceiveView
        // and Memo2 a QPlainTextEdit.
        auto* pane = Control<QAbstractScrollArea>(name);
        EXPECT_EQ(pane->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(pane->palette().color(QPalette::Text), QColor(Qt::black));
        // The bar is on even when the text is short, so the width left for text doesn't jump once
        // the pane fills up.
        EXPECT_EQ(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(pane->focusPolicy(), Qt::ClickFocus);
    }
    EXPECT_FALSE(Control<QPlainTextEdit>("Memo2")->isReadOnly());
    // Lines wrap at the width of the pane, so nothing runs out of sight although there is no
    // horizontal bar.
    EXPECT_EQ(Control<QPlainTextEdit>("Memo2")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(FormLayoutTest, TabInTheSendPaneTypesATab)
{
    // Key events and hasFocus() depend on the window being the active one; being exposed, as SetUp
    // ensures, is not enough.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The pane takes the focus by click only. The click goes to the viewport, the inner widget
    // that receives the mouse events of a scroll area.
    QTest::mouseClick(Control<QPlainTextEdit>("Memo2")->viewport(), Qt::LeftButton);
    ASSERT_TRUE(Control<QPlainTextEdit>("Memo2")->hasFocus());
    QTest::keyClicks(Control<QPlainTextEdit>("Memo2"), "a");
    QTest::keyClick(Control<QPlainTextEdit>("Memo2"), Qt::Key_Tab);
    QTest::keyClicks(Control<QPlainTextEdit>("Memo2"), "b");
    // The tab character must arrive between the two letters: Tab is text here and does not move on
    // to the next control.
    EXPECT_EQ(Control<QPlainTextEdit>("Memo2")->toPlainText(), "a\tb");
    // Checked last, because a Tab that both typed and moved the focus would pass the text
    // comparison only if "b" was still sent to the pane by name, as it is here.
    EXPECT_TRUE(Control<QPlainTextEdit>("Memo2")->hasFocus());
}

TEST_F(FormLayoutTest, CaptionPlatesHaveADoubleBevel)
{
    for (const char* name : { "Panel4", "Panel5" }) {
        SCOPED_TRACE(name);
        auto* plate = Control<QLabel>(name);
        // A raised box: raised outer line, lowered inner line.
        EXPECT_EQ(plate->frameShape(), QFrame::Box);
        EXPECT_EQ(plate->frameShadow(), QFrame::Raised);
        // The width of a shaded Box counts its outer line, middle line and inner line. With line
        // width 1 and no middle line that is 1 + 0 + 1 = 2.
        EXPECT_EQ(plate->frameWidth(), 2);
        EXPECT_EQ(plate->alignment(), Qt::AlignCenter);
        // A label lets its parent show through by default, so the green of the palette is painted
        // only with this switched on.
        EXPECT_TRUE(plate->autoFillBackground());
        EXPECT_EQ(plate->palette().color(QPalette::Window), kMoneyGreen);
    }
    // The three panels have a single bevel instead: the Panel shape draws one line, so the width
    // is 1.
    for (const char* name : { "Panel1", "Panel2", "Panel3" }) {
        auto* panel = Control<QFrame>(name);
        EXPECT_EQ(panel->frameShape(), QFrame::Panel) << name;
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised) << name;
        EXPECT_EQ(panel->frameWidth(), 1) << name;
    }
}

TEST_F(FormLayoutTest, PinAndExitButtonsCarryTheirGlyphs)
{
    auto* pin = Control<QToolButton>("SpeedButton1");
    EXPECT_TRUE(pin->autoRaise());
    // Checkable, so a click leaves the button pressed or released, and it starts released.
    EXPECT_TRUE(pin->isCheckable());
    EXPECT_FALSE(pin->isChecked());
    EXPECT_EQ(pin->toolTip(), QString::fromUtf8("固定窗体"));
    // The pin takes no focus at all, neither by Tab nor by click, so pressing it leaves the focus
    // where the user was working.
    EXPECT_EQ(pin->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(pin->iconSize(), QSize(16, 16));
    // The icon is asked for at the picture's own size of 16x16. Any scaling would alter pixels and
    // fail the exact comparison.
    EXPECT_TRUE(Pixels(pin->icon().pixmap(16, 16).toImage()) == Pixels(QImage(":/pin_side.png")));

    EXPECT_EQ(Control<QPushButton>("BitBtn1")->iconSize(), QSize(16, 16));
    EXPECT_TRUE(Pixels(Control<QPushButton>("BitBtn1")->icon().pixmap(16, 16).toImage())
        == Pixels(QImage(":/power.png")));
}

TEST_F(FormLayoutTest, TabVisitsTheControlsInTheirOrder)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Control<QPushButton>("btnSend")->setEnabled(
        true); // disabled at start, and Tab skips disabled controls
    // The list holds 21 controls and then btnSwitch again, to prove that the chain closes. The
    // read-only edits, both panes and the pin are missing because their focus policies leave out
    // Tab.
    const QStringList order { "btnSwitch", "ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4",
        "ComboBox5", "Button6", "btnStopShow", "cbAutoClean", "cbRecHex", "Button8", "Button9",
        "Button1", "cbAutoSend", "cbsendHex", "btnSend", "SpinEdit1", "Button3", "Button4",
        "Button5", "BitBtn1", "btnSwitch" };
    EXPECT_EQ(TabChain("btnSwitch", order.size()), order);
}

// Resizes the window and compares each part with where it stood at first: the receive pane grows,
// the send panel keeps its height and the panel of settings its width.
TEST_F(FormLayoutTest, ReceivePaneTakesAllGrowthOfTheWindow)
{
    // Positions are relative to the parent, so Button1 and edTx must stay the same inside Panel2
    // even while Panel2 itself moves down.
    const char* fixed[] = { "GroupBox1", "edPath", "Button1", "edTx" };
    std::map<QString, QRect> base;
    for (const char* name : { "Panel1", "Panel2", "Panel3", "Memo1" })
        base[name] = Control(name)->geometry();
    for (const char* name : fixed)
        base[name] = Control(name)->geometry();
    const QSize baseSize = form.size();
    // Each growth is counted from the first size, not from the one before. The sizes are 733x424,
    // 900x600, 1280x430 and 733x800, so the steps also make the window lower and narrower again.
    const QSize growths[] = { { 0, 0 }, { 167, 176 }, { 547, 6 }, { 0, 376 } };
    for (const QSize g : growths) {
        SCOPED_TRACE(testing::Message() << "grown by " << g.width() << "x" << g.height());
        form.resize(baseSize + g);
        // Lets the pending resize and layout events run before the geometry is read.
        QApplication::processEvents();
        const int dw = g.width(), dh = g.height();
        // adjusted() with two zeros first keeps the top left corner and moves only the right and
        // bottom edges.
        EXPECT_EQ(Control("Panel1")->geometry(), base["Panel1"].adjusted(0, 0, dw, dh));
        // Moves down by the growth in height and gets wider, but no higher. With 167x176 it lies
        // 176 lower and is 167 wider.
        EXPECT_EQ(
            Control("Panel2")->geometry(), base["Panel2"].translated(0, dh).adjusted(0, 0, dw, 0));
        // Grows in height only, so all the added width is left to Memo1.
        EXPECT_EQ(Control("Panel3")->geometry(), base["Panel3"].adjusted(0, 0, 0, dh));
        EXPECT_EQ(Control("Memo1")->geometry(), base["Memo1"].adjusted(0, 0, dw, dh));
        for (const char* name : fixed)
            EXPECT_EQ(Control(name)->geometry(), base[name]) << name;
    }
}

// Each picture checked at a few telling points, so a swapped or broken file shows.
TEST(PicturesTest, ResourcesShowWhatTheirNamesSay)
{
    // These tests have no fixture, so they register the pictures themselves and also work when
    // they are run alone.
    InitVandrelResources();
    enum Colour { Clear, White, Black, Red };
    const struct {
        const char* name;
        int size;
        QPoint at;
        Colour colour;
    } probes[] = {
        { "lamp_off", 32, { 16, 16 }, Black },
        { "lamp_off", 32, { 16, 4 }, White },
        { "lamp_off", 32, { 27, 16 }, White },
        { "lamp_off", 32, { 0, 0 }, Clear },
        { "lamp_on", 32, { 16, 18 }, Red },
        { "lamp_on", 32, { 16, 7 }, White },
        { "lamp_on", 32, { 16, 1 }, Clear },
        { "lamp_on", 32, { 0, 0 }, Clear },
        { "pin_side", 16, { 12, 10 }, Red },
        { "pin_side", 16, { 8, 0 }, Clear },
        { "pin_head", 16, { 8, 10 }, Red },
        { "pin_head", 16, { 0, 0 }, Clear },
        { "power", 16, { 2, 14 }, Red },
        { "power", 16, { 8, 4 }, White },
        { "power", 16, { 8, 13 }, White },
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << p.name << " at " << p.at.x() << "," << p.at.y());
        const QImage image(QString(":/%1.png").arg(p.name));
        // Fatal: a picture that can't be loaded has the size 0x0 and stops here, before a pixel
        // outside it is read.
        ASSERT_EQ(image.size(), QSize(p.size, p.size));
        const QColor c = image.pixelColor(p.at);
        switch (p.colour) {
        case Clear:
            // Judged by alpha alone, with some room for the faint pixels of a smoothed edge. The
            // colour of a nearly invisible pixel says nothing.
            EXPECT_LT(c.alpha(), 32);
            break;
        case White:
            // The smallest of the four values decides, so the pixel must be bright in all channels
            // and opaque. A yellowish 255, 255, 200 fails on the 200.
            EXPECT_GT(std::min({ c.red(), c.green(), c.blue(), c.alpha() }), 230);
            break;
        case Black:
            // The largest colour channel decides here, and alpha is tested apart: a transparent
            // black pixel must not count as black.
            EXPECT_TRUE(c.alpha() > 230 && std::max({ c.red(), c.green(), c.blue() }) < 40);
            break;
        case Red:
            EXPECT_TRUE(c.alpha() > 230 && c.red() > 180 && c.green() < 80 && c.blue() < 80);
            break;
        }
    }
}

// The pin on its side is long and low; seen head-on it is round.
TEST(PicturesTest, PinGlyphsShowTheTwoViews)
{
    InitVandrelResources();
    // Finds the smallest rectangle around the clearly visible pixels by joining a 1x1 rectangle
    // for each. The empty start rectangle adds nothing to the union, and pixels of alpha 128 or
    // less are ignored so that soft edges don't widen the result.
    const auto opaqueBounds = [](const QImage& image) {
        QRect bounds;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 128)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QRect side = opaqueBounds(QImage(":/pin_side.png"));
    const QRect head = opaqueBounds(QImage(":/pin_head.png"));
    // At least three pixels longer than high, while the round view below may differ by one pixel
    // between its sides.
    EXPECT_GE(side.width(), side.height() + 3);
    EXPECT_LE(std::abs(head.width() - head.height()), 1);
}

} // namespace
