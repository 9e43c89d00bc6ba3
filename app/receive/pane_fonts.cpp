#include "app/receive/pane_fonts.h"

#include "app/receive/shaped_scripts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <QtMath>

#include <iterator>
#include <memory>
#include <utility>

namespace {

constexpr int Units = TCharAdvances::Units;

struct TBlock {
    char32_t First;
    char32_t Last;
};

constexpr TBlock UniformBlocks[] = {
    { 0x3400, 0x4DBF }, // CJK Unified Ideographs Extension A
    { 0x4E00, 0x9FFF }, // CJK Unified Ideographs
    { 0xAC00, 0xD7A3 }, // Hangul Syllables
};

constexpr int ProbesPerBlock = 9;

// What is known of each block: not yet probed, its one width, or that its widths differ.
constexpr int Unprobed = -1;
constexpr int Mixed = -2;

int BlockWidth(const TBlock& block, const TCharAdvances::TMeasure& measure)
{
    const char32_t span = block.Last - block.First;
    const int width = measure(block.First);
    for (int i = 1; i < ProbesPerBlock; ++i)
        if (measure(block.First + span * char32_t(i) / (ProbesPerBlock - 1)) != width)
            return Mixed;
    return width;
}

// Widths in the pane's font; copies share what they learnt.
class TFontMeasure {
public:
    TFontMeasure(const QFont& font, const QPaintDevice* device, int boxSize)
        : F(std::make_shared<TState>(TState { { font, device }, boxSize * Units }))
    {
    }

    int operator()(char32_t c) const
    {
        if (c > 0xFFFF)
            return qRound(AstralWidth(c) * Units);
        if (DrawnAsBox(char16_t(c)))
            return F->BoxWidth;
        return qRound(F->Metrics.horizontalAdvance(QChar(char16_t(c))) * Units);
    }

private:
    struct TState {
        QFontMetricsF Metrics;
        int BoxWidth;
        qreal Missing = -1; // the missing-glyph box, once measured
    };

    // Most of the astral planes are unassigned, and what no font has is drawn as one missing-glyph
    // box: measured once, since an astral character is measured by shaping a string. Plane 14's
    // unassigned code points are default-ignorable, drawn as nothing.
    qreal AstralWidth(char32_t c) const
    {
        const bool ignorable = c >= 0xE0000 && c <= 0xE0FFF;
        const bool missing = !ignorable && QChar::category(c) == QChar::Other_NotAssigned
            && !F->Metrics.inFontUcs4(c);
        if (missing && F->Missing >= 0)
            return F->Missing;
        const qreal width = F->Metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
        if (missing)
            F->Missing = width;
        return width;
    }

    std::shared_ptr<TState> F;
};

} // namespace

TPaneFonts::TPaneFonts(const QFont& font)
    : FFont(font)
    , FBoxSize(QFontInfo(font).pixelSize())
{
}

// Qt's box: a one-pixel outline inset 2 pixels at the top and left and 3 at the bottom and right
// of a square standing on the baseline, at the whole pixel left of x.
void TPaneFonts::DrawBox(QPainter& painter, qreal x, int baseline) const
{
    const int left = qFloor(x) + 2;
    const int right = qFloor(x) + FBoxSize - 3;
    const int top = baseline - FBoxSize + 2;
    const int bottom = baseline - 3;
    if (right < left || bottom < top)
        return;
    const QColor colour = painter.pen().color();
    painter.fillRect(left, top, right - left + 1, 1, colour);
    painter.fillRect(left, bottom, right - left + 1, 1, colour);
    painter.fillRect(left, top, 1, bottom - top + 1, colour);
    painter.fillRect(right, top, 1, bottom - top + 1, colour);
}

TCharAdvances::TMeasure TPaneFonts::Measure(const QPaintDevice* device) const
{
    return TFontMeasure(FFont, device, FBoxSize);
}

TCharAdvances::TMeasure WithUniformBlocks(TCharAdvances::TMeasure measure)
{
    auto widths = std::make_shared<std::array<int, std::size(UniformBlocks)>>();
    widths->fill(Unprobed);
    return [measure = std::move(measure), widths](char32_t c) {
        for (std::size_t i = 0; i < std::size(UniformBlocks); ++i) {
            const TBlock& block = UniformBlocks[i];
            if (c < block.First || c > block.Last)
                continue;
            int& width = (*widths)[i];
            if (width == Unprobed)
                width = BlockWidth(block, measure);
            return width == Mixed ? measure(c) : width;
        }
        return measure(c);
    };
}
