// The interval box: digits-only typing, steps of one within 1..100000000, the range applied
// when the focus leaves, and a change signal at every change of the text.

#include "app/send/spin_edit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Exposes where the style draws the arrows, so a test can click them.
class ProbeSpinEdit : public TSpinEdit {
public:
    using QAbstractSpinBox::lineEdit;
    using TSpinEdit::TSpinEdit;

    // Asks the style for the arrow's place instead of fixing pixels, so the clicks land on the
    // arrow whichever style the tests run under.
    QPoint ArrowCentre(QStyle::SubControl arrow)
    {
        QStyleOptionSpinBox option;
        // Fills in the box's current size and state; the style computes the arrow's rectangle from
        // these.
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, this).center();
    }
};

// Puts the box in a real window beside a second editor, whose only task is to take the focus away
// from the box.
class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 80);
        // The window is the parent and deletes both children, so the fixture keeps plain pointers
        // and must not delete them.
        box = new ProbeSpinEdit(&window);
        box->setGeometry(10, 10, 73, 21);
        other = new QLineEdit(&window);
        other->setGeometry(10, 40, 73, 21);
        window.show();
        // A widget gets keyboard focus only in an active window, so this wait has to come before
        // the one for focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return box->hasFocus(); }, 10000));
    }

    // Empties the box and types the text, key by key, as a user would.
    void Retype(const QString& typed)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
    }

    // Returns only once the focus is gone, so the range has been applied when the caller reads the
    // text.
    void LeaveBox()
    {
        other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !box->hasFocus(); }, 10000));
    }

    // Takes the first argument of each recorded signal, the new text, in the order of emission.
    static QStringList Texts(const QSignalSpy& spy)
    {
        QStringList texts;
        for (const QList<QVariant>& args : spy)
            texts << args.at(0).toString();
        return texts;
    }

    QWidget window;
    ProbeSpinEdit* box = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SpinEditTest, StartsAtItsInitialValue)
{
    EXPECT_EQ(box->text(), "1000");
    EXPECT_EQ(box->Value(), 1000);
}

// Each key is judged by itself, so "12a3" loses only the letter and becomes 123. The limit is on
// the count of digits, not on the value: 200000000 stays while the box has focus, and twelve
// digits are cut to the first ten.
TEST_F(SpinEditTest, TypingKeepsDigitsOnlyUpToTenOfThem)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        { "250", "250" },
        { "-5", "5" },
        { "+7", "7" },
        { "12a3", "123" },
        { "1.5", "15" },
        { " 42 ", "42" },
        { "1e3", "13" },
        { "abc", "" },
        { "0", "0" },
        { "200000000", "200000000" },
        { "123456789012", "1234567890" },
    };
    for (const auto& c : cases) {
        Retype(QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << "typed " << c.typed;
    }
}

TEST_F(SpinEditTest, PastingTextWithOtherCharactersIsRefusedWhole)
{
    Retype("12");
    // insert() offers the three characters as one edit, unlike typing, so the x costs the digits
    // around it too.
    box->lineEdit()->insert("3x4");
    EXPECT_EQ(box->text(), "12");
    box->lineEdit()->insert("34");
    EXPECT_EQ(box->text(), "1234");
}

// Text outside the range can be stepped only towards it. From 0, Up gives 1 and Down does nothing;
// from 200000000, Down lands on 100000000, not 199999999, and Up does nothing. From an empty box
// both directions give 1.
TEST_F(SpinEditTest, KeysStepByOneWithinTheRange)
{
    const struct {
        const char* start;
        Qt::Key key;
        const char* shown;
    } cases[] = {
        { "1000", Qt::Key_Up, "1001" },
        { "1000", Qt::Key_Down, "999" },
        { "1000", Qt::Key_PageUp, "1001" },
        { "1000", Qt::Key_PageDown, "999" },
        { "2", Qt::Key_Down, "1" },
        { "1", Qt::Key_Down, "1" },
        { "99999999", Qt::Key_Up, "100000000" },
        { "100000000", Qt::Key_Up, "100000000" },
        { "", Qt::Key_Up, "1" },
        { "", Qt::Key_Down, "1" },
        { "0", Qt::Key_Up, "1" },
        { "0", Qt::Key_Down, "0" },
        { "200000000", Qt::Key_Down, "100000000" },
        { "200000000", Qt::Key_Up, "200000000" },
    };
    for (const auto& c : cases) {
        Retype(QString::fromLatin1(c.start));
        QTest::keyClick(box, c.key);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << "from '" << c.start << "'";
    }
}

