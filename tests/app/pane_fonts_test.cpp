// The receive pane's shortcuts to character widths must give what Qt itself draws.

#include "app/receive/fonts/pane_fonts.h"
#include "app/window/window_font.h"
#include "support/pane_image.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int Px = TCharAdvances::Units;

// The pane's pixels showing `text` alone, and Qt's own drawing of it at the same place.
std::pair<QImage, QImage> PaneAndQt(const QString& text)
{
    QFont font;
    const QImage pane = PaneImage(text, QSize(320, 60), &font);
    QImage own(pane.size(), QImage::Format_RGB32);
    own.fill(Qt::white);
    QPainter painter(&own);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(2, 1 + QFontMetrics(font).ascent()), text);
    return { pane, own };
}

// One character of each writing system that Qt shapes only with OpenType.
const char16_t ShapedSamples[] = { 0x0710, 0x0780, 0x0915, 0x0995, 0x0A15, 0x0A95, 0x0B15, 0x0B95,
    0x0C15, 0x0C95, 0x0D15, 0x0D95, 0x1780, 0x07CA };

QFont PaneFont()
{
    QFont font = WindowFont();
    font.setKerning(false);
    return font;
}

} // namespace

TEST(PaneFontsTest, BoxedCharactersLookAndMeasureAsQtDrawsThem)
{
    const TPaneFonts fonts(PaneFont());
    const QFontMetricsF plain(fonts.Font());
    const QImage probe(1, 1, QImage::Format_RGB32);
    const TCharAdvances::TMeasure measure = fonts.Measure(&probe);
    QString boxed;
    for (const char16_t unit : ShapedSamples) {
        if (fonts.KindOf(unit) != TGlyphKind::Box)
            continue;
        boxed += QChar(unit);
        EXPECT_EQ(measure(unit), qRound(plain.horizontalAdvance(QChar(unit)) * Px))
            << "U+" << std::hex << unsigned(unit);
    }
    if (boxed.isEmpty())
        GTEST_SKIP() << "every shaped writing system has a font here";
    const auto [pane, own] = PaneAndQt(QStringLiteral("a") + boxed + QStringLiteral("b"));
    EXPECT_EQ(pane, own);
}

TEST(PaneFontsTest, WritingSystemsWithFontsAreNotBoxed)
{
    const TPaneFonts fonts(PaneFont());
    for (const char16_t unit : { u'A', u'\u00E9', u'\u03B1', u'\u0416', u'\u2401', u'\uFFFD' })
        EXPECT_NE(fonts.KindOf(unit), TGlyphKind::Box) << "U+" << std::hex << unsigned(unit);
}

// Characters no installed font has: unassigned ones, which no font maps, and the first few
// assigned letters this machine's fonts lack.
QString MissingSamples(const TPaneFonts& fonts)
{
    QString text;
    for (const char32_t c : { 0x0378u, 0x50000u }) {
        EXPECT_EQ(fonts.KindOf(c), TGlyphKind::Missing) << "U+" << std::hex << unsigned(c);
        text += QString::fromUcs4(&c, 1);
    }
    int assigned = 0;
    for (char32_t c = 0x0370; c <= 0xFFFF && assigned < 3; ++c) {
        if (QChar::category(c) == QChar::Letter_Other && fonts.KindOf(c) == TGlyphKind::Missing) {
            text += QChar(char16_t(c));
            ++assigned;
        }
    }
    return text;
}

TEST(PaneFontsTest, CharactersNoFontHasLookAndMeasureAsQtDrawsThem)
{
    const TPaneFonts fonts(PaneFont());
    const QImage probe(1, 1, QImage::Format_RGB32);
    const TCharAdvances::TMeasure measure = fonts.Measure(&probe);
    const QFontMetricsF plain(fonts.Font(), &probe);
    const QString missing = MissingSamples(fonts);
    for (const char32_t c : missing.toUcs4())
        EXPECT_EQ(measure(c), qRound(plain.horizontalAdvance(QString::fromUcs4(&c, 1)) * Px))
            << "U+" << std::hex << unsigned(c);
    const auto [pane, own] = PaneAndQt(QStringLiteral("a") + missing + QStringLiteral("b"));
    EXPECT_EQ(pane, own);
}

