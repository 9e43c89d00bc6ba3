// The character maps read from the font tables must give exactly what Qt finds in each face.

#include "app/receive/fonts/cmap_coverage.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Every code point a font is likely to map: the first three planes and the variation selectors.
bool Checked(char32_t c)
{
    return c < 0x30000 || (c >= 0xE0000 && c < 0xE0200);
}

} // namespace

TEST(CmapCoverageTest, EveryReadFaceAgreesWithQtOnEveryCharacter)
{
    int read = 0;
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont face = QRawFont::fromFont(font);
        TCodePointSet set;
        if (!face.isValid() || !AddCmapCoverage(face, set))
            continue;
        ++read;
        int wrong = 0;
        for (char32_t c = 0x80; c <= TCodePointSet::MaxCodePoint; ++c) {
            // Qt draws a no-break space with the space glyph when the font maps none.
            if (!Checked(c) || c == 0xA0 || set.Has(c) == face.supportsCharacter(c))
                continue;
            if (++wrong <= 3)
                ADD_FAILURE() << family.toStdString() << ": U+" << std::hex << uint32_t(c)
                              << (set.Has(c) ? " read as mapped" : " read as unmapped");
        }
        EXPECT_EQ(wrong, 0) << family.toStdString();
    }
    EXPECT_GT(read, 0) << "no installed face's character map was read";
}

TEST(CmapCoverageTest, AFaceWithoutTablesIsLeftToBeAsked)
{
    TCodePointSet set;
    EXPECT_FALSE(AddCmapCoverage(QRawFont(), set));
    EXPECT_FALSE(set.Has(U'A'));
}

namespace {

// Big-endian table writers for hand-built `cmap` and `maxp` tables.
void Put16(QByteArray& out, uint32_t v)
{
    out.append(char(v >> 8 & 0xFF)).append(char(v & 0xFF));
}
void Put32(QByteArray& out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

QByteArray Maxp(uint16_t glyphs)
{
    QByteArray out;
    Put32(out, 0x00005000);
    Put16(out, glyphs);
    return out;
}

struct TGroup {
    uint32_t First, Last, Glyph;
};

// A format 12 subtable; `claimed` groups are announced (the count given when negative).
QByteArray Format12(const std::vector<TGroup>& groups, int64_t claimed = -1)
{
    QByteArray out;
    Put16(out, 12);
    Put16(out, 0);
    Put32(out, uint32_t(16 + 12 * groups.size()));
    Put32(out, 0);
    Put32(out, uint32_t(claimed < 0 ? int64_t(groups.size()) : claimed));
    for (const TGroup& g : groups) {
        Put32(out, g.First);
        Put32(out, g.Last);
        Put32(out, g.Glyph);
    }
    return out;
}

// A format 4 subtable of one segment mapped by a delta, and the closing segment; `segCountX2`
// may claim more segments than it holds.
QByteArray Format4(uint16_t start, uint16_t end, uint16_t delta, uint16_t segCountX2 = 4)
{
    QByteArray out;
    Put16(out, 4);
    Put16(out, 0); // length, not read
    Put16(out, 0);
    Put16(out, segCountX2);
    for (int i = 0; i < 3; ++i)
        Put16(out, 0); // search hints, not read
    Put16(out, end);
    Put16(out, 0xFFFF);
    Put16(out, 0); // reserved pad
    Put16(out, start);
    Put16(out, 0xFFFF);
    Put16(out, delta);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 0);
    return out;
}

struct TMap {
    uint16_t Platform, Encoding;
    QByteArray Subtable;
};

QByteArray Cmap(const std::vector<TMap>& maps)
{
    QByteArray out;
    Put16(out, 0);
    Put16(out, uint16_t(maps.size()));
    uint32_t offset = uint32_t(4 + 8 * maps.size());
    for (const TMap& m : maps) {
        Put16(out, m.Platform);
        Put16(out, m.Encoding);
        Put32(out, offset);
        offset += uint32_t(m.Subtable.size());
    }
    for (const TMap& m : maps)
        out += m.Subtable;
    return out;
}

} // namespace

