// Finding text in the pane's stored form, against QString's own search over the text as shown.

#include "app/receive/find/pane_search.h"
#include "app/receive/pane/receive_text.h"

#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A piece of pane content: display text, or received bytes shown as hex.
struct TPiece {
    // AppendPieces looks at Hex first, so Text counts only while Hex is empty; a piece with both
    // set would lose its Text.
    QString Text;
    QByteArray Hex;
};

void AppendPieces(TReceiveText& text, const std::vector<TPiece>& pieces)
{
    // Pieces go into one text in order, so a match may begin in one piece and end in the next, as
    // "b12 " does over "ab" followed by the byte 0x12.
    for (const TPiece& piece : pieces) {
        if (piece.Hex.isEmpty())
            text.Append(piece.Text);
        else
            text.AppendHex(piece.Hex);
    }
}

// Every start of `needle` in `shown`, overlapping ones included, by QString's search.
std::vector<qsizetype> Expected(const QString& shown, const QString& needle, bool matchCase)
{
    // Going on from at + 1 and not from the end of the match keeps overlapping starts: "AA" in
    // "aaaa" gives 0, 1 and 2. QString finds an empty needle at every position, so the isEmpty
    // test is what makes an empty needle give no starts.
    std::vector<qsizetype> starts;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = shown.indexOf(needle, 0, cs); at >= 0 && !needle.isEmpty();
         at = shown.indexOf(needle, at + 1, cs))
        starts.push_back(at);
    return starts;
}

// All matches as the search reaches them: by stepping forward from 0 until it wraps.
std::vector<qsizetype> Stepped(const TPaneSearch& search, const TReceiveText& text)
{
    std::vector<qsizetype> starts;
    // FindNext gives -1 when nothing matches, which ends the loop at once. Otherwise it wraps past
    // the end, so a start that is not above the last one means the round is complete. With a
    // single match the second call gives that same start again, and the loop stops there.
    for (qsizetype at = search.FindNext(text, 0); at >= 0;) {
        starts.push_back(at);
        at = search.FindNext(text, at + 1);
        if (at <= starts.back())
            break;
    }
    return starts;
}

// Checks next, previous and count at `pos` against the expected starts.
void CheckAt(const TPaneSearch& search, const TReceiveText& text,
    const std::vector<qsizetype>& expected, qsizetype pos)
{
    // A match that starts exactly at pos belongs to "next", not to "previous". With starts 0, 5,
    // 10 and pos 5, next is 5, previous is 0 and one match lies before; with pos 6 they are 10, 5
    // and two.
    const auto after = std::lower_bound(expected.begin(), expected.end(), pos);
    // Both directions wrap: past the last start next is the first one, and at or before the first
    // start previous is the last one. Only an empty list gives -1.
    const qsizetype next
        = expected.empty() ? -1 : (after != expected.end() ? *after : expected.front());
    const qsizetype previous
        = expected.empty() ? -1 : (after != expected.begin() ? *std::prev(after) : expected.back());
    EXPECT_EQ(search.FindNext(text, pos), next) << "next from " << pos;
    EXPECT_EQ(search.FindPrevious(text, pos), previous) << "previous before " << pos;
    const TPaneSearch::TCount count = search.Count(text, pos);
    EXPECT_EQ(count.Total, qsizetype(expected.size()));
    EXPECT_EQ(count.Before, after - expected.begin()) << "before " << pos;
    // One pass gives the same match with its rank.
    const auto rank = [&](qsizetype match) {
        // The rank counts from zero: it is the number of starts below the match. A match reached
        // by wrapping forward therefore has rank 0, the same rank as no match, and only Match
        // being -1 tells the two apart.
        return std::lower_bound(expected.begin(), expected.end(), match) - expected.begin();
    };
    const TPaneSearch::TStep forward = search.StepNext(text, pos);
    EXPECT_EQ(forward.Match, next);
    EXPECT_EQ(forward.Total, qsizetype(expected.size()));
    EXPECT_EQ(forward.Rank, next >= 0 ? rank(next) : 0) << "rank of the next from " << pos;
    // After wrapping backward the match is the last start, so its rank must be the total less one
    // and not the count before pos.
    const TPaneSearch::TStep backward = search.StepPrevious(text, pos);
    EXPECT_EQ(backward.Match, previous);
    EXPECT_EQ(backward.Rank, previous >= 0 ? rank(previous) : 0)
        << "rank of the previous before " << pos;
}

