// Remembered geometry brought onto the screens there are.

#include "app/base/screen_clamp.h"

#include <gtest/gtest.h>

// The size is cut to the screen, but not below the least size: a width of 1000 on a 500 wide
// screen becomes 600. A frame already smaller is not enlarged, so its height of 300 stays.
TEST(ScreenClamp, AWindowIsBroughtOntoTheScreenItOverlapsMostAndNeverBelowItsLeastSize)
{
    // This screen lies left of the primary one, so its coordinates are negative.
    const QRect left(-1280, 0, 1280, 1024);
    const QRect primary(0, 0, 1920, 1080);
    const QRect small(0, 0, 800, 600);
    const QSize least(600, 400);
    struct TCase {
        const char* Name;
        QRect Frame;
        QList<QRect> Screens;
        QRect Expected;
    };
    // Off every screen, the frame moves until its far edges meet the screen's: 1920 - 800 = 1120
    // and 1080 - 600 = 480. Without screens it is returned unchanged.
    const TCase cases[] = {
        { "fits", QRect(100, 100, 800, 600), { primary }, QRect(100, 100, 800, 600) },
        { "off every screen", QRect(5000, 3000, 800, 600), { primary },
            QRect(1120, 480, 800, 600) },
        { "as wide as a crafted file says", QRect(0, 0, 32767, 32767), { primary },
            QRect(0, 0, 1920, 1080) },
        { "partly past the right edge", QRect(1500, 100, 800, 600), { primary },
            QRect(1120, 100, 800, 600) },
        { "above the top", QRect(100, -300, 800, 600), { primary }, QRect(100, 0, 800, 600) },
        { "mostly on the screen to the left", QRect(-1000, 100, 900, 600), { primary, left },
            QRect(-1000, 100, 900, 600) },
        { "hanging off the screen to the left", QRect(-1400, 100, 900, 600), { primary, left },
            QRect(-1280, 100, 900, 600) },
        { "a screen smaller than the least size", QRect(50, 50, 1000, 700), { small },
            QRect(0, 0, 800, 600) },
        { "wider than its screen, starting in its first half", QRect(350, 50, 1000, 300),
            { QRect(0, 0, 500, 600) }, QRect(250, 50, 600, 300) },
        { "the least size wins over a small screen", QRect(50, 50, 1000, 700),
            { QRect(0, 0, 500, 300) }, QRect(50, 50, 600, 400) },
        { "no screen at all", QRect(5000, 5000, 800, 600), {}, QRect(5000, 5000, 800, 600) },
    };
    // The loop continues after a mismatch, and the name tells which case failed.
    for (const TCase& c : cases)
        EXPECT_EQ(ClampedToScreens(c.Frame, least, c.Screens), c.Expected) << c.Name;
}
