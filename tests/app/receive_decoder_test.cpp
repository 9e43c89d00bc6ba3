/*
 * Checks how received bytes become display text: UTF-8, bytes that fit no sequence, control
 * characters and line ends. Tables send their blocks through one decoder per case, since much
 * depends on what it remembers between blocks: an unfinished sequence, and a carriage return just
 * seen. Decode returns the text that is settled so far, Flush gives up on held bytes and shows
 * them, Reset forgets them. Two seeded random tests then compare one stream cut in different ways,
 * and decoded text with the string Qt encoded.
 */
#include "app/receive/pane/receive_codes.h"
#include "app/receive/receive_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

QByteArray Bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// One decoder takes the blocks in order, so a sequence begun in one can end in the next. Flush is
// not called: bytes still held after the last block are missing from the result.
QString DecodeBlocks(const std::vector<std::string_view>& blocks)
{
    TReceiveTextDecoder decoder;
    QString text;
    for (const std::string_view block : blocks)
        text += decoder.Decode(Bytes(block));
    return text;
}

// Makes a failed comparison readable by writing invisible and non-ASCII units as codes. It goes by
// UTF-16 unit, so U+1F600 comes out as two codes, D83D and DE00.
std::string Escaped(const QString& text)
{
    std::string out;
    for (const QChar c : text)
        out += c.unicode() >= 0x20 && c.unicode() < 0x7F
            ? std::string(1, char(c.unicode()))
            : QString::asprintf("<U+%04X>", c.unicode()).toStdString();
    return out;
}

struct TDecodeCase {
    const char* Name;
    std::vector<std::string_view> Blocks;
    QString Expected;
};

void ExpectCases(const std::vector<TDecodeCase>& cases)
{
    for (const TDecodeCase& c : cases) {
        const QString text = DecodeBlocks(c.Blocks);
        EXPECT_EQ(Escaped(text), Escaped(c.Expected)) << c.Name;
    }
}

