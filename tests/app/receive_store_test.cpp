/*
 * Checks how received text is stored and cut into rows of a given width. TestMeasure gives made-up
 * character widths, so a table of expected rows can be worked out by hand. The larger tests fill a
 * store in pieces, rewrap it or cut it back, then compare its row starts with those of a second
 * store given the text in one go. TReceiveText, with its three ways to append, and TRowStarts,
 * with positions past 32 bits, are also tested on their own.
 */
#include "app/receive/pane/receive_store.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int Px = 64; // store widths are in 1/64 pixel

// Fixed widths make the wrap arithmetic exact: 1 px for Latin-1 and most of the BMP, 2 px for
// CJK, 3 px for a character beyond the BMP, nothing for a zero-width space.
int TestMeasure(char32_t c)
{
    if (c == 0x200B)
        return 0;
    if (c > 0xFFFF)
        return 3 * Px;
    if (c >= 0x2E80 && c < 0xA000)
        return 2 * Px;
    return Px;
}

std::vector<QString> Rows(const TReceiveStore& store)
{
    std::vector<QString> rows;
    QString text;
    std::vector<int> xs;
    for (qsizetype row = 0; row < store.DisplayedRowCount(); ++row) {
        store.RowLayout(row, text, xs);
        rows.push_back(text);
    }
    return rows;
}

// Goes by RowCount, not DisplayedRowCount, so a cleared store still has one start here. Comparing
// starts shows a difference in wrapping even where the texts are equal.
std::vector<qsizetype> RowStarts(const TReceiveStore& store)
{
    std::vector<qsizetype> starts;
    for (qsizetype row = 0; row < store.RowCount(); ++row)
        starts.push_back(store.RowStart(row));
    return starts;
}

struct TWrapCase {
    const char* Name;
    QString Text;
    int WidthPx;
    std::vector<QString> Rows;
};

// A row breaks after a space or tab if it can, else inside the word. One space may hang past the
// edge: at 5 px, 41 42 and its space share a row, and 13 spaces give rows of 6, 6 and 1. A
// character wider than the pane still gets a row, which keeps the wrap moving on. Zero-width
// characters also fill a row, here after 64, or it could grow without end.
TEST(ReceiveStoreWrap, RowsTable)
{
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    const TWrapCase cases[] = {
        { "empty pane", u""_qs, 5, {} },
        { "short line", u"abc"_qs, 5, { u"abc"_qs } },
        { "exactly the width", u"abcde"_qs, 5, { u"abcde"_qs } },
        { "one past the width", u"abcdef"_qs, 5, { u"abcde"_qs, u"f"_qs } },
        { "final line break adds no row", u"abc\n"_qs, 5, { u"abc"_qs } },
        { "empty line before the end counts", u"abc\n\n"_qs, 5, { u"abc"_qs, u""_qs } },
        { "lone line break", u"\n"_qs, 5, { u""_qs } },
        { "full row then line break", u"abcde\nf"_qs, 5, { u"abcde"_qs, u"f"_qs } },
        { "word moves to the next row", u"ab cdefghij"_qs, 5,
            { u"ab "_qs, u"cdefg"_qs, u"hij"_qs } },
        { "long word breaks anywhere", u"abcdefghij"_qs, 3,
            { u"abc"_qs, u"def"_qs, u"ghi"_qs, u"j"_qs } },
        { "word, long word, word", u"ab cdefgh ij"_qs, 4,
            { u"ab "_qs, u"cdef"_qs, u"gh "_qs, u"ij"_qs } },
        { "hex: a space may hang past the edge", u"41 42 0D "_qs, 5, { u"41 42 "_qs, u"0D "_qs } },
        { "hex: narrow", u"41 42 0D "_qs, 4, { u"41 "_qs, u"42 "_qs, u"0D "_qs } },
        { "only one space hangs", u"abcde   fg"_qs, 5, { u"abcde "_qs, u"  fg"_qs } },
        { "a flood of spaces fills rows", QString(13, u' '), 5,
            { u"      "_qs, u"      "_qs, u" "_qs } },
        { "a tab after a full row starts the next", u"abcdefghij \tx"_qs, 10,
            { u"abcdefghij "_qs, u"\tx"_qs } },
        { "zero-width characters still wrap", QString(130, QChar(0x200B)), 1,
            { QString(64, QChar(0x200B)), QString(64, QChar(0x200B)), QString(2, QChar(0x200B)) } },
        { "wide characters", u"中文字"_qs, 5, { u"中文"_qs, u"字"_qs } },
        { "wide character wider than a row", u"中中"_qs, 1, { u"中"_qs, u"中"_qs } },
        { "break after a tab", u"ab\tcdefghi"_qs, 10, { u"ab\t"_qs, u"cdefghi"_qs } },
        { "surrogate pair stays whole", u"a"_qs + pair + u"b"_qs, 3, { u"a"_qs, pair, u"b"_qs } },
        { "control pictures are ordinary characters", u"\u2400\u2401\u2402\u2403"_qs, 3,
            { u"\u2400\u2401\u2402"_qs, u"\u2403"_qs } },
    };
    for (const TWrapCase& c : cases) {
        TReceiveStore store(TestMeasure, c.WidthPx * Px);
        store.Append(c.Text);
        EXPECT_EQ(Rows(store), c.Rows) << c.Name;
        EXPECT_EQ(store.DisplayedRowCount(), qsizetype(c.Rows.size())) << c.Name;
    }
}