// Tables built by hand: what each maps, and broken ones refused with the set left as it was.
TEST(CmapCoverageTest, HandBuiltTablesMapWhatTheySayAndBrokenOnesAreRefusedWhole)
{
    struct TCase {
        const char* Name;
        QByteArray Cmap, Maxp;
        bool Read;
        std::u32string Mapped, Unmapped;
    };
    const TCase cases[] = {
        { "format 12", Cmap({ { 3, 10, Format12({ { 'A', 'C', 1 } }) } }), Maxp(10), true, U"ABC",
            U"@D" },
        { "format 12 from glyph 0", Cmap({ { 3, 10, Format12({ { 'A', 'C', 0 } }) } }), Maxp(10),
            true, U"BC", U"A" },
        { "format 12 past the glyph count", Cmap({ { 0, 4, Format12({ { 'A', 'Z', 8 } }) } }),
            Maxp(10), true, U"AB", U"CZ" },
        { "format 4 by delta", Cmap({ { 3, 1, Format4('a', 'c', 5) } }), Maxp(200), true, U"abc",
            U"d" },
        { "format 12 claiming more groups than it holds",
            Cmap({ { 3, 10, Format12({ { 'A', 'C', 1 } }, 1000) } }), Maxp(10), false, U"", U"A" },
        { "format 4 claiming more segments than it holds",
            Cmap({ { 3, 1, Format4('a', 'c', 5, 400) } }), Maxp(200), false, U"", U"a" },
        { "a good map, then one of an unknown format",
            Cmap({ { 3, 10, Format12({ { 'A', 'C', 1 } }) }, { 0, 3, QByteArray("\0\6", 2) } }),
            Maxp(10), false, U"", U"A" },
        { "a symbol map", Cmap({ { 3, 0, Format4('a', 'c', 5) } }), Maxp(200), false, U"", U"a" },
        { "a record past the table's end", Cmap({ { 3, 10, {} } }), Maxp(10), false, U"", U"A" },
        { "no maxp", Cmap({ { 3, 10, Format12({ { 'A', 'C', 1 } }) } }), {}, false, U"", U"A" },
        { "only maps of other platforms", Cmap({ { 1, 0, Format4('a', 'c', 5) } }), Maxp(200),
            false, U"", U"a" },
    };
    for (const TCase& c : cases) {
        TCodePointSet set;
        set.Add(U'~'); // what was there stays
        EXPECT_EQ(AddCmapCoverage(c.Cmap, c.Maxp, set), c.Read) << c.Name;
        EXPECT_TRUE(set.Has(U'~')) << c.Name;
        for (char32_t m : c.Mapped)
            EXPECT_TRUE(set.Has(m)) << c.Name << ": " << char(m);
        for (char32_t m : c.Unmapped)
            EXPECT_FALSE(set.Has(m)) << c.Name << ": " << char(m);
    }
}

// Groups that cover every code point again and again describe billions of characters; only the
// ids below the glyph count map, and the reader keeps to its fixed scratch set.
TEST(CmapCoverageTest, GroupsDescribingBillionsOfCharactersMapOnlyTheGlyphsThereAre)
{
    const std::vector<TGroup> groups(5000, TGroup { 0, 0xFFFFFFFF, 1 });
    TCodePointSet set;
    ASSERT_TRUE(AddCmapCoverage(Cmap({ { 3, 10, Format12(groups) } }), Maxp(0xFFFF), set));
    EXPECT_TRUE(set.Has(0));
    EXPECT_TRUE(set.Has(0xFFFD)); // id 0xFFFE, the last glyph
    EXPECT_FALSE(set.Has(0xFFFE));
    EXPECT_FALSE(set.Has(0x10FFFF));
}