// A broken sequence gives one U+FFFD per byte, not one for the whole: E0 80 80 gives three, E2 82
// before A gives two and then the A. Some literals are written in two parts because a hex escape
// swallows the hex digits after it, and a and b are such digits.
TEST(ReceiveTextDecoder, Utf8AndInvalidBytes)
{
    ExpectCases({
        { "ASCII", { "hello"sv }, u"hello"_qs },
        { "two-, three- and four-byte sequences", { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"sv },
            u"\u00E9\u20AC\U0001F600"_qs },
        { "byte order mark shows as a character", { "\xEF\xBB\xBFx"sv, "\xEF\xBB\xBF"sv },
            u"\uFEFFx\uFEFF"_qs },
        { "byte that never starts a sequence",
            { "a\xFF"
              "b"sv },
            u"a\uFFFDb"_qs },
        { "stray continuation byte",
            { "a\x80"
              "b"sv },
            u"a\uFFFDb"_qs },
        { "overlong NUL", { "\xC0\x80"sv }, u"\uFFFD\uFFFD"_qs },
        { "overlong three-byte form", { "\xE0\x80\x80"sv }, u"\uFFFD\uFFFD\uFFFD"_qs },
        { "encoded surrogate", { "\xED\xA0\x80"sv }, u"\uFFFD\uFFFD\uFFFD"_qs },
        { "beyond U+10FFFF", { "\xF4\x90\x80\x80"sv }, u"\uFFFD\uFFFD\uFFFD\uFFFD"_qs },
        { "five-byte form", { "\xF8\x88\x80\x80\x80"sv }, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"_qs },
        { "truncated sequence before ASCII",
            { "\xE2\x82"
              "A"sv },
            u"\uFFFD\uFFFDA"_qs },
        { "largest code", { "\xF4\x8F\xBF\xBF"sv }, u"\U0010FFFF"_qs },
        // The byte that shows a held sequence was broken must itself still be shown.
        { "truncated sequence, ASCII in the next block", { "\xE2\x82"sv, "A"sv },
            u"\uFFFD\uFFFDA"_qs },
        { "truncated sequence, full one in the next block", { "\xE2\x82"sv, "\xE2\x82\xAC"sv },
            u"\uFFFD\uFFFD\u20AC"_qs },
        { "lone lead, full sequence next", { "\xC2"sv, "\xC2\xA9"sv }, u"\uFFFD\u00A9"_qs },
        { "four-byte lead, ASCII next", { "\xF0"sv, "A"sv }, u"\uFFFDA"_qs },
        { "held lead, then a one-byte block that breaks it", { "\xF0\x9F"sv, "A"sv, "b"sv },
            u"\uFFFD\uFFFDAb"_qs },
        { "held lead completed one byte at a time", { "\xF0"sv, "\x9F"sv, "\x98"sv, "\x80!"sv },
            u"\U0001F600!"_qs },
        { "empty blocks between the pieces", { "\xE2"sv, ""sv, "\x82"sv, ""sv, "\xAC"sv },
            u"\u20AC"_qs },
        { "C1 controls are left as they are", { "\xC2\x85"sv }, u"\u0085"_qs },
    });
}

TEST(ReceiveTextDecoder, SequenceSplitAtEveryPointShowsOneCharacter)
{
    const std::pair<std::string_view, QString> sequences[] = {
        { "\xC3\xA9"sv, u"\u00E9"_qs },
        { "\xE2\x82\xAC"sv, u"\u20AC"_qs },
        { "\xF0\x9F\x98\x80"sv, u"\U0001F600"_qs },
    };
    for (const auto& [sequence, character] : sequences) {
        const std::string stream = "a" + std::string(sequence) + "b";
        // Four bytes have three inner places to cut, hence masks 1 to 7; mask 0 would be the uncut
        // stream.
        const int cuts = int(sequence.size()) - 1;
        // Every way of cutting the sequence into blocks: bit i set cuts after its byte i.
        for (unsigned mask = 1; mask < (1u << cuts); ++mask) {
            TReceiveTextDecoder decoder;
            QString text;
            size_t start = 0;
            for (int i = 0; i < cuts; ++i) {
                if (mask & (1u << i)) {
                    // The a takes offset 0, so byte i of the sequence is at i + 1 and the cut
                    // falls at i + 2. For E2 82 AC with mask 2, i = 1 sends a E2 82 and moves
                    // start to 3.
                    text += decoder.Decode(
                        Bytes(std::string_view(stream).substr(start, i + 2 - start)));
                    start = i + 2;
                }
            }
            text += decoder.Decode(Bytes(std::string_view(stream).substr(start)));
            EXPECT_EQ(text, u'a' + character + u'b')
                << "sequence of " << sequence.size() << " bytes, cut mask " << mask;
        }
    }
}

TEST(ReceiveTextDecoder, HeldSequenceAppearsWithTheBlockThatCompletesIt)
{
    TReceiveTextDecoder decoder;
    EXPECT_EQ(decoder.Decode(Bytes("ok\xE2\x82"sv)), u"ok"_qs);
    EXPECT_EQ(decoder.Decode(Bytes("\xAC"sv)), u"\u20AC"_qs);
    EXPECT_EQ(decoder.Decode(Bytes("\xF0"sv)), QString());
    EXPECT_EQ(decoder.Decode(Bytes("\x9F\x98\x80\xC3"sv)), u"\U0001F600"_qs);
    EXPECT_EQ(decoder.Flush(), u"\uFFFD"_qs);
    // Flush has let go of the C3. Were it still held, A9 would complete it to U+00E9; alone it is
    // a stray continuation byte.
    EXPECT_EQ(decoder.Decode(Bytes("\xA9"sv)), u"\uFFFD"_qs);
}

TEST(ReceiveTextDecoder, ControlCharactersShowAsPictures)
{
    for (int code = 0; code < 0x80; ++code) {
        if (code >= 0x20 && code < 0x7F)
            continue;
        // Starting from a QByteArray makes + append the char, code 0 included; with a bare literal
        // it would be pointer arithmetic.
        const QByteArray bytes = QByteArray("x") + char(code) + "y";
        // Most controls show as U+2400 plus their code, so 0x1B gives U+241B. DEL lies outside
        // that run and has U+2421.
        QString middle;
        if (code == '\t')
            middle = u"\t"_qs;
        else if (code == '\n' || code == '\r')
            middle = u"\n"_qs;
        else
            middle = QChar(code == 0x7F ? 0x2421 : 0x2400 + code);
        TReceiveTextDecoder decoder;
        EXPECT_EQ(decoder.Decode(bytes), u'x' + middle + u'y') << "code " << code;
    }
    EXPECT_EQ(DecodeBlocks({ "A\0B\0\0C"sv }), u"A\u2400B\u2400\u2400C"_qs);
    EXPECT_EQ(DecodeBlocks({ "\0"sv, "tail"sv }), u"\u2400tail"_qs);
}

// A CR gives its break at once, and an LF directly after it adds nothing. That memory outlasts a
// block's end and an empty block, but a character shown in between ends it: in CR, C3, LF the
// broken C3 shows first, so the LF gives a second break.
TEST(ReceiveTextDecoder, EachLineEndGivesOneBreak)
{
    ExpectCases({
        { "CR LF", { "a\r\nb"sv }, u"a\nb"_qs },
        { "lone LF", { "a\nb"sv }, u"a\nb"_qs },
        { "lone CR", { "a\rb"sv }, u"a\nb"_qs },
        { "LF CR is two", { "a\n\rb"sv }, u"a\n\nb"_qs },
        { "CR CR is two", { "a\r\rb"sv }, u"a\n\nb"_qs },
        { "CR LF CR LF is two", { "a\r\n\r\nb"sv }, u"a\n\nb"_qs },
        { "CR LF LF is two", { "a\r\n\nb"sv }, u"a\n\nb"_qs },
        { "CR | LF across blocks", { "a\r"sv, "\nb"sv }, u"a\nb"_qs },
        { "CR | CR across blocks", { "a\r"sv, "\rb"sv }, u"a\n\nb"_qs },
        { "LF | CR across blocks", { "a\n"sv, "\rb"sv }, u"a\n\nb"_qs },
        { "LF | LF across blocks", { "a\n"sv, "\nb"sv }, u"a\n\nb"_qs },
        { "CR | LF CR | LF", { "a\r"sv, "\n\r"sv, "\nb"sv }, u"a\n\nb"_qs },
        { "CR | empty block | LF", { "a\r"sv, ""sv, "\nb"sv }, u"a\nb"_qs },
        { "CR, held lead, LF", { "\r"sv, "\xC3"sv, "\n"sv }, u"\n\uFFFD\n"_qs },
        { "CR, character split across blocks, LF", { "\r\xC3"sv, "\xA9\n"sv }, u"\n\u00E9\n"_qs },
        { "CR before a control picture, then LF", { "\r\x01\n"sv }, u"\n\u2401\n"_qs },
        { "tab kept", { "a\tb"sv }, u"a\tb"_qs },
    });
}

TEST(ReceiveTextDecoder, ResetForgetsHeldBytesAndTrailingCr)
{
    TReceiveTextDecoder decoder;
    EXPECT_EQ(decoder.Decode(Bytes("a\r"sv)), u"a\n"_qs);
    decoder.Reset();
    // Without the Reset this LF would be taken as the second half of a CR LF and give no break.
    EXPECT_EQ(decoder.Decode(Bytes("\nb\xC3"sv)), u"\nb"_qs);
    decoder.Reset();
    EXPECT_EQ(decoder.Decode(Bytes("\xA9"sv)), u"\uFFFD"_qs);
    EXPECT_EQ(decoder.Flush(), QString());
}

TEST(ReceiveTextDecoder, OneByteFormEscapesOnlyWhatTheCodeTableLacks)
{
    TReceiveTextDecoder decoder;
    TDecodedText text;
    // Leaves codes and an escaped unit behind in text, which the next call must replace rather
    // than add to.
    decoder.Decode(Bytes("stale \xE4\xB8\xAD"sv), text);
    // Controls, DEL, bytes that fit no sequence, U+FFFD and Latin-1 have codes of their own,
    // received as bytes or as UTF-8; U+0080, CJK and a surrogate pair are escaped.
    decoder.Decode(Bytes("\x00\x1B\x7F\xFF\x80"
                         "a\t\r\n\xC3\xA9\xE2\x90\x80\xEF\xBF\xBD"
                         "\xC2\x80\xE4\xB8\xAD\xF0\x9F\x98\x80"sv),
        text);
    // One code per UTF-16 unit shown: CR LF becomes a single line break, and both FF and a
    // received U+FFFD become 0x80. As that code is taken, U+0080 itself has to be escaped.
    const std::vector<uint8_t> codes
        = { 0x00, 0x1B, 0x7F, 0x80, 0x80, 'a', '\t', '\n', 0xE9, 0x00, 0x80, ReceiveCodes::Escape,
              ReceiveCodes::Escape, ReceiveCodes::Escape, ReceiveCodes::Escape };
    EXPECT_EQ(text.Codes, codes);
    EXPECT_EQ(text.Escaped, (std::vector<char16_t> { 0x80, 0x4E2D, 0xD83D, 0xDE00 }));
    EXPECT_EQ(Escaped(text.ToString()),
        Escaped(u"\u2400\u241B\u2421\uFFFD\uFFFDa\t\n\u00E9\u2400\uFFFD\u0080\u4E2D\U0001F600"_qs));
}

QByteArray RandomTrickyBytes(std::mt19937& random, int length)
{
    // Weighted towards line ends, controls, lead and continuation bytes.
    static const char pool[]
        = "ab\r\n\t\0\x7F\xC2\xC3\xA9\x80\xBF\xE0\xE2\x82\xAC\xED\xA0\xF0\x9F\x98"
          "\xF4\x8F\x90\xFF";
    QByteArray bytes(length, '\0');
    // About one byte in four is a random value, the others come from the pool. sizeof counts past
    // the NUL inside the pool; the - 1 drops the terminator, which would give NUL a second share.
    for (char& c : bytes)
        c = random() % 4 == 0 ? char(random()) : pool[random() % (sizeof pool - 1)];
    return bytes;
}

TEST(ReceiveTextDecoder, ResultDoesNotDependOnWhereBlocksAreCut)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        const QByteArray stream = RandomTrickyBytes(random, int(random() % 400));
        TReceiveTextDecoder whole;
        QString expected = whole.Decode(stream);
        // The stream may end inside a sequence; flushing both decoders lets the held bytes be
        // compared as well.
        expected += whole.Flush();
        TReceiveTextDecoder pieces;
        QString text;
        for (qsizetype pos = 0; pos < stream.size();) {
            // Lengths run from 0 to 5, so some blocks are empty; min keeps sliced inside the
            // stream.
            const qsizetype length = std::min<qsizetype>(random() % 6, stream.size() - pos);
            text += pieces.Decode(QByteArrayView(stream).sliced(pos, length));
            pos += length;
        }
        text += pieces.Flush();
        ASSERT_EQ(Escaped(text), Escaped(expected)) << "round " << round;
    }
}

