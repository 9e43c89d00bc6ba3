// The character maps read from the font tables must give exactly what Qt finds in each face.

#include "app/receive/cmap_coverage.h"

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
