/*
 * Drives a shown receive pane with appended text, keys, mouse and wheel events, then compares the
 * rows, caret, selection, scroll position and pixels it reports with values worked out by hand.
 * The fixture gives its tests a fresh pane in a fixed font; SetColumns turns a width in characters
 * into pixels, and CharPoint turns a row and column into a point to click. Both rely on the
 * character width measured in SetUp, so they hold only while that font stays set. The font test at
 * the end builds its own pane because it needs a proportional font.
 */
#include "app/receive/pane/receive_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// A size in pixels rather than points keeps the metrics independent of the screen's resolution.
QFont MonoFont()
{
    QFont font(u"DejaVu Sans Mono"_qs);
    font.setPixelSize(10);
    return font;
}

// A shown pane in a known monospace font, so that rows can be counted by hand.
class ReceiveViewTest : public testing::Test {
protected:
    // The font is set before the measurement, since Advance must describe the font the pane wraps
    // with. Waiting for exposure matters to the tests that count paint events or move the keyboard
    // focus.
    void SetUp() override
    {
        View.setFont(MonoFont());
        View.resize(300, 200);
        View.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
        Advance = QFontMetricsF(View.font()).horizontalAdvance(u'0');
    }

    // Room for exactly n characters per row, half a character to spare.
    void SetColumns(int n)
    {
        // The widget grows or shrinks by the gap between the wanted and the present wrap width, so
        // whatever the scroll bar and margins take need not be known here. With an advance of 6
        // pixels and n = 10 the target is 63: ten characters take 60, an eleventh would need 66.
        const int target = int(Advance * (n + 0.5));
        View.resize(View.width() + target - View.WrapWidth(), View.height());
        // A failed assertion returns from SetColumns alone; the calling test runs on and reports
        // its own failures after this one.
        ASSERT_EQ(View.WrapWidth(), target);
    }

    // The middle of character `column` of visible row `row`, in viewport coordinates.
    QPoint CharPoint(int row, int column) const
    {
        // The space left over beside the wrap width is taken to be split evenly between left and
        // right. Aiming at 0.3 of a character rather than its exact centre makes the nearest caret
        // position the one before it, so CharPoint(1, 5) means "before the sixth character of the
        // second row".
        const int margin = (View.viewport()->width() - View.WrapWidth()) / 2;
        return QPoint(
            margin + int(Advance * (column + 0.3)), View.RowHeight() * row + View.RowHeight() / 2);
    }

    // sendEvent delivers at once, so the effect can be checked on the next line without running
    // the event loop.
    void Send(QEvent* event) { QApplication::sendEvent(View.viewport(), event); }

    TReceiveView View;
    // Width of one character in pixels; zero until SetUp has measured it.
    qreal Advance = 0;
};