TEST(ReceiveStoreWrap, RowGeometry)
{
    TReceiveStore store(TestMeasure, 20 * Px);
    // Positions: a 0, tab 1, b 2, the wide character 3, line break 4, x 5, y 6. xs holds the left
    // edge of each character and then the row's right end, so four characters give five values.
    store.Append(u"a\tb中\nxy"_qs);
    QString text;
    std::vector<int> xs;
    store.RowLayout(0, text, xs);
    EXPECT_EQ(text, u"a\tb中"_qs);
    // A tab reaches the next stop of 8 spaces.
    EXPECT_EQ(xs, (std::vector<int> { 0, 1 * Px, 8 * Px, 9 * Px, 11 * Px }));
    EXPECT_EQ(store.RowCount(), 2);
    // RowEnd stops before the line break, yet the break at 4 still belongs to row 0, so the next
    // row starts at 5.
    EXPECT_EQ(store.RowEnd(0), 4);
    EXPECT_EQ(store.RowStart(1), 5);
    EXPECT_EQ(store.RowOf(4), 0);
    EXPECT_EQ(store.RowOf(5), 1);
    EXPECT_EQ(store.RowOf(7), 1);
}

// Text with every kind of unit the wrap treats differently.
QString RandomText(std::mt19937& random, qsizetype length, bool hexOnly)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    static const QString pieces[] = { u"a"_qs, u"b"_qs, u"é"_qs, u" "_qs, u"\t"_qs, u"\n"_qs,
        u"中"_qs, u"\u2400"_qs, u"\u200B"_qs, u"  "_qs, QString::fromUcs4(U"\U0001F600", 1) };
    QString text;
    while (text.size() < length) {
        if (hexOnly) {
            text += QChar(hex[random() % 16]);
            text += QChar(hex[random() % 16]);
            text += u' ';
        } else {
            // Picks 0 to 10 take one of the 11 special pieces, 11 to 29 a plain character from l
            // to ~, which makes words of varying length.
            const std::size_t pick = random() % 30;
            text += pick < std::size(pieces) ? pieces[pick] : QString(QChar(char16_t(u'a' + pick)));
        }
    }
    return text;
}

struct TIncrementalCase {
    unsigned Seed;
    int WidthPx;
    qsizetype Length;
    bool HexOnly;
    int MaxPiece;
};

// An append may have to move text already placed: at 5 px, ab cd fits one row, but once efghij
// follows, the cd belongs to the next. However the text was divided, the rows must be those of a
// single append.
TEST(ReceiveStoreWrap, IncrementalEqualsFromScratch)
{
    const TIncrementalCase cases[] = {
        { 1, 5, 4000, true, 40 },
        { 2, 85, 100000, true, 6144 }, // hex blocks as the window appends them, across chunks
        { 3, 1, 3000, true, 7 }, { 4, 7, 5000, false, 13 }, { 5, 40, 80000, false, 3000 },
        { 6, 3, 5000, false, 1 }, // unit by unit: surrogate pairs split between appends
    };
    for (const TIncrementalCase& c : cases) {
        std::mt19937 random(c.Seed);
        const QString text = RandomText(random, c.Length, c.HexOnly);
        TReceiveStore whole(TestMeasure, c.WidthPx * Px);
        whole.Append(text);
        TReceiveStore pieces(TestMeasure, c.WidthPx * Px);
        for (qsizetype pos = 0; pos < text.size();) {
            const qsizetype n = std::min<qsizetype>(random() % (c.MaxPiece + 1), text.size() - pos);
            pieces.Append(QStringView(text).mid(pos, n));
            pos += n;
        }
        EXPECT_EQ(RowStarts(pieces), RowStarts(whole)) << "seed " << c.Seed;
        EXPECT_EQ(pieces.DisplayedRowCount(), whole.DisplayedRowCount()) << "seed " << c.Seed;
        EXPECT_EQ(pieces.Text(), text) << "seed " << c.Seed;
    }
}

