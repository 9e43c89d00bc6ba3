/*
 * Tests the conversion between bytes and their hex text in both directions. Fixed tables pin down
 * what typed text is read as and how bytes are written, then round trips send bytes through the
 * formatter and back through the parser. Blocks added to a pane's text are compared with the
 * formatter and read back too, since that text has one more space at its end. The random data
 * comes from fixed seeds, so a failure can be repeated.
 */
#include "app/send/hex_convert.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

using namespace std::literals;

namespace {

// Takes the length from the view, so zero bytes inside or at the end survive. Built from a plain
// pointer, the array would stop at the first zero.
QByteArray Bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

struct THexParseCase {
    const char* Name;
    QString Typed;
    std::string_view Sent;
};

TEST(HexStrToByteStr, ExamplesTable)
{
    // The rows follow one rule: each unbroken run of hex digits is cut into pairs from the left,
    // and a digit left over is a byte of its own. So "123" gives 12 03 and "abc def" gives AB 0C
    // DE 0F. Any other character ends the run: in "0x41" the x leaves 0 alone, which gives 00 41.
    const THexParseCase cases[] = {
        { "spaced", u"41 42 43"_qs, "\x41\x42\x43"sv },
        { "unbroken", u"414243"_qs, "\x41\x42\x43"sv },
        { "comma and semicolon", u"41,42;43"_qs, "\x41\x42\x43"sv },
        { "line break (CR LF)", u"41\r\n42"_qs, "\x41\x42"sv },
        { "lone LF and tab", u"41\n42\t43"_qs, "\x41\x42\x43"sv },
        { "mixed case", u"ff FF fF"_qs, "\xFF\xFF\xFF"sv },
        { "single digit", u"A"_qs, "\x0A"sv },
        { "odd run", u"123"_qs, "\x12\x03"sv },
        { "lone digits", u"1 2 3"_qs, "\x01\x02\x03"sv },
        { "digits apart", u"4 1"_qs, "\x04\x01"sv },
        { "letters", u"abc def"_qs, "\xAB\x0C\xDE\x0F"sv },
        { "no prefix notation", u"0x41"_qs, "\x00\x41"sv },
        { "letter beyond F", u"G1"_qs, "\x01"sv },
        { "no digit", u"zz"_qs, ""sv },
        { "only spaces", u"     "_qs, ""sv },
        { "empty", QString(), ""sv },
        { "full-width digits are not digits", u"\uFF14\uFF11"_qs, ""sv },
        { "full-width digit separates", u"4\uFF111"_qs, "\x04\x01"sv },
        { "surrogate pair separates",
            u"4\U0001F600"
            "1"_qs,
            "\x04\x01"sv },
        { "receive pane hex text", u"41 42 0D 0A "_qs, "\x41\x42\x0D\x0A"sv },
        { "zeros", u"00 000"_qs, "\x00\x00\x00"sv },
        { "Latin-1 letters beyond ASCII", u"\u00C41\u00E4F"_qs, "\x01\x0F"sv },
    };
    for (const THexParseCase& c : cases)
        EXPECT_EQ(HexStrToByteStr(c.Typed), Bytes(c.Sent)) << c.Name;
}

TEST(ByteStrToHexStr, FormatsTwoUpperCaseDigitsWithSingleSpaces)
{
    EXPECT_EQ(ByteStrToHexStr(QByteArrayView()), QString());
    EXPECT_EQ(ByteStrToHexStr(Bytes("\x00"sv)), u"00"_qs);
    EXPECT_EQ(ByteStrToHexStr(Bytes("\x41\x42\x0D\x0A"sv)), u"41 42 0D 0A"_qs);
    // Bytes from 80 up must not come out sign-extended, and no space follows the last pair.
    EXPECT_EQ(ByteStrToHexStr(Bytes("\xFF\xab\x0f"sv)), u"FF AB 0F"_qs);
}

TEST(ByteStrToHexStr, EveryByteValue)
{
    // Counts in an int, because a char can't reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        EXPECT_EQ(ByteStrToHexStr(QByteArrayView(&byte, 1)), QString::asprintf("%02X", b));
    }
}

TEST(AppendHexText, AddsEachBlockWithATrailingSpace)
{
    QString pane = u"earlier "_qs;
    AppendHexText(pane, Bytes("\x41\x42\x0D\x0A"sv));
    EXPECT_EQ(pane, u"earlier 41 42 0D 0A "_qs);

    QString twoBlocks;
    AppendHexText(twoBlocks, Bytes("\x41"sv));
    AppendHexText(twoBlocks, Bytes("\x42"sv));
    EXPECT_EQ(twoBlocks, u"41 42 "_qs);

    // An empty block adds nothing, not even the space.
    AppendHexText(twoBlocks, QByteArrayView());
    EXPECT_EQ(twoBlocks, u"41 42 "_qs);
}

TEST(AppendHexText, ManyBlocksMatchTheFormatter)
{
    std::mt19937 random(7);
    QString pane;
    QString expected;
    for (int block = 0; block < 500; ++block) {
        // Lengths run from 0 to 2048, so a block may be empty; the guard below then leaves the
        // expected text without an extra space.
        QByteArray bytes(qsizetype(random() % 2049), '\0');
        for (char& c : bytes)
            c = char(random());
        AppendHexText(pane, bytes);
        if (!bytes.isEmpty())
            expected += ByteStrToHexStr(bytes) + u' ';
    }
    EXPECT_EQ(pane, expected);
}

TEST(HexRoundTrip, AllByteTextsUpToTwoBytes)
{
    int failures = 0;
    // Stops after a few reports instead of flooding the log with 65536 of them.
    const auto roundTrips = [&failures](const QByteArray& bytes) {
        const QByteArray back = HexStrToByteStr(ByteStrToHexStr(bytes));
        EXPECT_EQ(back, bytes) << ByteStrToHexStr(bytes).toStdString();
        // Adds 1 for a mismatch and 0 otherwise. The tenth mismatch makes the lambda return false,
        // and the ASSERT at the caller ends the test.
        failures += back != bytes;
        return failures < 10;
    };
    ASSERT_TRUE(roundTrips(QByteArray()));
    for (int a = 0; a < 256; ++a) {
        const QByteArray one(1, char(a));
        ASSERT_TRUE(roundTrips(one));
        // With the empty text and the single bytes this makes 1 + 256 + 65536 texts.
        for (int b = 0; b < 256; ++b)
            ASSERT_TRUE(roundTrips(one + char(b)));
    }
}

TEST(HexRoundTrip, LongRandomTexts)
{
    std::mt19937 random(12345);
    for (const int length : { 3, 17, 255, 4096, 65536, 200001 }) {
        QByteArray bytes(length, '\0');
        for (char& c : bytes)
            c = char(random());
        EXPECT_EQ(HexStrToByteStr(ByteStrToHexStr(bytes)), bytes) << length;
        QString pane;
        AppendHexText(pane, bytes);
        // The pane's text ends in a space, which must not produce another byte.
        EXPECT_EQ(HexStrToByteStr(pane), bytes) << length;
    }
}

} // namespace
