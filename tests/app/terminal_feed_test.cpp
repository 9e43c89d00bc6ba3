/*
 * Feeds device bytes to a TTerminalFeed and checks the text, row count and styles that its
 * TReceiveView then holds. The pane is built first, since the feed is made over it, and both live
 * inside one test or one call of Shown, so no screen state passes between cases. One table of
 * inputs with their expected text serves two tests, first fed whole and then cut into blocks. The
 * last test needs no pane and checks how styles turn into colours.
 */
#include "app/receive/pane/pane_styles.h"
#include "app/receive/pane/receive_view.h"
#include "app/receive/terminal/term_palette.h"
#include "app/receive/terminal/terminal_feed.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

QByteArrayView View(std::string_view s)
{
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

TStampClock::time_point Noon()
{
    // A fixed moment, 10950 whole days and 12 hours after the clock's epoch, so every block
    // carries the same time and stamps can be compared as text.
    return TStampClock::time_point(std::chrono::hours(24 * 365 * 30 + 12));
}

// The pane's text after the blocks went through one feed.
QString Shown(const std::vector<std::string_view>& blocks, bool stamps = false)
{
    // A new pane and feed for each call: a cursor column or half an escape sequence left by one
    // case can't reach the next.
    TReceiveView pane;
    TTerminalFeed feed(pane);
    for (const std::string_view block : blocks)
        feed.Receive(View(block), Noon(), stamps);
    return pane.PlainText();
}

struct TCase {
    std::string_view Input;
    QString Expected;
};

// The expected text follows from the cursor column. In "hello" ESC[3D moves it from 5 back to 2
// and ESC[K erases from there, leaving "he". With ESC[2D it stands at 3, and ESC[1K blanks columns
// 0 to 3, the cursor's own included, leaving four spaces and "o".
const TCase Cases[] = {
    { "plain\r\ntext", u"plain\ntext"_qs },
    { "abc\rxy\r\n", u"xyc\n"_qs },
    { "\r[#   ] 10%\r[##  ] 50%\r[####] 100%\r\ndone\r\n", u"[####] 100%\ndone\n"_qs },
    { "abc\b\bX", u"aXc"_qs },
    { "\b\bab", u"ab"_qs },
    { "hello\x1b[3D\x1b[K", u"he"_qs },
    { "hello\x1b[2D\x1b[1K", u"    o"_qs },
    { "hello\x1b[2K!", u"     !"_qs },
    { "ab\x1b[5Gc", u"ab  c"_qs },
    { "ab\x1b[3Cc\x1b[G>", u">b   c"_qs },
    { "one\r\ntwo\x1b[2Jthree", u"three"_qs },
    { "\x1b[1;32muart:~$ \x1b[m\x1b]0;title\x07ls\r\n", u"uart:~$ ls\n"_qs },
    { "\xc3\xa9t\xc3\xa9\r\xe2\x9c\x93", u"\u2713t\u00e9"_qs },
    { "a\tb\x01", u"a\tb\u2401"_qs },
};

TEST(TerminalFeed, LineEditsShowAsATerminalShowsThem)
{
    for (const TCase& c : Cases)
        EXPECT_EQ(Shown({ c.Input }), c.Expected) << testing::PrintToString(c.Input);
}

TEST(TerminalFeed, ResultDoesNotDependOnBlocks)
{
    for (const TCase& c : Cases) {
        const std::string_view in = c.Input;
        // Cuts run from 1 to size - 1, so both blocks hold something. They fall inside escape
        // sequences and UTF-8 characters too: a cut at 1 in the \xc3\xa9 case parts the two bytes
        // of one character, which the feed must join again.
        for (std::size_t cut = 1; cut < in.size(); ++cut)
            EXPECT_EQ(Shown({ in.substr(0, cut), in.substr(cut) }), c.Expected)
                << testing::PrintToString(in) << " cut at " << cut;
        std::vector<std::string_view> single;
        for (std::size_t i = 0; i < in.size(); ++i)
            single.push_back(in.substr(i, 1));
        EXPECT_EQ(Shown(single), c.Expected) << testing::PrintToString(in) << " bytewise";
    }
}

TEST(TerminalFeed, ProgressBarRewrittenOverManyBlocksStaysOneRow)
{
    TReceiveView pane;
    pane.resize(400, 200);
    pane.show();
    TTerminalFeed feed(pane);
    feed.Receive(View("loading\r\n"), Noon(), false);
    for (int i = 0; i <= 100; ++i) {
        // The bar is always ten cells wide, so each text is at least as long as the one before and
        // covers it fully. At i = 37 it is three '#', seven spaces and "37%".
        const QByteArray bar = "\r[" + QByteArray(i / 10, '#') + QByteArray(10 - i / 10, ' ') + "] "
            + QByteArray::number(i) + "%";
        feed.Receive(bar, Noon(), false);
        ASSERT_EQ(pane.DisplayedRowCount(), 2) << i;
    }
    EXPECT_EQ(pane.PlainText(), u"loading\n[##########] 100%"_qs);
}

TEST(TerminalFeed, StampsGoOncePerLineAtItsStart)
{
    // The expected stamp comes from the same formatter and moment as the feed's, so the test
    // doesn't depend on the stamp's format.
    const QString stamp = QString::fromLatin1(TStampFormatter().Format(Noon()));
    // Three blocks rewrite the first line, yet it has one stamp, and its carriage returns go back
    // to the text after the stamp. The empty line gets a stamp as well.
    EXPECT_EQ(Shown({ "\r10%", "\r20%", "\r30%\r\n", "\r\n", "next" }, true),
        stamp + u"30%\n"_qs + stamp + u"\n"_qs + stamp + u"next"_qs);
}

TEST(TerminalFeed, ColoursBecomeStylesOfTheirText)
{
    TReceiveView pane;
    TTerminalFeed feed(pane);
    // The prompt "uart:~$ " fills positions 0 to 7 in bold green, and ESC[0m returns "ls" to the
    // default style. The final \r leaves the cursor on the 'u' for the next block.
    feed.Receive(View("\x1b[1;32muart:~$ \x1b[0mls\r"), Noon(), false);
    feed.Receive(View("\x1b[31mu"), Noon(), false); // rewrites the first character
    ASSERT_EQ(pane.PlainText(), u"uart:~$ ls"_qs);
    std::vector<std::pair<qsizetype, TSgr>> pieces;
    pane.Styles().ForEachPiece(
        0, pane.TextLength(), [&](qsizetype from, qsizetype, uint32_t style) {
            pieces.emplace_back(from, pane.Styles().Style(style));
        });
    using TKind = TTermColour::TKind;
    // Rewriting one character splits the prompt's style: red at 0, bold green from 1, default from
    // 8. The red piece isn't bold because the reset came before it.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].first, 0);
    EXPECT_EQ(pieces[0].second.Fg, TTermColour::Pack(TKind::Indexed, 1));
    EXPECT_EQ(pieces[0].second.Flags, 0);
    EXPECT_EQ(pieces[1].first, 1);
    EXPECT_EQ(pieces[1].second.Fg, TTermColour::Pack(TKind::Indexed, 2));
    EXPECT_EQ(pieces[1].second.Flags, TSgr::Bold);
    EXPECT_EQ(pieces[2].first, 8);
    EXPECT_TRUE(pieces[2].second.IsDefault());
}

// The pane changed under the feed (Clear, hex shown between blocks): the line goes on after what
// the pane holds, never writing over it.
TEST(TerminalFeed, GoesOnAfterTextShownByOthers)
{
    TReceiveView pane;
    TTerminalFeed feed(pane);
    feed.Receive(View("abc"), Noon(), false);
    pane.AppendHex(QByteArrayView("\x01", 1));
    // The \r goes back only to where the feed's line began anew, after "abc01 ", so X lands behind
    // the hex and "abc" stays.
    feed.Receive(View("\rX\r\n"), Noon(), false);
    EXPECT_EQ(pane.PlainText(), u"abc01 X\n"_qs);
    pane.Clear();
    feed.Receive(View("Y"), Noon(), false);
    EXPECT_EQ(pane.PlainText(), u"Y"_qs);
}

TEST(TerminalFeed, EchoedBytesTakeTheSentStyle)
{
    TReceiveView pane;
    TTerminalFeed feed(pane);
    feed.Receive(View("$ "), Noon(), false);
    // One decoder serves all the pieces, so the \r and \n that arrive apart still make a single
    // line end.
    TReceiveTextDecoder sender;
    for (const char* piece : { "l", "s", "\r", "\n" }) { // a paced send, a byte at a time
        TDecodedText sent;
        sender.Decode(View(piece), sent);
        feed.EchoSent(sent);
    }
    feed.Receive(View("file\r\n"), Noon(), false);
    EXPECT_EQ(pane.PlainText(), u"$ ls\nfile\n"_qs);
    uint8_t flags = 0;
    // Position 2 is the echoed 'l', just after the two characters of "$ ".
    pane.Styles().ForEachPiece(2, 3,
        [&](qsizetype, qsizetype, uint32_t style) { flags = pane.Styles().Style(style).Flags; });
    EXPECT_EQ(flags, TSgr::Sent);
}

TEST(TerminalFeed, OverlongLineEndsAtTheBound)
{
    TReceiveView pane;
    TTerminalFeed feed(pane);
    const QByteArray line(TTerminalLine::MaxColumns + 10, 'x');
    feed.Receive(line, Noon(), false);
    feed.Receive(View("\ry"), Noon(), false);
    const QString text = pane.PlainText();
    // The first MaxColumns characters stay on their line, one line break follows, and the ten left
    // over start a new line. The later \r returns to the start of that new line, so 'y' replaces
    // the first of the ten and nine 'x' remain.
    EXPECT_EQ(text.size(), TTerminalLine::MaxColumns + 1 + 10);
    EXPECT_EQ(text.mid(TTerminalLine::MaxColumns), u"\ny"_qs + QString(9, u'x'));
}

TEST(TermPalette, TextReadsOnWhiteAndInverseSwaps)
{
    using TKind = TTermColour::TKind;
    // Light palette entries must come out dark enough to read on white, and an invalid background
    // means that the style sets none.
    for (uint32_t index : { 3u, 7u, 11u, 15u, 231u, 255u }) {
        TSgr sgr;
        sgr.Fg = TTermColour::Pack(TKind::Indexed, index);
        const QColor text = ColoursOf(sgr).Text;
        EXPECT_LT(text.lightnessF(), 0.62) << index;
        EXPECT_FALSE(ColoursOf(sgr).Background.isValid());
    }
    TSgr inverse;
    inverse.Flags = TSgr::Inverse;
    EXPECT_EQ(ColoursOf(inverse).Text, QColor(Qt::white));
    EXPECT_EQ(ColoursOf(inverse).Background, QColor(Qt::black));
    TSgr rgb;
    // Packed as 0xRRGGBB: 0x123456 gives red 0x12, green 0x34 and blue 0x56.
    rgb.Fg = TTermColour::Pack(TKind::Rgb, 0x123456);
    rgb.Bg = TTermColour::Pack(TKind::Rgb, 0xFFEEDD);
    EXPECT_EQ(ColoursOf(rgb).Text, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ColoursOf(rgb).Background, QColor(0xFF, 0xEE, 0xDD));
}

} // namespace