// Letters of writing systems Qt lays out with OpenType that fonts with that layout lack (N'Ko
// letters added late, Syriac Supplement): Qt draws the missing glyph of the laying-out font, or a
// box when no font has the layout.
TEST(PaneFontsTest, ShapedLettersNoFontHasLookAndMeasureAsQtDrawsThem)
{
    const TPaneFonts fonts(PaneFont());
    const QImage probe(1, 1, QImage::Format_RGB32);
    const TCharAdvances::TMeasure measure = fonts.Measure(&probe);
    const QFontMetricsF plain(fonts.Font(), &probe);
    for (const char32_t c : { 0x07E8u, 0x0860u }) {
        EXPECT_NE(fonts.KindOf(c), TGlyphKind::Missing) << "U+" << std::hex << unsigned(c);
        EXPECT_EQ(measure(c), qRound(plain.horizontalAdvance(QString::fromUcs4(&c, 1)) * Px))
            << "U+" << std::hex << unsigned(c);
        const auto [pane, own] = PaneAndQt(QString::fromUcs4(&c, 1));
        EXPECT_EQ(pane, own) << "U+" << std::hex << unsigned(c);
    }
}

TEST(PaneFontsTest, CharactersQtPlacesByTheirOwnRulesAreNeverMissing)
{
    const TPaneFonts fonts(PaneFont());
    struct TCase {
        const char* What;
        char32_t Code;
    };
    const TCase cases[] = {
        { "ASCII", U'A' },
        { "Latin-1 letter", 0x00E9 },
        { "replacement character", 0xFFFD },
        { "combining mark", 0x0301 },
        { "combining mark no font here has", 0x1DFA },
        { "zero-width space (format)", 0x200B },
        { "line separator", 0x2028 },
        { "ideographic space", 0x3000 },
        { "Hangul filler (ignorable)", 0x3164 },
        { "unassigned ignorable", 0xFFF5 },
        { "C1 control", 0x0085 },
        { "tag character", 0xE0041 },
        { "unassigned plane-14 code point", 0xE0FFF },
    };
    for (const TCase& c : cases)
        EXPECT_NE(fonts.KindOf(c.Code), TGlyphKind::Missing) << c.What;
}

TEST(PaneFontsTest, AstralWidthsEqualQtsOwn)
{
    const TPaneFonts fonts(PaneFont());
    const QImage probe(1, 1, QImage::Format_RGB32);
    const TCharAdvances::TMeasure measure = fonts.Measure(&probe);
    const QFontMetricsF plain(fonts.Font(), &probe);
    // Unassigned (measured once as a missing glyph), an emoji, a private-use and a CJK one.
    for (const char32_t c : { 0x50000u, 0x7A123u, 0xE0FFFu, 0x1F600u, 0x1F680u, 0xF0001u, 0x20000u,
             0x4FFFFu, 0x1F601u }) {
        EXPECT_EQ(measure(c), qRound(plain.horizontalAdvance(QString::fromUcs4(&c, 1)) * Px))
            << "U+" << std::hex << unsigned(c);
    }
}

TEST(UniformBlocksTest, ABlockWhoseProbesAgreeIsMeasuredOnce)
{
    std::vector<char32_t> asked;
    const TCharAdvances::TMeasure measure = WithUniformBlocks([&](char32_t c) {
        asked.push_back(c);
        return c >= 0x4E00 && c <= 0x9FFF ? 12 * Px : 7 * Px;
    });
    for (char32_t c = 0x4E00; c <= 0x9FFF; c += 7)
        EXPECT_EQ(measure(c), 12 * Px);
    const std::size_t probes = asked.size();
    EXPECT_LT(probes, 16u);
    EXPECT_EQ(measure(0x9FFF), 12 * Px);
    EXPECT_EQ(asked.size(), probes);
    // Outside every block each character is measured.
    EXPECT_EQ(measure(0x0416), 7 * Px);
    EXPECT_EQ(asked.back(), 0x0416u);
}

TEST(UniformBlocksTest, ABlockWithDifferingWidthsIsMeasuredPerCharacter)
{
    struct TCase {
        const char* Name;
        char32_t Odd; // the one character whose width differs
        char32_t Asked; // a character then measured on its own
    };
    const TCase cases[] = {
        { "first of the block", 0xAC00, 0xAC01 },
        { "last of the block", 0xD7A3, 0xB000 },
        { "middle of Extension A", 0x40DF, 0x3401 },
    };
    for (const TCase& c : cases) {
        std::map<char32_t, int> asked;
        const TCharAdvances::TMeasure measure = WithUniformBlocks([&](char32_t u) {
            ++asked[u];
            return u == c.Odd ? 20 * Px : 12 * Px;
        });
        EXPECT_EQ(measure(c.Asked), 12 * Px) << c.Name;
        EXPECT_EQ(measure(c.Odd), 20 * Px) << c.Name;
        EXPECT_GE(asked[c.Asked], 1) << c.Name << ": measured from the probes alone";
    }
}