TEST_F(ReceiveViewTest, BehavesAsAReadOnlyMemo)
{
    EXPECT_EQ(View.focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(View.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(View.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(View.DisplayedRowCount(), 0);
    EXPECT_EQ(View.TextLength(), 0);
    EXPECT_EQ(View.CaretPosition(), 0);
    // The pane leaves out the scroll area's re-layout at every append through a slot private to
    // Qt; a Qt that renamed it shows here.
    EXPECT_TRUE(View.SkipsScrollBarRelayout());
}

struct TRowCase {
    QString Text;
    qsizetype Rows;
};

// A line break ends a row and does not open another: "abc\n" is one row and "abc\n\n" two. Long
// lines round up, so 25 characters in 10 columns give 3 rows, and a following "\nab\n" adds one
// more. Words move to the next row whole unless they are longer than a row.
TEST_F(ReceiveViewTest, RowsAreCountedAsShown)
{
    SetColumns(10);
    const TRowCase cases[] = {
        { u""_qs, 0 }, { u"0123456789"_qs, 1 }, { u"0123456789A"_qs, 2 }, { u"abc\n"_qs, 1 },
        { u"abc\n\n"_qs, 2 }, { u"\n\n\n"_qs, 3 }, { QString(25, u'x'), 3 },
        { QString(25, u'x') + u"\nab\n"_qs, 4 },
        { u"41 42 43 44 45 46 "_qs, 2 }, // "41 42 43 " fits, the next byte would not
        { u"ab cdefghijkl"_qs, 2 }, { u"ab cdefghijklmnop"_qs, 3 }, // "ab ", "cdefghijkl", "mnop"
    };
    for (const TRowCase& c : cases) {
        View.Clear();
        View.AppendText(c.Text);
        EXPECT_EQ(View.DisplayedRowCount(), c.Rows) << c.Text.toStdString();
    }
}

// Appends may leave the last row partly filled, and the next block has to continue it as if the
// text had come in one piece. The second pane takes the same text in a single append and serves as
// the reference.
TEST_F(ReceiveViewTest, HexGrowingOverManyAppendsWrapsAsOneAppend)
{
    SetColumns(10); // three bytes of hex text per row
    TReceiveView whole;
    whole.setFont(View.font());
    whole.resize(View.size());
    whole.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));
    ASSERT_EQ(whole.WrapWidth(), View.WrapWidth());

    // The fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 random(3);
    QString all;
    qsizetype bytes = 0;
    for (int block = 0; block < 400; ++block) {
        QString hex;
        // Blocks hold 1 to 40 bytes, so their ends fall at varying places within the three-byte
        // rows.
        for (unsigned n = 1 + random() % 40; n > 0; --n, ++bytes)
            hex += QString::asprintf("%02X ", unsigned(random() % 256));
        View.AppendText(hex);
        all += hex;
    }
    whole.AppendText(all);
    // Adding 2 before dividing by 3 rounds up: 7 bytes need (7 + 2) / 3 = 3 rows, the last holding
    // one byte.
    EXPECT_EQ(View.DisplayedRowCount(), (bytes + 2) / 3);
    EXPECT_EQ(whole.DisplayedRowCount(), View.DisplayedRowCount());
    EXPECT_EQ(View.PlainText(), all);
}

// Mixes characters within and beyond Latin-1, and one that takes two UTF-16 units, so a pane that
// stores them differently must still give back the same text. Lengths and positions count UTF-16
// units, as QString does.
TEST_F(ReceiveViewTest, TextRoundTripsWithLatin1CjkAndControlPictures)
{
    const QString pieces[] = { u"plain ASCII line\n"_qs, u"Grüße, ½ ÿ"_qs, u"接收数据\n"_qs,
        u"\u2400\u241B[0m\u2421\t"_qs, QString::fromUcs4(U"\U0001F600", 1), u"\n"_qs };
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        // There are six pieces and 7 leaves remainder 1, so the pieces come round in array order
        // and wide and narrow text keep alternating.
        const QString& piece = pieces[(i * 7) % std::size(pieces)];
        View.AppendText(piece);
        expected += piece;
    }
    EXPECT_EQ(View.PlainText(), expected);
    EXPECT_EQ(View.TextLength(), expected.size());
    // The arguments are a start and an end, not a length: 10 to 5000 covers 4990 units and spans
    // many appends.
    View.SetSelection(10, 5000);
    EXPECT_EQ(View.SelectedText(), expected.mid(10, 4990));
}

// The selection is made first so that Clear has something to drop; positions 3 and 30 would point
// past the end of an empty pane. The append afterwards shows that the pane starts again from row
// one.
TEST_F(ReceiveViewTest, ClearEmptiesThePane)
{
    View.AppendText(QString(u"line of text\n"_qs).repeated(100));
    View.SetSelection(3, 30);
    View.Clear();
    EXPECT_EQ(View.DisplayedRowCount(), 0);
    EXPECT_EQ(View.PlainText(), QString());
    EXPECT_EQ(View.TextLength(), 0);
    EXPECT_EQ(View.CaretPosition(), 0);
    EXPECT_EQ(View.SelectedText(), QString());
    EXPECT_EQ(View.verticalScrollBar()->value(), 0);
    View.AppendText(u"again"_qs);
    EXPECT_EQ(View.PlainText(), u"again"_qs);
    EXPECT_EQ(View.DisplayedRowCount(), 1);
}

