// The settings boxes and the typed ("Custom") baud rate.

#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

// Pick sets the index and then emits activated, as a user's choice does, and the result is read
// back from the port component. Every row changes all four settings from the row before it, and
// the first changes them from the start values 9600, None, 8 and 1, so a box that reaches nothing
// fails in its own column.
TEST_F(WindowTest, EachBoxReachesThePortComponent)
{
    MakeWindow();
    TComm& comm = Window().Comm1();
    const struct {
        int parity, byteSize, stopBits, rateItem;
        TParity expectParity;
        TByteSize expectByteSize;
        TStopBits expectStopBits;
        // Index 0 of the rate box is "Custom", so the listed rates start at 1: item 1 gives 300
        // and item 12 gives 115200.
        uint32_t expectRate;
    } rows[] = {
        { 1, 0, 1, 1, TParity::Odd, TByteSize::_5, TStopBits::_1_5, 300 },
        { 2, 1, 2, 8, TParity::Even, TByteSize::_6, TStopBits::_2, 38400 },
        { 3, 2, 0, 9, TParity::Mark, TByteSize::_7, TStopBits::_1, 43000 },
        { 4, 3, 1, 12, TParity::Space, TByteSize::_8, TStopBits::_1_5, 115200 },
    };
    for (const auto& row : rows) {
        Pick(Ui().ComboBox3, row.parity);
        Pick(Ui().ComboBox4, row.byteSize);
        Pick(Ui().ComboBox5, row.stopBits);
        Pick(Ui().ComboBox2, row.rateItem);
        EXPECT_EQ(comm.Parity(), row.expectParity);
        EXPECT_EQ(comm.ByteSize(), row.expectByteSize);
        EXPECT_EQ(comm.StopBits(), row.expectStopBits);
        EXPECT_EQ(comm.BaudRate(), row.expectRate);
    }
    Ui().ComboBox1->addItem(QStringLiteral("/dev/ttyUSB7"));
    Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
    EXPECT_EQ(comm.CommName(), "/dev/ttyUSB7");
}

// In Qt, setCurrentIndex alone does not emit activated, so the boxes change while the port keeps
// its start values. A test that means a user's choice must go through Pick.
TEST_F(WindowTest, SelectionsFromCodeFireNothing)
{
    MakeWindow();
    TComm& comm = Window().Comm1();
    Ui().ComboBox2->setCurrentIndex(12);
    Ui().ComboBox3->setCurrentIndex(2);
    Ui().ComboBox4->setCurrentIndex(0);
    Ui().ComboBox5->setCurrentIndex(2);
    EXPECT_EQ(comm.BaudRate(), 9600u);
    EXPECT_EQ(comm.Parity(), TParity::None);
    EXPECT_EQ(comm.ByteSize(), TByteSize::_8);
    EXPECT_EQ(comm.StopBits(), TStopBits::_1);
}

TEST_F(WindowTest, CustomRateIsTypedDigitByDigit)
{
    MakeWindow();
    QComboBox* box = Ui().ComboBox2;
    Pick(box, 0);
    ASSERT_TRUE(box->isEditable());
    EXPECT_EQ(box->currentText(), QStringLiteral("Custom"));
    EXPECT_TRUE(box->lineEdit()->hasFocus());
    EXPECT_EQ(Window().Comm1().BaudRate(), 9600u);
    // The letter, dot, minus and space are dropped, which leaves 1, 4, 4, 0, 0. The first digit
    // also replaces the word "Custom" instead of following it.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("1a4.-4 00"));
    EXPECT_EQ(box->currentText(), QStringLiteral("14400"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 14400u);
    // Five digits are in already, so three of the four nines fit and the last is dropped.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("9999"));
    EXPECT_EQ(box->currentText(), QStringLiteral("14400999")) << "eight digits at most";
    EXPECT_EQ(Window().Comm1().BaudRate(), 14400999u);
}

TEST_F(WindowTest, BackspaceFollowsTheRateDownAndAnEmptyBoxRefusesToOpen)
{
    MakeWindow();
    QComboBox* box = Ui().ComboBox2;
    Pick(box, 0);
    QTest::keyClicks(box->lineEdit(), QStringLiteral("1200"));
    // 1200 shrinks to 120, 12 and 1; the fourth Backspace empties the box, and the port keeps 1
    // because an empty text gives no new rate.
    for (const uint32_t expected : { 120u, 12u, 1u, 1u }) {
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(Window().Comm1().BaudRate(), expected);
    }
    EXPECT_EQ(box->currentText(), QString());
    const QString status = Window().StatusText();
    // Focus leaves the rate box here, so the last check of the test proves that the refusal brings
    // it back.
    Ui().btnSwitch->setFocus();
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    // No port is listed either, yet the one message is about the rate: that check comes before the
    // port is opened.
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, QStringLiteral("Warning"));
    EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("BaudRate is wrong\r Please reset BaudRate"));
    EXPECT_EQ(FDialogs.Boxes[0].Icon, TMessageIcon::Warning);
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
    EXPECT_EQ(Window().StatusText(), status);
    EXPECT_FALSE(Window().Comm1().IsOpen());
    EXPECT_TRUE(box->hasFocus() || box->lineEdit()->hasFocus());
}

TEST_F(WindowTest, EditingKeysWorkInTheCustomRateAndPastesAreFiltered)
{
    MakeWindow();
    QComboBox* box = Ui().ComboBox2;
    Pick(box, 0);
    QLineEdit* edit = box->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("19200"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(box->currentText(), QStringLiteral("9200"));
    // From the end, one step left puts the cursor before the last 0, so Delete turns 9200 into
    // 920.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(box->currentText(), QStringLiteral("920"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 920u);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("920"));
    QTest::keyClicks(edit, QStringLiteral("38400"));
    EXPECT_EQ(box->currentText(), QStringLiteral("38400"));

    // Filtered, this text leaves 115200. Selecting all first lets it replace 38400; the two
    // together would run past eight digits.
    QApplication::clipboard()->setText(QStringLiteral("1 15-2a00"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 115200u);
}

// The port still holds 9600 after the pick, so the refusal has to go by the box, where the word
// "Custom" is no rate.
TEST_F(WindowTest, CustomWithoutTypingRefusesToOpen)
{
    MakeWindow();
    Pick(Ui().ComboBox2, 0);
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, QStringLiteral("Warning"));
    EXPECT_FALSE(Window().Comm1().IsOpen());
}

TEST_F(WindowTest, PickingAListedRateAfterTypingMakesTheBoxListOnly)
{
    MakeWindow();
    QComboBox* box = Ui().ComboBox2;
    Pick(box, 0);
    QTest::keyClicks(box->lineEdit(), QStringLiteral("250000"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 250000u);
    // A listed rate has to undo both effects of "Custom": the editable box and the typed 250000.
    Pick(box, 11);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 57600u);
}

TEST_F(WindowTest, ListOnlyBoxIgnoresTypedLetters)
{
    MakeWindow();
    Ui().ComboBox2->setFocus();
    // Without the key filter, a typed C would pick "Custom" by keyboard search.
    QTest::keyClicks(Ui().ComboBox2, QStringLiteral("C"));
    EXPECT_FALSE(Ui().ComboBox2->isEditable());
    EXPECT_EQ(Ui().ComboBox2->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Window().Comm1().BaudRate(), 9600u);
}
