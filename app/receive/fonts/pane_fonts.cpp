#include "app/receive/fonts/pane_fonts.h"

#include "app/receive/fonts/font_coverage.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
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
    TFontMeasure(const QFont& font, const QPaintDevice* device, int boxSize,
        std::shared_ptr<TFontCoverage> coverage)
        : F(std::make_shared<TState>(TState {
            { font, device }, NoMerging(font, device), boxSize * Units, std::move(coverage) }))
    {
    }

    int operator()(char32_t c) const
    {
        switch (F->Coverage->KindOf(c)) {
        case TGlyphKind::Box:
            return F->BoxWidth;
        case TGlyphKind::Missing:
            if (F->MissingWidth < 0)
                F->MissingWidth
                    = qRound(F->Missing.horizontalAdvance(QString::fromUcs4(&c, 1)) * Units);
            return F->MissingWidth;
        case TGlyphKind::Text:
            break;
        }
        if (c > 0xFFFF)
            return qRound(F->Metrics.horizontalAdvance(QString::fromUcs4(&c, 1)) * Units);
        return qRound(F->Metrics.horizontalAdvance(QChar(char16_t(c))) * Units);
    }

private:
    static QFontMetricsF NoMerging(QFont font, const QPaintDevice* device)
    {
        font.setStyleStrategy(QFont::NoFontMerging);
        return { font, device };
    }

    struct TState {
        QFontMetricsF Metrics;
        QFontMetricsF Missing; // the pane font alone: what it lacks measures as its missing glyph
        int BoxWidth;
        std::shared_ptr<TFontCoverage> Coverage;
        int MissingWidth = -1; // once measured
    };

    std::shared_ptr<TState> F;
};

} // namespace

TPaneFonts::TPaneFonts(const QFont& font)
    : FFont(font)
    , FCoverage(std::make_shared<TFontCoverage>(font))
    , FBoxSize(QFontInfo(font).pixelSize())
{
}

TGlyphKind TPaneFonts::KindOf(char32_t c) const
{
    return FCoverage->KindOf(c);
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

// Qt draws a character no font has as glyph 0 of the pane font.
void TPaneFonts::DrawMissing(QPainter& painter, const QVector<QPointF>& points) const
{
    if (points.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(FCoverage->PrimaryFace());
    run.setGlyphIndexes(QVector<quint32>(points.size(), 0));
    run.setPositions(points);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

TCharAdvances::TMeasure TPaneFonts::Measure(const QPaintDevice* device) const
{
    return TFontMeasure(FFont, device, FBoxSize, FCoverage);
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