TEST(ReceiveTextDecoder, ValidTextInRandomBlocksMatchesQtsDecoding)
{
    std::mt19937 random(99);
    QString original;
    while (original.size() < 20000) {
        // Printable code points from every sequence length, surrogates excluded.
        const char32_t ranges[][2] = { { 0x20, 0x7E }, { 0xA0, 0x7FF }, { 0x800, 0xD7FF },
            { 0xE000, 0xFFFD }, { 0x10000, 0x10FFFF } };
        // Picking the range first gives short sequences their share; over one span, most codes
        // would need four bytes. Controls are left out because the decoder shows some of them as
        // something else.
        const auto& range = ranges[random() % 5];
        const char32_t code = range[0] + random() % (range[1] - range[0] + 1);
        original += QString::fromUcs4(&code, 1);
    }
    const QByteArray utf8 = original.toUtf8();
    TReceiveTextDecoder decoder;
    QString text;
    for (qsizetype pos = 0; pos < utf8.size();) {
        const qsizetype length = std::min<qsizetype>(1 + random() % 2048, utf8.size() - pos);
        text += decoder.Decode(QByteArrayView(utf8).sliced(pos, length));
        pos += length;
    }
    // Has to stop the test on failure: mismatch walks original by the length of text and would run
    // past its end if text were longer. Flush is not needed, as valid text leaves nothing held.
    ASSERT_EQ(text.size(), original.size());
    const auto mismatch = std::mismatch(text.cbegin(), text.cend(), original.cbegin());
    EXPECT_EQ(mismatch.first, text.cend())
        << "first difference at " << mismatch.first - text.cbegin();
}

} // namespace
