#pragma once

// The font the receive pane draws with, and the widths it wraps by. Characters Qt can only draw
// as boxes, and characters no installed font has (font_coverage.h), are measured and drawn here
// as Qt draws them, without asking Qt for a font: binary data shown as text meets thousands of
// them within a second.

#include "app/receive/fonts/font_coverage.h"
#include "app/receive/pane/receive_store.h"

#include <QFont>
#include <QPointF>
#include <QVector>

#include <memory>

class QPaintDevice;
class QPainter;

class TPaneFonts {
public:
    explicit TPaneFonts(const QFont& font);

    const QFont& Font() const { return FFont; }
    // See TFontCoverage.
    TGlyphKind KindOf(char32_t c) const;
    // Draws one box of a character Qt can only draw as a box with its left edge at x, in the pen's
    // colour.
    void DrawBox(QPainter& painter, qreal x, int baseline) const;
    // Draws the missing glyph at each point (left edge, baseline), in the pen's colour.
    void DrawMissing(QPainter& painter, const QVector<QPointF>& points) const;
    // Widths in 1/64 pixel as drawn on `device`, from the font's fallback chain, so a glyph the
    // primary font lacks is measured in the font that draws it.
    TCharAdvances::TMeasure Measure(const QPaintDevice* device) const;

private:
    QFont FFont;
    std::shared_ptr<TFontCoverage> FCoverage; // shared with the measure
    int FBoxSize = 0; // a box is as wide and high as the font's pixel size
};

// Wraps `measure` so that the characters of a block whose glyphs share one width (CJK ideographs,
// Hangul syllables) are measured once per block: a few characters across the block are measured,
// and when they agree their width stands for the whole block. Measuring a character loads its
// glyph, and random data holds thousands of distinct ones.
TCharAdvances::TMeasure WithUniformBlocks(TCharAdvances::TMeasure measure);