TEST_F(ReceiveViewTest, AppendPutsCaretAtEndDropsSelectionAndScrollsToEnd)
{
    View.AppendText(QString(u"0123456789\n"_qs).repeated(100));
    // Scrolling away and selecting first gives the append a scroll position and a selection to
    // override.
    View.verticalScrollBar()->setValue(5);
    View.SetSelection(12, 40);
    ASSERT_FALSE(View.SelectedText().isEmpty());
    View.AppendText(u"41 42 "_qs);
    EXPECT_EQ(View.CaretPosition(), View.TextLength());
    EXPECT_EQ(View.SelectedText(), QString());
    EXPECT_FALSE(View.HasSelection());
    QScrollBar* bar = View.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // An empty append still moves the caret home to the end.
    View.SetSelection(0, 4);
    View.AppendText(QStringView());
    EXPECT_EQ(View.CaretPosition(), View.TextLength());
    EXPECT_FALSE(View.HasSelection());
}

// Repainting and running pending events must not move the view by themselves. Scrolling by wheel
// or page keys then changes the bar but leaves the caret at 60, the end of the selection.
TEST_F(ReceiveViewTest, WithoutAppendsScrollAndSelectionStayTheUsers)
{
    View.AppendText(QString(u"0123456789\n"_qs).repeated(200));
    QScrollBar* bar = View.verticalScrollBar();
    bar->setValue(10);
    View.SetSelection(25, 60);
    View.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(View.SelectedText(), View.PlainText().mid(25, 35));

    // An angle delta of -120 is one wheel notch towards the user, which scrolls down.
    QWheelEvent wheel(QPointF(20, 20), View.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    Send(&wheel);
    EXPECT_GT(bar->value(), 10);
    const int afterWheel = bar->value();
    QTest::keyClick(&View, Qt::Key_PageDown);
    // Paging moves by exactly one page step, so Page Up afterwards lands on the value the wheel
    // left.
    EXPECT_EQ(bar->value(), afterWheel + bar->pageStep());
    QTest::keyClick(&View, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), afterWheel);
    EXPECT_EQ(View.SelectedText(), View.PlainText().mid(25, 35));
    EXPECT_EQ(View.CaretPosition(), 60);
}

// Five lines of 30 characters take 3 rows each at 10 columns, 15 in all, and 5 rows each at 7
// columns, 25 in all, as 30 / 7 is rounded up. Going back to 30 columns must restore the first
// count.
TEST_F(ReceiveViewTest, ResizeRewraps)
{
    SetColumns(30);
    View.AppendText(QString(QString(30, u'x') + u"\n"_qs).repeated(5));
    EXPECT_EQ(View.DisplayedRowCount(), 5);
    SetColumns(10);
    EXPECT_EQ(View.DisplayedRowCount(), 15);
    SetColumns(7);
    EXPECT_EQ(View.DisplayedRowCount(), 25);
    SetColumns(30);
    EXPECT_EQ(View.DisplayedRowCount(), 5);
}

// The append leaves the bar at its maximum. Changing height or width moves that maximum, and the
// bar has to move along with it.
TEST_F(ReceiveViewTest, AFollowedEndStaysInViewAcrossResizes)
{
    SetColumns(30);
    View.AppendText(QString(u"0123456789\n"_qs).repeated(300));
    QScrollBar* bar = View.verticalScrollBar();
    // The three sizes are worked out before the first resize, so "half" and "double" both refer to
    // the starting width.
    for (const QSize size :
        { QSize(View.width(), 120), QSize(View.width() / 2, 300), QSize(View.width() * 2, 90) }) {
        View.resize(size);
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum()) << size.width() << "x" << size.height();
    }
}

