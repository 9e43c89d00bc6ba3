#pragma once

// What the installed fonts can draw, in the receive pane's font. Binary data shown as text meets
// thousands of characters of writing systems that no installed font has. For each writing system
// Qt builds a fallback chain and loads every family on it before it settles for the pane font's
// missing glyph. These answers let the pane measure and draw such characters without asking Qt.

#include "app/receive/fonts/cmap_coverage.h"
#include "app/receive/fonts/shaped_scripts.h"

#include <QFont>
#include <QRawFont>

#include <cstdint>
#include <vector>

// How the pane draws a character: through Qt, as Qt's box, or as the pane font's missing glyph.
enum class TGlyphKind { Text, Box, Missing };

class TFontCoverage {
public:
    explicit TFontCoverage(const QFont& font);

    // Box, Missing or Text, in that order of precedence.
    TGlyphKind KindOf(char32_t c);
    // The pane font's own face, for drawing its missing glyph (glyph 0).
    const QRawFont& PrimaryFace();

private:
    // True when `unit` belongs to a writing system that Qt draws only with OpenType layout and no
    // installed font has that layout for it: Qt can only draw it as a box.
    bool Boxed(char16_t unit);
    // True when no installed family has a glyph for `c` and Qt would draw the pane font's
    // missing glyph in that glyph's own advance. Marks, formatting, spaces, controls,
    // default-ignorable characters and the writing systems Qt lays out with OpenType, which Qt
    // places, hides or draws by their own rules, are never counted as missing.
    bool Missing(char32_t c);
    void Load();
    bool InSomeFont(char32_t c);

    QFont FFont;
    bool FLoaded = false;
    std::vector<QRawFont> FFaces; // the pane font's face first, then every installed family's
    TCodePointSet FMapped; // what the faces whose character maps were read have
    std::vector<size_t> FAskEach; // the faces whose maps were not read: asked per character
    TScriptFlags FBoxed {};
    std::vector<uint8_t> FKnown; // per BMP character: 0 not yet asked, then 1 drawn, 2 missing
};