TEST_F(SpinEditTest, ArrowsStepByOne)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, box->ArrowCentre(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(box->text(), "1001");
    QTest::mouseClick(box, Qt::LeftButton, {}, box->ArrowCentre(QStyle::SC_SpinBoxDown));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->ArrowCentre(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(box->text(), "999");

    Retype("");
    QTest::mouseClick(box, Qt::LeftButton, {}, box->ArrowCentre(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(box->text(), "1");
}

// An empty box stays empty instead of becoming 1, and "00" is judged by its value, so it becomes
// 1.
TEST_F(SpinEditTest, LeavingTheBoxAppliesTheNearerBound)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        { "0", "1" },
        { "00", "1" },
        { "200000000", "100000000" },
        { "9999999999", "100000000" },
        { "1", "1" },
        { "5", "5" },
        { "100000000", "100000000" },
        { "", "" },
    };
    for (const auto& c : cases) {
        // Also brings the focus back, which the previous pass left in the other editor.
        Retype(QString::fromLatin1(c.typed));
        // Created after the typing, so it records only what leaving the box causes.
        QSignalSpy changes(box, &TSpinEdit::textChanged);
        LeaveBox();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << "typed '" << c.typed << "'";
        // Only a bound actually applied is a change.
        const QStringList expected = QString::fromLatin1(c.typed) == QString::fromLatin1(c.shown)
            ? QStringList {}
            : QStringList { QString::fromLatin1(c.shown) };
        EXPECT_EQ(Texts(changes), expected) << "typed '" << c.typed << "'";
    }
}

// The x is refused and sends nothing, so the typing gives "", 0, 05. Backspace gives 0, then the
// arrow keys give 1, 2, 1.
TEST_F(SpinEditTest, EveryChangeOfTheTextIsSignalled)
{
    QSignalSpy changes(box, &TSpinEdit::textChanged);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, "0x5");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down); // at the minimum: no change, no signal
    box->selectAll();
    // Typing over a selection is a single change: 0 is signalled with no empty text before it.
    // Leaving the box then raises it to 1.
    QTest::keyClicks(box, "0");
    LeaveBox();
    box->SetValue(500000000);
    EXPECT_EQ(
        Texts(changes), (QStringList { "", "0", "05", "0", "1", "2", "1", "0", "1", "100000000" }));
}

// Reading does not apply the range: 0 and 9999999999 come back as typed, and the latter needs more
// than 32 bits. Empty reads as -1, which keeps it apart from a typed 0. Only SetValue clamps.
TEST_F(SpinEditTest, ValueReadsTheTextAndSetValueKeepsTheRange)
{
    const struct {
        const char* typed;
        qint64 value;
    } reads[] = {
        { "", -1 },
        { "0", 0 },
        { "0001000", 1000 },
        { "9999999999", 9999999999 },
    };
    for (const auto& r : reads) {
        Retype(QString::fromLatin1(r.typed));
        EXPECT_EQ(box->Value(), r.value) << "typed '" << r.typed << "'";
    }

    const struct {
        qint64 set;
        const char* shown;
    } writes[] = {
        { 1000, "1000" },
        { 0, "1" },
        { -5, "1" },
        { 100000000, "100000000" },
        { 100000001, "100000000" },
    };
    for (const auto& w : writes) {
        box->SetValue(w.set);
        EXPECT_EQ(box->text(), QString::fromLatin1(w.shown)) << "set " << w.set;
    }
}

} // namespace