TEST(ReceiveStoreWrap, RewrapEqualsFreshWrap)
{
    std::mt19937 random(7);
    const QString text = RandomText(random, 20000, false);
    TReceiveStore store(TestMeasure, 30 * Px);
    store.Append(text);
    // Goes narrower, wider, down to 1 px and back to the first width, each time starting from the
    // rows of the width before.
    for (const int widthPx : { 9, 64, 1, 30 }) {
        store.SetWrapWidth(widthPx * Px);
        TReceiveStore fresh(TestMeasure, widthPx * Px);
        fresh.Append(text);
        EXPECT_EQ(RowStarts(store), RowStarts(fresh)) << widthPx;
    }
    // The loop leaves the wrap width at 30 px, so doubled is built with the same. New character
    // widths must rewrap the stored text just as a new pane width does.
    store.SetMeasure([](char32_t) { return 2 * Px; });
    TReceiveStore doubled([](char32_t) { return 2 * Px; }, 30 * Px);
    doubled.Append(text);
    EXPECT_EQ(RowStarts(store), RowStarts(doubled));
}

// Terminal mode cuts the text back and writes its end again: the text and its rows must be
// those of a text written once, also where the cut falls on a chunk's edge or in a wrapped row.
TEST(ReceiveStoreWrap, TruncateThenAppendEqualsFreshWrap)
{
    std::mt19937 random(11);
    const QString text = RandomText(random, 3 * TReceiveText::ChunkBytes, false);
    TReceiveStore store(TestMeasure, 17 * Px);
    store.Append(text);
    const qsizetype chunk = TReceiveText::ChunkBytes;
    // The store holds the whole text again after each round, so the cuts need no order. 0 empties
    // it, and the values around chunk fall on an edge and beside it.
    for (const qsizetype cut : { qsizetype(0), chunk - 1, chunk, chunk + 1, 2 * chunk,
             qsizetype(12345), 3 * chunk - 5, qsizetype(1) }) {
        const qsizetype keep = std::min(cut, text.size());
        store.TruncateTo(keep);
        EXPECT_EQ(store.Length(), keep) << cut;
        store.Append(QStringView(text).mid(keep));
        TReceiveStore fresh(TestMeasure, 17 * Px);
        fresh.Append(text);
        EXPECT_EQ(RowStarts(store), RowStarts(fresh)) << cut;
        EXPECT_EQ(store.Text(), text) << cut;
    }
}

TEST(ReceiveText, TruncateKeepsEscapedUnitsAndHexBytes)
{
    TReceiveText text;
    text.Append(u"a\u4E2Db\u4E2E"_qs);
    // Four units come before, so 01 and its space take 4 to 6, AB and its space 7 to 9. A cut at 8
    // would keep the A alone, half of a stored byte, so the length drops to 7, below what was
    // asked.
    text.AppendHex(QByteArray("\x01\xAB", 2));
    text.Append(u"\u4E2Fz"_qs);
    text.TruncateTo(8); // inside the hex byte AB: the whole byte goes
    EXPECT_EQ(text.Mid(0, text.Length()), u"a\u4E2Db\u4E2E01 "_qs);
    text.Append(u"\u4E30"_qs);
    EXPECT_EQ(text.Mid(0, text.Length()), u"a\u4E2Db\u4E2E01 \u4E30"_qs);
    // The escaped units past the cut, 4E2E and 4E30, must go with their codes. Left behind, 4E2E
    // would be read in place of the new 4E31.
    text.TruncateTo(3);
    text.Append(u"\u4E31"_qs);
    EXPECT_EQ(text.Mid(0, text.Length()), u"a\u4E2Db\u4E31"_qs);
    EXPECT_EQ(text.At(3), u'\u4E31');
}

TEST(ReceiveStoreWrap, ClearStartsOver)
{
    TReceiveStore store(TestMeasure, 5 * Px);
    store.Append(u"abcdefgh ij\nkl"_qs);
    store.Clear();
    EXPECT_EQ(store.Length(), 0);
    EXPECT_EQ(store.DisplayedRowCount(), 0);
    EXPECT_EQ(store.RowCount(), 1);
    store.Append(u"xyz uvw"_qs);
    EXPECT_EQ(Rows(store), (std::vector<QString> { u"xyz "_qs, u"uvw"_qs }));
}