TEST_F(ReceiveViewTest, FontChangeRewraps)
{
    SetColumns(20);
    View.AppendText(QString(u"x"_qs).repeated(200));
    EXPECT_EQ(View.DisplayedRowCount(), 10);
    QFont larger = MonoFont();
    larger.setPixelSize(20);
    View.setFont(larger);
    // Advance still belongs to the old font, so the new character width is measured here. The cast
    // drops the fraction because a character that fits only in part goes to the next row.
    const qsizetype perRow
        = qsizetype(View.WrapWidth() / QFontMetricsF(larger).horizontalAdvance(u'x'));
    ASSERT_GT(perRow, 0);
    EXPECT_EQ(View.DisplayedRowCount(), (200 + perRow - 1) / perRow);
    EXPECT_GT(View.RowHeight(), 0);
}

// Counts the paint events reaching the watched widget; returning false lets them through, so the
// widget still paints.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(ReceiveViewTest, RapidAppendsRepaintOnceTheFrameIsOver)
{
    // Appends right after a paint are held back to the next frame, the scroll bar's too.
    TPaintCounter counter;
    View.viewport()->installEventFilter(&counter);
    // The immediate repaint starts a new frame, and the counter is cleared after it so that this
    // paint is not counted.
    View.viewport()->repaint();
    counter.Paints = 0;
    for (int i = 0; i < 200; ++i)
        View.AppendText(u"41 42 43 0D 0A "_qs);
    QScrollBar* bar = View.verticalScrollBar();
    // The scroll value has to be right at once, even while the drawing is held back.
    EXPECT_EQ(bar->value(), bar->maximum());
    // Both conditions are needed: the viewport must have painted, and the bar must have its
    // updates switched on again. The wait ends as soon as they hold; ten seconds is just the
    // limit.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return counter.Paints > 0 && bar->updatesEnabled(); }, 10000));
}

TEST_F(ReceiveViewTest, ResizeKeepsTheFirstVisibleLine)
{
    SetColumns(20);
    QString text;
    for (int line = 0; line < 100; ++line)
        text += QString::asprintf("%03d", line) + QString(37, u'.') + u'\n';
    View.AppendText(text);
    QScrollBar* bar = View.verticalScrollBar();
    bar->setValue(40); // line 20 (two rows per line)
    SetColumns(40);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(View.PositionAt(CharPoint(0, 0)), 20 * 41);
}

// The first line takes positions 0 to 10 with its break, so the second starts at 11 and the third
// at 22. The drag therefore runs from 2 to 11 + 5 = 16, and the shift-click extends from the caret
// left at 14 to 23.
TEST_F(ReceiveViewTest, MouseSelects)
{
    SetColumns(20);
    const QString text = u"0123456789\nabcdefghij\n41 42 0D "_qs;
    View.AppendText(text);
    QWidget* viewport = View.viewport();

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, CharPoint(0, 2));
    // During a drag no button changes, hence NoButton, while the left one is still held and is
    // passed as the button state.
    QMouseEvent move(QEvent::MouseMove, CharPoint(1, 5), viewport->mapToGlobal(CharPoint(1, 5)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    Send(&move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, CharPoint(1, 5));
    EXPECT_EQ(View.SelectedText(), u"23456789\nabcde"_qs);
    EXPECT_EQ(View.CaretPosition(), 16);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, CharPoint(1, 3));
    EXPECT_FALSE(View.HasSelection());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, CharPoint(2, 1));
    EXPECT_EQ(View.SelectedText(), u"defghij\n4"_qs);

    // Column 4 is the second digit of "42"; the double click selects the word without the spaces
    // around it.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, CharPoint(2, 4));
    EXPECT_EQ(View.SelectedText(), u"42"_qs);
    // Past the end of a line the caret stops before its line break.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, CharPoint(0, 15));
    EXPECT_EQ(View.CaretPosition(), 10);
}

// With nothing selected, neither the menu nor Ctrl+C may touch the clipboard, which the text
// "before" makes visible.
TEST_F(ReceiveViewTest, CopyAndSelectAllByKeysAndMenu)
{
    View.AppendText(u"first line\nsecond line\n"_qs);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"before"_qs);

    // Created without a parent, the menu is deleted by the unique_ptr.
    std::unique_ptr<QMenu> menu(View.CreateContextMenu(nullptr));
    QAction* copy = menu->actions().value(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), u"Copy"_qs);
    EXPECT_FALSE(copy->isEnabled());
    QTest::keyClick(&View, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), u"before"_qs);

    View.SetSelection(6, 17);
    QTest::keyClick(&View, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), u"line\nsecond"_qs);

    QTest::keyClick(&View, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View.SelectedText(), View.PlainText());
    // The menu is built anew after the selection, and the action is fetched again because the old
    // pointer belongs to the replaced menu.
    menu.reset(View.CreateContextMenu(nullptr));
    copy = menu->actions().value(0);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(clipboard->text(), u"first line\nsecond line\n"_qs);
}