constexpr qsizetype Chunk = TReceiveText::ChunkBytes;

// Starts are character positions in the text as shown, where each hex byte takes three: two digits
// and a space. An empty list means the needle must not be found.
struct TCase {
    const char* Name;
    std::vector<TPiece> Pieces;
    QString Needle;
    bool MatchCase;
    std::vector<qsizetype> Starts;
};

} // namespace

TEST(PaneSearch, FindsWhatIsShownInTextAndHex)
{
    // One byte short of a chunk, so that of the two bytes added after it 0xAB ends the first chunk
    // and 0xCD begins the second. With three characters shown for each byte, the match starts at 3
    // * (Chunk - 1).
    const QByteArray zeros(Chunk - 1, '\0');
    const TCase cases[] = {
        { "case folded by default", { { u"Beta beta BETA"_qs, {} } }, u"beta"_qs, false,
            { 0, 5, 10 } },
        { "match case", { { u"Beta beta BETA"_qs, {} } }, u"beta"_qs, true, { 5 } },
        { "overlapping", { { u"aaaa"_qs, {} } }, u"AA"_qs, false, { 0, 1, 2 } },
        { "hex digits in either case", { { {}, QByteArray("\x0D\x0A\xAB") } }, u"0a ab"_qs, false,
            { 3 } },
        { "hex lower case with match case", { { {}, QByteArray("\xAB") } }, u"ab"_qs, true, {} },
        { "hex from the high digit", { { {}, QByteArray("\x12\x21\x12") } }, u"12"_qs, false,
            { 0, 6 } },
        { "hex from the low digit", { { {}, QByteArray("\x12\x21\x12") } }, u"2 2"_qs, false,
            { 1 } },
        { "space then digit", { { {}, QByteArray("\x12\x34") } }, u" 3"_qs, false, { 2 } },
        { "inside a long text run", { { u"needlf "_qs.repeated(50) + u"NEEDLE needle"_qs, {} } },
            u"needle"_qs, false, { 350, 357 } },
        { "inside a long hex run",
            { { {},
                QByteArray("\x12\x34\x56").repeated(40) + QByteArray("\x12\x34\x57")
                    + QByteArray("\x12\x34\x56").repeated(40) } },
            u"12 34 57"_qs, false, { 360 } },
        { "across a hex chunk boundary", { { {}, zeros + QByteArray("\xAB\xCD") } }, u"ab cd"_qs,
            false, { 3 * (Chunk - 1) } },
        { "across a text chunk boundary",
            { { QString(Chunk - 2, u'x'), {} }, { u"Needle"_qs, {} } }, u"xneedle"_qs, false,
            { Chunk - 3 } },
        { "hex into text", { { {}, QByteArray("\x41") }, { u"hello"_qs, {} } }, u"1 HE"_qs, false,
            { 1 } },
        { "text into hex", { { u"ab"_qs, {} }, { {}, QByteArray("\x12") } }, u"b12 "_qs, false,
            { 1 } },
        { "control pictures and Latin-1", { { u"\u2400\u00C9t\u00E9"_qs, {} } }, u"\u2400\u00E9"_qs,
            false, { 0 } },
        { "a unit kept beside the codes folds too", { { u"5 \u212A and 5 k"_qs, {} } }, u"5 K"_qs,
            false, { 0, 8 } },
        { "CJK", { { u"接收接收"_qs, {} } }, u"收接"_qs, false, { 1 } },
        { "no match", { { u"abc"_qs, {} }, { {}, QByteArray("abc") } }, u"abd"_qs, false, {} },
        { "longer than the text", { { u"ab"_qs, {} } }, u"abc"_qs, false, {} },
        { "empty needle", { { u"ab"_qs, {} } }, QString(), false, {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReceiveText text;
        AppendPieces(text, c.Pieces);
        const QString shown = text.Mid(0, text.Length());
        // The starts written in the table are first held against QString's search, so a mistake in
        // the table shows up as such and is not blamed on the pane's search.
        ASSERT_EQ(Expected(shown, c.Needle, c.MatchCase), c.Starts) << "the case itself";
        const TPaneSearch search(c.Needle, c.MatchCase);
        EXPECT_EQ(Stepped(search, text), c.Starts);
        for (const qsizetype pos : { qsizetype(0), text.Length() / 2, text.Length() })
            CheckAt(search, text, c.Starts, pos);
        for (const qsizetype start : c.Starts) {
            // At a start the match is still the next one; one character later it has become the
            // previous one. Checking both catches a search that is off by one.
            CheckAt(search, text, c.Starts, start);
            CheckAt(search, text, c.Starts, start + 1);
        }
    }
}

// Random content of every kind over several chunks, needles cut from it at random and at the
// chunk and segment boundaries, in changed case.
TEST(PaneSearch, AgreesWithQStringOverMixedContent)
{
    // The fixed seed gives the same content and needles on every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    const QString samples[] = { u"abc"_qs, u"ABC"_qs, u"\u00E9\u00C9"_qs, u"\u2401\u2421"_qs,
        u"\uFFFD"_qs, u"接"_qs, u"\u212A"_qs, u"k"_qs, u" "_qs, u"\n"_qs, u"\t"_qs, u"0D"_qs };
    TReceiveText text;
    std::vector<qsizetype> boundaries;
    while (text.Length() < 5 * Chunk) {
        // Each piece's start is kept, since that is where text and hex can meet.
        boundaries.push_back(text.Length());
        if (random() % 3 == 0) {
            QByteArray bytes(qsizetype(1 + random() % 3000), Qt::Uninitialized);
            // At least a quarter of the bytes are 0x0D, so needles cut from hex often have many
            // matches, close together or overlapping.
            for (char& b : bytes)
                b = char(random() % 4 == 0 ? 0x0D : random());
            text.AppendHex(bytes);
        } else {
            QString piece;
            for (unsigned n = 1 + random() % 2000; n > 0; --n)
                piece += samples[random() % std::size(samples)];
            text.Append(piece);
        }
    }
    for (qsizetype at = Chunk; at < text.Length(); at += Chunk)
        boundaries.push_back(at);
    const QString shown = text.Mid(0, text.Length());

    for (int i = 0; i < 300; ++i) {
        const qsizetype length = 1 + qsizetype(random() % 12);
        // Puts the boundary in the middle of the needle: with length 12 and a boundary at 100 the
        // cut runs from 94 to 106. For the boundary at 0 this goes negative, and the clamp below
        // brings it back while keeping the full length.
        const qsizetype near = boundaries[random() % boundaries.size()] - length / 2;
        const qsizetype from = i % 2 == 0 ? near : qsizetype(random() % shown.size());
        QString needle = shown.mid(std::clamp<qsizetype>(from, 0, shown.size() - length), length);
        // The remainders of 3 and 5 run independently, so each form of the needle meets both case
        // settings: round 5 searches for the text as cut with match case on, round 0 for its upper
        // case, which may then have no match.
        needle = i % 3 == 0 ? needle.toUpper() : i % 3 == 1 ? needle.toLower() : needle;
        const bool matchCase = i % 5 == 0;
        SCOPED_TRACE(needle.toStdString() + (matchCase ? " (match case)" : ""));
        const std::vector<qsizetype> expected = Expected(shown, needle, matchCase);
        const TPaneSearch search(needle, matchCase);
        // The total is asserted before the stepping, so a wrong count ends the test with the
        // needle in the trace.
        ASSERT_EQ(search.Count(text, 0).Total, qsizetype(expected.size()));
        ASSERT_EQ(Stepped(search, text), expected);
        CheckAt(search, text, expected, qsizetype(random() % shown.size()));
        if (!expected.empty())
            CheckAt(search, text, expected, expected[random() % expected.size()]);
    }
}
