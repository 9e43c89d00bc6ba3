/*
 * Builds the font from a family list tried in order.
 */
#include "app/window/window_font.h"

#include <QStringList>

QFont WindowFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC") });
    // Pixels, unlike points, do not scale with DPI.
    font.setPixelSize(12);
    return font;
}
