// Highlight rules made in the side panel's section and drawn on the rows received.

#include "window_fixture.h"

#include "app/highlight/highlight_controller.h"
#include "app/highlight/highlight_dialog.h"
#include "app/receive/pane/receive_view.h"
#include "app/receive/receive_controller.h"
#include "support/pane_image.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

// Checks highlight rules by what is painted: the tests take an image of the pane and count its red
// pixels before and after a rule applies. One test makes a rule by hand, through the section's
// button, the dialog and the table; the other hands a byte rule straight to the controller.
class HighlightTest : public WindowTest {
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(FPty));
        Window().SetPanelShown(true);
    }
    // Null while no dialog exists, which is what the test waits on after clicking Add.
    THighlightDialog* Dialog() { return Window().findChild<THighlightDialog*>(); }
    template <typename T> T* In(QWidget* parent, const char* name)
    {
        return TFormControls::Find<T>(*parent, name);
    }

    TPtyMaster FPty;
};

namespace {

// Pixels clearly red: red well above green and blue.
int RedPixels(const QImage& image)
{
    // The margin of 80 keeps black, white and grey out, as their channels are equal; a full 0xC0
    // red, 192 against 0, counts.
    return CountPixels(
        image, [](QRgb p) { return qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80; });
}

} // namespace

TEST_F(HighlightTest, ARuleMadeInTheSectionColoursItsMatches)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "all fine\r\nan ERROR here\r\n"));
    // The count before the rule must be zero, or the later red could come from something else on
    // the pane.
    EXPECT_EQ(RedPixels(PaneImage()), 0);
    QTest::mouseClick(
        TFormControls::Find<QPushButton>(Window(), "btnHighlightAdd"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Dialog() != nullptr; }));
    auto* pattern = In<QLineEdit>(Dialog(), "edHighlightPattern");
    // The open group makes this an invalid regular expression. Save must refuse it, say why and
    // add no rule, while the dialog stays usable for the corrected pattern.
    pattern->setText(u"ERR(OR"_qs);
    EXPECT_FALSE(Dialog()->Save());
    const QString problem = In<QLabel>(Dialog(), "lblHighlightProblem")->text();
    EXPECT_TRUE(problem.contains(u"missing closing parenthesis"_qs)) << problem.toStdString();
    EXPECT_TRUE(Window().Highlights().Rules().empty());
    pattern->setText(u"ERROR"_qs);
    EXPECT_TRUE(Dialog()->Save());
    ASSERT_EQ(Window().Highlights().Rules().size(), 1u);
    EXPECT_EQ(TFormControls::Find<QTableWidget>(Window(), "twHighlight")->rowCount(), 1);
    // The rows arrived before the rule was made, so they have to be painted again without new
    // data.
    EXPECT_GT(RedPixels(PaneImage()), 10);
    // Clearing the check box in the first column switches the rule off but keeps it in the list.
    TFormControls::Find<QTableWidget>(Window(), "twHighlight")
        ->item(0, 0)
        ->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Window().Highlights().Rules()[0].On);
    EXPECT_EQ(RedPixels(PaneImage()), 0);
}

TEST_F(HighlightTest, BytePatternsColourTheHexDisplay)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Ui().cbRecHex->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "AB\r\nCD"));
    EXPECT_EQ(RedPixels(PaneImage()), 0);
    // The data holds one 0D, followed by 0A, so the two-byte pattern matches there across the line
    // end. The last QColor is default-constructed, hence invalid, and sets no colour.
    Window().Highlights().SetRules(
        { { true, THighlightRule::TKind::Bytes, u"0D ??"_qs, QColor(0xC0, 0, 0), QColor() } });
    EXPECT_GT(RedPixels(PaneImage()), 10);
}
