// Escapes in sent text.

#include "app/send/tokens/escapes.h"

#include <gtest/gtest.h>

// Raw strings keep the backslashes as typed. FirstInvalid is the index of the first bad backslash,
// or -1 if there is none: in `ab\x4` it is 2. Counting goes on after it, so `\xG1\x1` has two.
TEST(Escapes, EachEscapeBecomesItsByteAndInvalidOnesStayAsTyped)
{
    const struct {
        const char* typed;
        QByteArray bytes;
        qsizetype firstInvalid;
        int invalidCount;
    } rows[] = {
        { "plain text", "plain text", -1, 0 },
        { R"(a\r\nb)", "a\r\nb", -1, 0 },
        { R"(\t|\\|\x41\x7e\xfF)", QByteArray("\t|\\|A~\xff"), -1, 0 },
        { R"(\x00end)", QByteArray("\0end", 4), -1, 0 },
        { R"(\\n)", R"(\n)", -1, 0 }, // an escaped backslash, then a plain n
        { R"(\q)", R"(\q)", 0, 1 },
        { R"(ab\x4)", R"(ab\x4)", 2, 1 }, // one digit is not enough
        { R"(\xG1\x1)", R"(\xG1\x1)", 0, 2 },
        { "end\\", "end\\", 3, 1 }, // a lone trailing backslash
        { R"(\N\R)", R"(\N\R)", 0, 2 }, // escapes are lower case
        { "", "", -1, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // The view ends at the first null byte, which is fine here since `\x00` is typed as four
        // characters.
        const TEscaped got = ExpandEscapes(QByteArrayView(row.typed));
        EXPECT_EQ(got.Bytes, row.bytes);
        EXPECT_EQ(got.FirstInvalid, row.firstInvalid);
        EXPECT_EQ(got.InvalidCount, row.invalidCount);
    }
}

TEST(Escapes, EveryByteValueRoundTripsThroughItsHexEscape)
{
    // An int, as an 8-bit counter could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        // Padded to two digits: 10 becomes `\x0a`, while `\xa` would be invalid.
        const QByteArray typed
            = QByteArray("\\x") + QByteArray::number(b, 16).rightJustified(2, '0');
        EXPECT_EQ(ExpandEscapes(typed).Bytes, QByteArray(1, static_cast<char>(b))) << b;
    }
}
