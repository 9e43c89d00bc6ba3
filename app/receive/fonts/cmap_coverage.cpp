/*
 * Reads a font's `cmap` table into a bit set of the characters that lead to a real glyph.
 * AddCmapCoverage walks the table's list of maps, has each Unicode one read by the reader for its
 * format, and merges the gathered result into the caller's set at the end. Reads that can fall
 * outside the table give an empty optional, which ends the work with false; TFontCoverage then
 * asks that face about each character directly.
 */
#include "app/receive/fonts/cmap_coverage.h"

#include "app/receive/fonts/font_table.h"

#include <algorithm>

namespace {

// Format 4: segments of BMP characters, each mapped by a delta or through a glyph array.
bool ReadFormat4(const TFontTable& cmap, qsizetype at, uint32_t glyphCount, TCodePointSet& mapped)
{
    const auto segCountX2 = cmap.U16(at + 6);
    if (!segCountX2 || *segCountX2 % 2 != 0)
        return false;
    const qsizetype ends = at + 14;
    const qsizetype starts = ends + *segCountX2 + 2;
    const qsizetype deltas = starts + *segCountX2;
    const qsizetype offsets = deltas + *segCountX2;
    for (qsizetype seg = 0; seg < *segCountX2; seg += 2) {
        const auto end = cmap.U16(ends + seg);
        const auto start = cmap.U16(starts + seg);
        const auto delta = cmap.U16(deltas + seg);
        const auto offset = cmap.U16(offsets + seg);
        if (!end || !start || !delta || !offset)
            return false;
        // The counter is wider than 16 bits, so a segment ending at 0xFFFF cannot wrap it round;
        // that code itself closes the segment list and is not added.
        for (uint32_t c = *start; c <= *end && c != 0xFFFF; ++c) {
            uint32_t glyph = 0;
            if (*offset == 0) {
                // The sum is taken modulo 65536, so a large delta works as a negative one: 0xFFE3
                // stands for -29 and takes 0x41 (65) to glyph 36.
                glyph = (c + *delta) & 0xFFFF;
            } else {
                // The offset counts in bytes from its own place in the offsets array, not from the
                // start of the table.
                const auto raw = cmap.U16(offsets + seg + *offset + 2 * (c - *start));
                if (!raw)
                    return false;
                // A 0 in the array means no glyph and must stay 0; adding the delta would turn it
                // into a false hit.
                glyph = *raw == 0 ? 0 : (*raw + *delta) & 0xFFFF;
            }
            if (glyph != 0 && glyph < glyphCount)
                mapped.Add(c);
        }
    }
    return true;
}

// Format 12: groups of consecutive characters mapped to consecutive glyphs.
bool ReadFormat12(const TFontTable& cmap, qsizetype at, uint32_t glyphCount, TCodePointSet& mapped)
{
    const auto groups = cmap.U32(at + 12);
    // This one check covers all the groups, so the reads in the loop are dereferenced without
    // further tests.
    if (!groups || !cmap.Fits(at + 16, qsizetype(*groups) * 12))
        return false;
    for (uint32_t g = 0; g < *groups; ++g) {
        const qsizetype group = at + 16 + qsizetype(g) * 12;
        const uint32_t first = *cmap.U32(group);
        const uint32_t last = std::min<uint32_t>(*cmap.U32(group + 4), TCodePointSet::MaxCodePoint);
        const uint32_t glyph = *cmap.U32(group + 8);
        // Glyph ids run up from `glyph`: those from 1 to below the glyph count are glyphs.
        if (first > last || glyph >= glyphCount)
            continue;
        // A group starting at glyph 0 gives its first character no glyph. At the other end the
        // glyph count cuts the group: 0x20 to 0x7E from glyph 3 in a face of 50 glyphs stops at
        // 0x4E, which gets glyph 49.
        const uint32_t from = glyph == 0 ? first + 1 : first;
        const auto to = static_cast<uint32_t>(
            std::min<uint64_t>(last, uint64_t { first } + (glyphCount - 1 - glyph)));
        if (from <= to)
            mapped.AddRange(from, to);
    }
    return true;
}

bool UnicodeMap(uint16_t platform, uint16_t encoding)
{
    return (platform == 0 && encoding != 5) || (platform == 3 && (encoding == 1 || encoding == 10));
}

} // namespace

void TCodePointSet::AddRange(char32_t first, char32_t last)
{
    last = std::min(last, MaxCodePoint);
    if (first > last)
        return;
    if (FBits.empty())
        FBits.resize((MaxCodePoint + 1) / 64, 0);
    // Fills one 64-bit word per turn: 60 to 130 sets bits 60 to 63 of word 0, all of word 1 and
    // bits 0 to 2 of word 2.
    for (char32_t c = first; c <= last;) {
        const char32_t word = c / 64;
        const char32_t end = std::min<char32_t>(last, word * 64 + 63);
        // A full word is a case of its own because shifting a 64-bit value by 64 is undefined.
        const uint64_t high
            = end % 64 == 63 ? ~uint64_t { 0 } : (uint64_t { 1 } << (end % 64 + 1)) - 1;
        FBits[word] |= high & (~uint64_t { 0 } << (c % 64));
        c = end + 1;
    }
}

void TCodePointSet::AddAll(const TCodePointSet& other)
{
    if (other.FBits.empty())
        return;
    if (FBits.empty())
        FBits.resize(other.FBits.size(), 0);
    // Sets that are not empty have the same size, since AddRange allocates the whole code space at
    // once.
    for (size_t i = 0; i < FBits.size(); ++i)
        FBits[i] |= other.FBits[i];
}

bool AddCmapCoverage(const QRawFont& face, TCodePointSet& set)
{
    return AddCmapCoverage(face.fontTable("cmap"), face.fontTable("maxp"), set);
}

bool AddCmapCoverage(QByteArray cmapBytes, QByteArray maxpBytes, TCodePointSet& set)
{
    const TFontTable cmap(std::move(cmapBytes));
    // Glyph ids at or past the face's glyph count stand for no glyph, as FreeType counts them.
    const auto glyphCount = TFontTable(std::move(maxpBytes)).U16(4);
    const auto maps = cmap.U16(2);
    if (!glyphCount || !maps)
        return false;
    // Gathered apart and added only once every map has been read: a face refused half-way
    // leaves `set` as it was.
    TCodePointSet mapped;
    bool unicode = false;
    for (qsizetype i = 0; i < *maps; ++i) {
        const auto platform = cmap.U16(4 + 8 * i);
        const auto encoding = cmap.U16(6 + 8 * i);
        const auto offset = cmap.U32(8 + 8 * i);
        if (!platform || !encoding || !offset)
            return false;
        // Qt tries a symbol map for what the Unicode map lacks.
        if (*platform == 3 && *encoding == 0)
            return false;
        if (!UnicodeMap(*platform, *encoding))
            continue;
        const qsizetype at = *offset;
        const auto format = cmap.U16(at);
        if (!format)
            return false;
        // An unread format refuses the whole face, as characters found only in that map would
        // otherwise count as missing.
        const bool read = *format == 4 ? ReadFormat4(cmap, at, *glyphCount, mapped)
            : *format == 12            ? ReadFormat12(cmap, at, *glyphCount, mapped)
                                       : false;
        if (!read)
            return false;
        unicode = true;
    }
    if (!unicode)
        return false;
    set.AddAll(mapped);
    return true;
}
