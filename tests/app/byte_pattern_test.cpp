// The byte patterns that highlight and reply rules share: pairs, "??", spaces, and what is wrong
// named with its place.

#include "app/rules/byte_pattern.h"

#include <gtest/gtest.h>

namespace {

const QString Half = u" is half a byte: a byte is two hex digits, or ?? for any"_qs;
const QString Alone = u" stands alone: any byte is ??"_qs;
const QString NotHex = u" is not a hex digit (0-9, A-F) or ?"_qs;

} // namespace

TEST(BytePattern, ReadsPairsAndWildcardsAndNamesWhatIsWrongWhere)
{
    const struct {
        QString Text;
        std::vector<int> Bytes; // empty: refused
        QString Error;
    } cases[] = {
        { u"0D 0A"_qs, { 0x0D, 0x0A }, {} },
        { u"aa??55"_qs, { 0xAA, -1, 0x55 }, {} },
        { u"01 03 ?? ??"_qs, { 0x01, 0x03, -1, -1 }, {} },
        { u"  ff  Ee"_qs, { 0xFF, 0xEE }, {} },
        { u"0123456789abcdefABCDEF"_qs,
            { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF }, {} },
        { u""_qs, {}, u"the byte pattern is empty"_qs },
        { u"   "_qs, {}, u"the byte pattern is empty"_qs },
        // An odd count of digits: the lone one is named.
        { u"0D 0"_qs, {}, u"\"0\" at 4"_qs + Half },
        { u"0 D"_qs, {}, u"\"0\" at 1"_qs + Half },
        { u"0D0"_qs, {}, u"\"0\" at 3"_qs + Half },
        { u"???"_qs, {}, u"\"?\" at 3"_qs + Half },
        // A character that is no digit, wherever it stands in the pair.
        { u"0G"_qs, {}, u"\"G\" at 2"_qs + NotHex },
        { u"x1"_qs, {}, u"\"x\" at 1"_qs + NotHex },
        { u"0D\t0A"_qs, {}, u"\"\t\" at 3"_qs + NotHex },
        { u"0D 0x0A"_qs, {}, u"\"x\" at 5"_qs + NotHex },
        { u"\uFF10\uFF11"_qs, {}, u"\"\uFF10\" at 1"_qs + NotHex }, // full-width digits
        // Half a "??".
        { u"?A"_qs, {}, u"\"?\" at 1"_qs + Alone },
        { u"A?"_qs, {}, u"\"?\" at 2"_qs + Alone },
        { u"00 ?0"_qs, {}, u"\"?\" at 4"_qs + Alone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        QString error;
        const auto bytes = ReadBytePattern(c.Text, error);
        if (c.Bytes.empty()) {
            EXPECT_FALSE(bytes);
            EXPECT_EQ(error, c.Error);
        } else {
            ASSERT_TRUE(bytes) << error.toStdString();
            EXPECT_EQ(*bytes, c.Bytes);
        }
    }
}

TEST(BytePattern, TheLongestPatternIsTheCallersChoice)
{
    QString error;
    EXPECT_EQ(ReadBytePattern(u"00 ?? 22"_qs, error, 3), (std::vector<int> { 0, -1, 0x22 }));
    EXPECT_FALSE(ReadBytePattern(u"00 ?? 22 33"_qs, error, 3));
    EXPECT_EQ(error, u"the pattern is longer than 3 bytes"_qs);
    // Past the bound it stops, before what is wrong further on.
    EXPECT_FALSE(ReadBytePattern(u"00 11 22 33 zz"_qs, error, 3));
    EXPECT_EQ(error, u"the pattern is longer than 3 bytes"_qs);
    EXPECT_EQ(ReadBytePattern(QString(2 * 5000, u'A'), error)->size(), 5000u);
}