TEST_F(ReceiveViewTest, PaintsBlackTextOnWhiteAndTheSelection)
{
    // Renders the viewport into an image and counts the pixels the given test accepts.
    auto count = [this](auto&& match) {
        const QImage image = View.viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += match(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto white = [](QColor c) { return c == Qt::white; };
    auto black = [](QColor c) { return c == Qt::black; };
    // Smoothed glyph edges need not be pure black, so near-grey dark pixels count as text.
    auto dark = [](QColor c) { return c.lightness() < 100 && c.saturation() < 30; };
    const QColor highlight = View.palette().color(QPalette::Highlight);
    auto highlighted = [highlight](QColor c) { return c == highlight; };

    const int area = View.viewport()->width() * View.viewport()->height();
    View.setFocus();
    // On an empty pane the caret is the one black thing, one pixel wide and a row high. Without
    // focus it must vanish, leaving the whole area white.
    EXPECT_EQ(count(black), View.RowHeight()); // the caret
    View.clearFocus();
    EXPECT_EQ(count(white), area);
    View.AppendText(u"MMMM WWWW\n"_qs.repeated(3));
    EXPECT_GT(count(dark), 0);
    EXPECT_EQ(count(highlighted), 0);
    View.SelectAll();
    EXPECT_GT(count(highlighted), 0);
}

// Wrap by each character's own width: proportional glyphs and those drawn by a fallback font.
TEST(ReceiveViewFonts, ProportionalAndFallbackGlyphsWrapByTheirOwnWidth)
{
    TReceiveView view;
    QFont font(u"DejaVu Sans"_qs);
    font.setFamilies({ u"DejaVu Sans"_qs, u"WenQuanYi Micro Hei"_qs });
    font.setPixelSize(12);
    view.setFont(font);
    view.resize(250, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QFontMetricsF metrics(font);
    qsizetype iRows = 0;
    qsizetype wRows = 0;
    // Beyond Latin-1 the widths may come from an unhinted copy of the font: they must still be
    // the font's own, also for characters it was not compared on.
    for (const char16_t c : { u'i', u'W', u'中', u'\u2400', u'\uFFFD', u'\uAC01', u'\u0434',
             u'\u2603', u'\u30A2', u'\u0E02' }) {
        // Measured as a string, so a character missing from the first family gets the width of its
        // fallback glyph.
        const qreal advance = metrics.horizontalAdvance(QString(QChar(c)));
        // Keep clear of a width where rounding could decide.
        qreal fit = view.WrapWidth() / advance;
        // A fit of 19.98 could come out as 19 or 20 characters; half a character more makes it
        // about 20.48. The wider size stays for the following characters, so fit is computed
        // again.
        if (fit - std::floor(fit) < 0.05 || fit - std::floor(fit) > 0.95)
            view.resize(view.width() + int(advance / 2), view.height());
        fit = view.WrapWidth() / advance;
        // Even a character wider than the pane takes a row of its own, and the floor of 1 avoids
        // dividing by zero.
        const qsizetype perRow = std::max<qsizetype>(1, qsizetype(fit));
        view.Clear();
        view.AppendText(QString(60, QChar(c)));
        EXPECT_EQ(view.DisplayedRowCount(), (60 + perRow - 1) / perRow) << int(c);
        if (c == u'i')
            iRows = view.DisplayedRowCount();
        if (c == u'W')
            wRows = view.DisplayedRowCount();
    }
    // Equal row counts would mean that one width had been used for both letters.
    EXPECT_GT(wRows, iRows);
}

} // namespace
