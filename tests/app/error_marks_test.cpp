// Where bytes that came with a line error show in the receive pane, and how the pane marks them.

#include "app/receive/error_marks.h"
#include "app/receive/pane/receive_view.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TSpans = std::vector<std::pair<qsizetype, qsizetype>>;

TEST(ErrorMarks, HexMarksTheTwoDigitsOfEachByte)
{
    const TErrorSpans spans = HexErrorSpans(3, { 0, 2, 2, 3, 9 });
    EXPECT_EQ(spans.Length, 9);
    EXPECT_EQ(spans.Spans, (TSpans { { 0, 2 }, { 6, 8 } }));
}

TEST(ErrorMarks, TextMarksWhatEachByteBroughtOut)
{
    const struct {
        const char* name;
        QByteArray before; // decoded first, not part of the block
        QByteArray block;
        std::vector<uint32_t> offsets;
        qsizetype length;
        TSpans spans;
    } rows[] = {
        { "plain bytes", "", "ABCD", { 1, 3 }, 4, { { 1, 2 }, { 3, 4 } } },
        { "invalid byte", "",
            "AB\xFF"
            "C",
            { 2 }, 4, { { 2, 3 } } },
        // A lead byte is held until the next byte shows it was no sequence.
        { "broken sequence", "",
            "x\xE3"
            "A",
            { 1 }, 3, { { 1, 2 } } },
        { "after CR LF", "", "a\r\nb", { 3 }, 3, { { 2, 3 } } },
        { "sequence begun in the block before", "\xE2\x82",
            "\xAC"
            "Z",
            { 1 }, 2, { { 1, 2 } } },
        { "byte still held at the end", "", "a\xE3", { 1 }, 1, {} },
        { "two errors on one byte", "", "abc", { 1, 1 }, 3, { { 1, 2 } } },
        { "offset past the block", "", "abc", { 3 }, 3, {} },
        { "a control picture", "",
            "a\x01"
            "b",
            { 1 }, 3, { { 1, 2 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TReceiveTextDecoder decoder;
        (void)decoder.Decode(row.before);
        TReceiveTextDecoder pane = decoder;
        const TErrorSpans spans = TextErrorSpans(decoder, row.block, row.offsets);
        EXPECT_EQ(spans.Length, pane.Decode(row.block).size());
        EXPECT_EQ(spans.Length, row.length);
        EXPECT_EQ(spans.Spans, row.spans);
    }
}

// Stamps put into a block's text move the marks after them, never a mark's own character.
TEST(ErrorMarks, InsertionsMoveTheSpansAfterThem)
{
    const struct {
        TSpans spans;
        qsizetype length;
        std::vector<qsizetype> positions;
        TSpans shifted;
        qsizetype shiftedLength;
    } rows[] = {
        { { { 0, 1 }, { 4, 5 } }, 6, {}, { { 0, 1 }, { 4, 5 } }, 6 },
        { { { 0, 1 }, { 4, 5 } }, 6, { 0 }, { { 13, 14 }, { 17, 18 } }, 19 },
        // A mark on the line break at 2 stays before the stamp of the line after it.
        { { { 2, 3 }, { 3, 4 } }, 6, { 0, 3 }, { { 15, 16 }, { 29, 30 } }, 32 },
        { { { 2, 4 } }, 6, { 4, 5 }, { { 2, 4 } }, 32 },
        { {}, 0, { 0 }, {}, 13 },
    };
    for (const auto& row : rows) {
        TErrorSpans spans { row.spans, row.length };
        ShiftForInsertions(spans, row.positions, 13);
        EXPECT_EQ(spans.Spans, row.shifted);
        EXPECT_EQ(spans.Length, row.shiftedLength);
    }
}

class MarkedView : public testing::Test {
protected:
    void SetUp() override
    {
        FView.resize(300, 100);
        FView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView));
    }

    // The viewport's pixels of the marks' colour, as view positions under them.
    std::vector<qsizetype> MarkedPositions()
    {
        const QImage image = FView.viewport()->grab().toImage();
        std::vector<qsizetype> positions;
        for (int x = 0; x < image.width(); ++x) {
            const int y = 1 + FView.RowHeight() / 2;
            if (image.pixelColor(x, y) == QColor(0xFF, 0x60, 0x60)) {
                const qsizetype pos = FView.PositionAt(QPoint(x, y));
                if (positions.empty() || positions.back() != pos)
                    positions.push_back(pos);
            }
        }
        return positions;
    }

    TReceiveView FView;
};

TEST_F(MarkedView, PaintsMarksBehindTheirCharactersUntilCleared)
{
    FView.AppendText(u"WWWWWWWWWW");
    EXPECT_TRUE(MarkedPositions().empty());
    FView.MarkLineError(3, 5);
    FView.MarkLineError(8, 50); // clamped to the text
    EXPECT_EQ(FView.LineErrorMarks(), (TSpans { { 3, 5 }, { 8, 10 } }));
    // PositionAt rounds to the nearer edge, so a character's span of pixels reads as its own
    // position and the next.
    const std::vector<qsizetype> positions = MarkedPositions();
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 3);
    EXPECT_EQ(positions.back(), 10);
    EXPECT_EQ(std::count(positions.begin(), positions.end(), 6), 0);
    EXPECT_EQ(std::count(positions.begin(), positions.end(), 7), 0);

    FView.Clear();
    FView.AppendText(u"WWWWWWWWWW");
    EXPECT_TRUE(FView.LineErrorMarks().empty());
    EXPECT_TRUE(MarkedPositions().empty());
}

} // namespace