// One piece of the pane's text, appended in one of the three ways the pane knows.
struct TPiece {
    // Selects the call: Append for Text, AppendCodes for Codes, AppendHex for Hex. For Hex, Shown
    // must equal HexText of Bytes.
    enum { Text, Codes, Hex } Kind;
    QString Shown;
    QByteArray Bytes; // the received bytes, for hex
};

QString HexText(const QByteArray& bytes)
{
    QString text;
    // Three units per byte, the last a space. Where char is signed, the uint8_t cast keeps a byte
    // such as AB from being sign-extended and printed as FFFFFFAB.
    for (const char b : bytes)
        text += QString::asprintf("%02X ", unsigned(uint8_t(b)));
    return text;
}

void AppendPiece(TReceiveText& text, const TPiece& piece)
{
    if (piece.Kind == TPiece::Hex) {
        text.AppendHex(piece.Bytes);
    } else if (piece.Kind == TPiece::Text) {
        text.Append(piece.Shown);
    } else {
        // Builds the one-byte form: a unit the table holds becomes its code, another becomes
        // Escape and is itself put into escaped. 接 thus gives one Escape and one entry.
        std::vector<uint8_t> codes;
        std::vector<char16_t> escaped;
        for (const QChar c : piece.Shown) {
            codes.push_back(ReceiveCodes::CodeOf(c.unicode()));
            if (codes.back() == ReceiveCodes::Escape)
                escaped.push_back(c.unicode());
        }
        // The number of escaped units is not passed, so the list must hold one entry per Escape
        // code, in the same order; without an Escape it is empty.
        text.AppendCodes(codes.data(), qsizetype(codes.size()), escaped.data());
    }
}

TPiece RandomPiece(std::mt19937& random)
{
    // Units the code table holds, units it does not (raw controls, U+0080, the free picture of CR,
    // wide characters, surrogate pairs) and line breaks.
    static const QString samples[]
        = { u"41 42 0D "_qs, u"Grüße ÿ\n"_qs, u"\u2400\u241B\u2421\uFFFD"_qs, u"接收"_qs,
              QString::fromUcs4(U"\U0001F600", 1), u"\u0001\u0080\u240D\u2409\t"_qs };
    const int kind = int(random() % 3);
    if (kind == 2) {
        QByteArray bytes(qsizetype(1 + random() % 3000), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random());
        return { TPiece::Hex, HexText(bytes), bytes };
    }
    QString shown;
    for (unsigned n = 1 + random() % 200; n > 0; --n)
        shown += samples[random() % std::size(samples)];
    return { kind == 0 ? TPiece::Text : TPiece::Codes, shown, {} };
}

TEST(ReceiveText, RoundTripAcrossChunksAndKinds)
{
    std::mt19937 random(11);
    QString expected;
    TReceiveText text;
    while (expected.size() < 6 * TReceiveText::ChunkBytes) {
        const TPiece piece = RandomPiece(random);
        AppendPiece(text, piece);
        expected += piece.Shown;
    }
    ASSERT_EQ(text.Length(), expected.size());
    EXPECT_EQ(text.Mid(0, text.Length()), expected);
    for (int i = 0; i < 400; ++i) {
        const qsizetype pos = random() % expected.size();
        // Reads of up to two chunks can cross edges and changes of kind; near the end both sides
        // cut n short.
        const qsizetype n = random() % (2 * TReceiveText::ChunkBytes);
        ASSERT_EQ(text.Mid(pos, n), expected.mid(pos, n)) << pos << " " << n;
        ASSERT_EQ(text.At(pos), expected.at(pos).unicode()) << pos;
    }
    EXPECT_EQ(text.Mid(expected.size() - 3, 100), expected.right(3));
    text.Clear();
    EXPECT_EQ(text.Length(), 0);
    text.AppendHex(QByteArray("\x0D\xAB"));
    // Needs an escape right after Clear, so a unit left from before would show in its place.
    text.Append(u"\u240D"_qs);
    EXPECT_EQ(text.Mid(0, 10), u"0D AB \u240D"_qs);
}

struct TFormCase {
    const char* Name;
    TPiece Piece;
    double MaxBytesPerUnit;
};

