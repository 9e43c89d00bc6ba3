#pragma once

// The colours of terminal text on the receive pane's white background. The 16 base colours come
// darker for text and lighter for backgrounds, so that both read well; a colour asked for as text
// on the default background is darkened until it stands out from the white.

#include "app/receive/terminal/ansi_parser.h"

#include <QColor>

struct TTermColours {
    QColor Text;
    QColor Background; // invalid: the pane's own
};

TTermColours ColoursOf(const TSgr& sgr);
// The 256-colour palette's colour `index` as a program expects it (no adjustment).
QRgb PaletteRgb(int index);
