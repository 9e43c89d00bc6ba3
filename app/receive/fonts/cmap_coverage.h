#pragma once

// The characters a font's own character map gives a glyph for, read straight from its `cmap`
// table: one lookup in a bit set then answers for every installed family at once, where asking
// each face in turn costs a call per family for every character none of them has.

#include <QRawFont>

#include <cstdint>
#include <vector>

// One bit per code point, U+0000 to U+10FFFF; the bits are allocated with the first one added.
class TCodePointSet {
public:
    static constexpr char32_t MaxCodePoint = 0x10FFFF;

    bool Has(char32_t c) const { return c / 64 < FBits.size() && (FBits[c / 64] >> (c % 64) & 1); }
    void Add(char32_t c) { AddRange(c, c); }
    // Adds `first` to `last`, both included; what lies past MaxCodePoint is left out.
    void AddRange(char32_t first, char32_t last);
    void AddAll(const TCodePointSet& other);

private:
    std::vector<uint64_t> FBits;
};

// Adds to `set` every character that `face` maps to a glyph, and returns true, when the face's
// Unicode character maps are all of a kind read here (formats 4 and 12) and it has no symbol map;
// returns false, leaving `set` as it was, for any other face, which must then be asked itself.
bool AddCmapCoverage(const QRawFont& face, TCodePointSet& set);
// The same over the face's `cmap` and `maxp` tables as they are stored. However the tables are
// written, the work is done in one fixed scratch set the size of `set`.
bool AddCmapCoverage(QByteArray cmap, QByteArray maxp, TCodePointSet& set);