TEST(ReceiveText, BinaryTextAndHexStayCompact)
{
    QByteArray random(3 * TReceiveText::ChunkBytes, Qt::Uninitialized);
    std::mt19937 generator(5);
    for (char& b : random)
        b = char(generator());
    const QString binaryText = u"a\u2401\uFFFD\u00E9\u2421\t\n"_qs.repeated(20000);
    // One code byte per unit gives 1.0. Hex keeps one byte for three shown units, hence a third. A
    // wide character costs its Escape code and two bytes for the unit, together 3.
    const TFormCase cases[] = {
        { "text shown from random bytes", { TPiece::Codes, binaryText, {} }, 1.0 },
        { "the same appended as display text", { TPiece::Text, binaryText, {} }, 1.0 },
        { "hex keeps the bytes", { TPiece::Hex, HexText(random), random }, 1.0 / 3 },
        { "wide characters cost their unit besides",
            { TPiece::Text, u"接"_qs.repeated(100000), {} }, 3.0 },
    };
    for (const TFormCase& c : cases) {
        TReceiveText text;
        AppendPiece(text, c.Piece);
        ASSERT_EQ(text.Length(), c.Piece.Shown.size()) << c.Name;
        const double units = double(text.Length());
        // One chunk is allowed on top. For the 140000 units of binaryText that is 140000 bytes and
        // a chunk, against 280000 bytes as plain UTF-16.
        EXPECT_LE(double(text.CharBytes()), units * c.MaxBytesPerUnit + TReceiveText::ChunkBytes)
            << c.Name;
        EXPECT_EQ(text.Mid(0, text.Length()), c.Piece.Shown) << c.Name;
    }
}

// Hex bytes and text in the one-byte form wrap exactly as the same text appended as display
// text in one piece, across chunk boundaries and switches between the kinds.
TEST(ReceiveStoreWrap, HexAndCodedAppendsWrapAsTheirText)
{
    for (const int widthPx : { 1, 7, 40, 85 }) {
        std::mt19937 random { unsigned(widthPx) };
        TReceiveStore pieces(TestMeasure, widthPx * Px);
        QString all;
        while (all.size() < 3 * TReceiveText::ChunkBytes) {
            const TPiece piece = RandomPiece(random);
            if (piece.Kind == TPiece::Hex) {
                pieces.AppendHex(piece.Bytes);
            } else {
                std::vector<uint8_t> codes;
                std::vector<char16_t> escaped;
                for (const QChar c : piece.Shown) {
                    codes.push_back(ReceiveCodes::CodeOf(c.unicode()));
                    if (codes.back() == ReceiveCodes::Escape)
                        escaped.push_back(c.unicode());
                }
                pieces.AppendCodes(codes.data(), qsizetype(codes.size()), escaped.data());
            }
            all += piece.Shown;
        }
        // The reference takes the text through Append alone, so a difference points at AppendHex,
        // AppendCodes or the joins between pieces.
        TReceiveStore whole(TestMeasure, widthPx * Px);
        whole.Append(all);
        EXPECT_EQ(RowStarts(pieces), RowStarts(whole)) << widthPx;
        EXPECT_EQ(pieces.Text(), all) << widthPx;
    }
}

TEST(RowStarts, PositionsBeyondFourGibiUnits)
{
    TRowStarts starts;
    // 0x100000000 and 0x300000000 share their low 32 bits with 0, so starts kept in 32 bits alone
    // would run together. Between 0x100000003 and 0x2FFFFFFF0 a single row spans the 0x200000000
    // mark.
    const std::vector<qsizetype> positions
        = { 0, 5, 0xFFFFFFFFll, 0x100000000ll, 0x100000003ll, 0x2FFFFFFF0ll, 0x300000000ll };
    for (const qsizetype p : positions)
        starts.PushBack(p);
    ASSERT_EQ(starts.Size(), qsizetype(positions.size()));
    for (std::size_t row = 0; row < positions.size(); ++row) {
        EXPECT_EQ(starts[qsizetype(row)], positions[row]) << row;
        EXPECT_EQ(starts.RowOf(positions[row]), qsizetype(row)) << row;
        // A row runs up to just before the next start: with starts 0 and 5, position 4 is still
        // row 0. The last row has no next start to try.
        if (row + 1 < positions.size()) {
            EXPECT_EQ(starts.RowOf(positions[row + 1] - 1), qsizetype(row)) << row;
        }
    }
    EXPECT_EQ(starts.Back(), 0x300000000ll);
    starts.Clear();
    starts.PushBack(0);
    // The last row takes in positions far past its start. Were the old start 5 still there, this
    // would not give row 0.
    EXPECT_EQ(starts.RowOf(1000), 0);
}

} // namespace
