#include "app/receive/fonts/shaped_scripts.h"

#include "app/receive/fonts/font_table.h"

#include <QByteArray>

#include <array>
#include <cstring>

namespace {

// The writing systems Qt shapes only with OpenType, and the layout script tags that serve each
// (newest first, as the shaper asks for them).
struct TShapedScript {
    QChar::Script Script;
    const char* Tags; // 4 characters each
};

constexpr TShapedScript ShapedScripts[] = {
    { QChar::Script_Syriac, "syrc" },
    { QChar::Script_Thaana, "thaa" },
    { QChar::Script_Devanagari, "dev3dev2deva" },
    { QChar::Script_Bengali, "bng3bng2beng" },
    { QChar::Script_Gurmukhi, "gur3gur2guru" },
    { QChar::Script_Gujarati, "gjr3gjr2gujr" },
    { QChar::Script_Oriya, "ory3ory2orya" },
    { QChar::Script_Tamil, "tml3tml2taml" },
    { QChar::Script_Telugu, "tel3tel2telu" },
    { QChar::Script_Kannada, "knd3knd2knda" },
    { QChar::Script_Malayalam, "mlm3mlm2mlym" },
    { QChar::Script_Sinhala, "sinh" },
    { QChar::Script_Khmer, "khmr" },
    { QChar::Script_Nko, "nko " },
};

constexpr TScriptFlags MakeShaped()
{
    TScriptFlags shaped {};
    for (const TShapedScript& s : ShapedScripts)
        shaped[std::size_t(s.Script)] = true;
    return shaped;
}

constexpr TScriptFlags Shaped = MakeShaped();

// The script tags of a font's glyph substitution table.
QByteArray ScriptTags(const QRawFont& font)
{
    const TFontTable table(font.fontTable("GSUB"));
    const auto list = table.U16(4);
    const auto count = list ? table.U16(*list) : std::nullopt;
    if (!count)
        return {};
    QByteArray tags;
    // Each script record: a tag, then the offset of its table.
    for (qsizetype i = 0, at = *list + 2; i < *count && table.Fits(at, 6); ++i, at += 6)
        tags.append(table.Bytes(at, 4));
    return tags;
}

bool HasTag(const QByteArray& tags, const char* wanted)
{
    for (qsizetype i = 0; i + 4 <= tags.size(); i += 4)
        for (const char* w = wanted; *w; w += 4)
            if (std::memcmp(tags.constData() + i, w, 4) == 0)
                return true;
    return false;
}

} // namespace

bool ShapedScript(QChar::Script script)
{
    return Shaped[std::size_t(script)];
}

// A font with Apple's layout tables counts for all of them, as Qt counts it.
TScriptFlags BoxedScripts(const std::vector<QRawFont>& fonts)
{
    TScriptFlags boxed = Shaped;
    for (const QRawFont& raw : fonts) {
        if (!raw.fontTable("morx").isEmpty() || !raw.fontTable("mort").isEmpty())
            return {};
        const QByteArray tags = ScriptTags(raw);
        for (const TShapedScript& s : ShapedScripts)
            if (HasTag(tags, s.Tags))
                boxed[std::size_t(s.Script)] = false;
    }
    return boxed;
}
