// Pinning the window, and its system menu.

#include "window_fixture.h"

#include <QMenu>
#include <QWindow>

TEST_F(WindowTest, PinningTogglesStaysOnTopWithoutMovingTheWindow)
{
    MakeWindow();
    // Changing the flags of a window that is already shown can hide or move it in Qt, so its place
    // is noted first and compared after each toggle.
    const QRect place = Window().geometry();
    const QImage sideGlyph = Ui().SpeedButton1->icon().pixmap(16, 16).toImage();
    QTest::mouseClick(Ui().SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(Window().Pinned());
    // The flag is read from the native window handle, so it must have reached the real window and
    // not just the widget.
    EXPECT_TRUE(Window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // The button never stays down: the pinned state shows in its glyph alone.
    EXPECT_FALSE(Ui().SpeedButton1->isChecked());
    EXPECT_EQ(Ui().SpeedButton1->icon().pixmap(16, 16).toImage(),
        QPixmap(QStringLiteral(":/pin_head.png")).toImage());
    EXPECT_NE(Ui().SpeedButton1->icon().pixmap(16, 16).toImage(), sideGlyph);
    EXPECT_EQ(Window().geometry(), place);

    QTest::mouseClick(Ui().SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(Window().Pinned());
    EXPECT_FALSE(Window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(Ui().SpeedButton1->isChecked());
    EXPECT_EQ(Ui().SpeedButton1->icon().pixmap(16, 16).toImage(),
        QPixmap(QStringLiteral(":/pin_side.png")).toImage());
    EXPECT_EQ(Window().geometry(), place);
}

TEST_F(WindowTest, AboutCommandShowsTheBoxAndOthersDoNot)
{
    MakeWindow();
    Window().WMSysCommand(0xF201);
    // The neighbouring command goes first, while the list of boxes is still empty, so a box raised
    // by it cannot be taken for the one that 0xF200 shows.
    EXPECT_TRUE(FDialogs.Boxes.empty());
    Window().WMSysCommand(0xF200);
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, QStringLiteral("About"));
    EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Vandrel"));
    EXPECT_EQ(FDialogs.Boxes[0].Icon, TMessageIcon::None);
}

TEST_F(WindowTest, SystemMenuEndsWithSeparatorAndAbout)
{
    MakeWindow();
    const QList<QAction*> actions = Window().SystemMenu().actions();
    // This guards the index size() - 2 below and also asks for at least one entry ahead of the
    // separator.
    ASSERT_GE(actions.size(), 3);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.back()->text(), QStringLiteral("About"));
    actions.back()->trigger();
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_EQ(FDialogs.Boxes[0].Caption, QStringLiteral("About"));
}

TEST_F(WindowTest, StandardCommandsStillWork)
{
    MakeWindow();
    Window().WMSysCommand(SC_MINIMIZE);
    // A change of window state may arrive through the event loop, so it is waited for. Closing
    // comes last because it hides the window.
    EXPECT_TRUE(WaitFor([&] { return Window().isMinimized(); }));
    Window().WMSysCommand(SC_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return !Window().isMinimized(); }));
    Window().WMSysCommand(SC_CLOSE);
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(WindowTest, ExitButtonClosesTheWindow)
{
    MakeWindow();
    QTest::mouseClick(Ui().BitBtn1, Qt::LeftButton);
    // Closing hides the window but does not destroy it; the fixture owns it until TearDown, so it
    // can still be asked.
    EXPECT_FALSE(Window().isVisible());
}
