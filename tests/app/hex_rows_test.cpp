#include "app/receive/pane/hex_rows.h"

#include <gtest/gtest.h>

namespace {

// The pane's text, hex spelled as the pane shows it.
class TStringSink : public THexRowSink {
public:
    qsizetype Length() const override { return Text.size(); }
    // Lets an open row be replaced: its tail is cut off here and then appended anew.
    void TruncateTo(qsizetype pos) override { Text.truncate(pos); }
    void AppendHex(QByteArrayView bytes) override
    {
        // The cast keeps 80 to FF from becoming negative numbers, which would print as more than
        // two digits.
        for (const char byte : bytes)
            Text += QStringLiteral("%1 ").arg(uint8_t(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    void AppendText(QStringView text) override { Text += text; }

    QString Text;
};

QByteArray Bytes(const char* text)
{
    return QByteArray(text);
}

TEST(HexRows, RowsAsHexdumpShowsThem)
{
    struct TCase {
        const char* Name;
        int RowBytes;
        bool Offsets;
        QByteArray Data;
        QString Shown;
    };
    // Each missing byte is padded with three spaces, so the bar stays in its column: with 4 bytes
    // a row it follows 4 * 3 + 1 = 13 characters, also when only "41" is there. A full row ends in
    // a line break, a short one stays open without it.
    const TCase cases[] = {
        { "one full row", 4, false, Bytes("AB\x01\x7F"), u"41 42 01 7F  |AB..|\n"_qs },
        { "a short row is padded", 4, false, Bytes("A"), u"41           |A|"_qs },
        { "rows follow", 2, false, Bytes("abc"), u"61 62  |ab|\n63     |c|"_qs },
        { "offsets", 2, true, Bytes("abc"), u"00000000  61 62  |ab|\n00000002  63     |c|"_qs },
        { "high bytes are dots", 2, false, QByteArray("\xFF\x80", 2), u"FF 80  |..|\n"_qs },
    };
    for (const TCase& c : cases) {
        TStringSink sink;
        THexRows rows;
        rows.Append(sink, c.Data, c.RowBytes, c.Offsets);
        EXPECT_EQ(sink.Text, c.Shown) << c.Name;
    }
}

TEST(HexRows, TheOpenRowIsWrittenAgainAsBytesCome)
{
    TStringSink sink;
    THexRows rows;
    rows.Append(sink, "a", 4, true);
    EXPECT_EQ(rows.LastAppendFrom(), 0);
    rows.Append(sink, "bcde", 4, true);
    EXPECT_EQ(sink.Text, u"00000000  61 62 63 64  |abcd|\n00000004  65           |e|"_qs);
    // The new bytes went where the open row's text began.
    EXPECT_EQ(rows.LastAppendFrom(), qsizetype(QStringLiteral("00000000  61 ").size()));
}

TEST(HexRows, AnotherAppendClosesTheOpenRow)
{
    TStringSink sink;
    THexRows rows;
    rows.Append(sink, "ab", 4, false);
    // Text written by someone else now follows the open row. That row must stay as it is, and "c"
    // starts a new one.
    sink.Text += u"\n[stamp] "_qs;
    rows.Append(sink, "c", 4, false);
    EXPECT_EQ(sink.Text, u"61 62        |ab|\n[stamp] 63           |c|"_qs);
}

TEST(HexRows, OffsetsGoOnAcrossAClearAndRestartOnRequest)
{
    TStringSink sink;
    THexRows rows;
    rows.Append(sink, "abc", 2, true);
    sink.Text.clear(); // auto clear
    rows.Append(sink, "d", 2, true);
    // Three bytes came before, so the offset is 3 although the pane was emptied.
    EXPECT_EQ(sink.Text, u"00000003  64     |d|"_qs);
    rows.Restart();
    rows.Append(sink, "e", 2, true);
    // Restart sets the count back to 0 and leaves the old row standing, closed by a line break.
    EXPECT_EQ(sink.Text, u"00000003  64     |d|\n00000000  65     |e|"_qs);
}

TEST(HexRows, ANarrowerChoiceEndsTheOpenRow)
{
    TStringSink sink;
    THexRows rows;
    rows.Append(sink, "abc", 8, false);
    rows.Append(sink, "d", 2, false);
    // The first row keeps the padding for 8 bytes; only the new row has the width of 2.
    EXPECT_EQ(sink.Text, u"61 62 63                 |abc|\n64     |d|"_qs);
}

TEST(HexRows, BytesFittingIsTheWidestRowThatFits)
{
    for (const bool offsets : { false, true }) {
        for (int columns = 1; columns < 200; ++columns) {
            const int n = THexRows::BytesFitting(columns, offsets);
            ASSERT_GE(n, 1);
            // One byte is the least ever returned, even for a pane too narrow for it, so only
            // larger results must fit.
            if (n > 1) {
                EXPECT_LE(THexRows::RowColumns(n, offsets), columns) << columns;
            }
            // One more byte must be too wide, which proves the result is the largest.
            EXPECT_GT(THexRows::RowColumns(n + 1, offsets), columns) << columns;
        }
    }
}

} // namespace
