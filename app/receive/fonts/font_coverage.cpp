#include "app/receive/fonts/font_coverage.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

enum : uint8_t { NotAsked, Drawn, NotDrawn };

struct TRange {
    char32_t First;
    char32_t Last;
};

// Default-ignorable code points that are not marks or formatting characters: the shaper hides
// them when the font lacks them.
constexpr TRange Ignorable[] = {
    { 0x115F, 0x1160 },
    { 0x3164, 0x3164 },
    { 0xFFA0, 0xFFA0 },
    { 0xFFF0, 0xFFF8 },
    { 0x1BCA0, 0x1BCA3 },
    { 0x1D173, 0x1D17A },
    { 0xE0000, 0xE0FFF },
};

// Only characters that stand alone in their own advance: letters, digits, punctuation, symbols,
// private-use and unassigned ones.
bool StandsAlone(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return false;
    default:
        break;
    }
    for (const TRange& r : Ignorable)
        if (c >= r.First && c <= r.Last)
            return false;
    return true;
}

QRawFont FaceOf(QFont font)
{
    font.setStyleStrategy(QFont::NoFontMerging);
    return QRawFont::fromFont(font);
}

} // namespace

TFontCoverage::TFontCoverage(const QFont& font)
    : FFont(font)
{
}

bool TFontCoverage::Boxed(char16_t unit)
{
    const QChar::Script script = QChar::script(unit);
    if (!ShapedScript(script))
        return false;
    Load();
    return FBoxed[std::size_t(script)];
}

bool TFontCoverage::Missing(char32_t c)
{
    // Qt draws a character missing from a writing system it lays out with OpenType with the
    // missing glyph of the font that has the layout, not the pane font's.
    if (c < 0x80 || !StandsAlone(c) || ShapedScript(QChar::script(c)))
        return false;
    if (c > 0xFFFF)
        return !InSomeFont(c);
    if (FKnown.empty())
        FKnown.assign(0x10000, NotAsked);
    uint8_t& known = FKnown[c];
    if (known == NotAsked)
        known = InSomeFont(c) ? Drawn : NotDrawn;
    return known == NotDrawn;
}

TGlyphKind TFontCoverage::KindOf(char32_t c)
{
    if (c <= 0xFFFF && Boxed(char16_t(c)))
        return TGlyphKind::Box;
    return Missing(c) ? TGlyphKind::Missing : TGlyphKind::Text;
}

const QRawFont& TFontCoverage::PrimaryFace()
{
    Load();
    return FFaces.front();
}

// Each family's face in the pane font's style, as Qt would load it for the fallback chain.
void TFontCoverage::Load()
{
    if (FLoaded)
        return;
    FLoaded = true;
    FFaces.push_back(FaceOf(FFont));
    for (const QString& family : QFontDatabase::families()) {
        QFont font = FFont;
        font.setFamilies({ family });
        QRawFont face = FaceOf(font);
        if (face.isValid())
            FFaces.push_back(std::move(face));
    }
    FBoxed = BoxedScripts(FFaces);
    for (size_t i = 0; i < FFaces.size(); ++i)
        if (!AddCmapCoverage(FFaces[i], FMapped))
            FAskEach.push_back(i);
}

bool TFontCoverage::InSomeFont(char32_t c)
{
    Load();
    if (FMapped.Has(c))
        return true;
    for (size_t i : FAskEach)
        if (FFaces[i].supportsCharacter(c))
            return true;
    return false;
}
