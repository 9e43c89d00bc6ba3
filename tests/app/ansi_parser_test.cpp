#include "app/receive/terminal/ansi_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

// Writes what the parser reports as one string: text as itself, attributes as {fg/bg/flags},
// edits as <name n>. Text runs cut by the blocks join, so any cut gives the same string.
class TRecorder : public TAnsiSink {
public:
    std::string Out;

    void Text(QByteArrayView bytes) override
    {
        EXPECT_FALSE(bytes.isEmpty());
        Out.append(bytes.data(), std::size_t(bytes.size()));
    }
    void Attributes(const TSgr& sgr) override
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "{%x/%x/%x}", sgr.Fg, sgr.Bg, sgr.Flags);
        Out += buffer;
    }
    void Edit(TLineEdit edit, int n) override
    {
        static const char* const names[]
            = { "CR", "LF", "BS", "EK0", "EK1", "EK2", "C", "D", "G", "CLS" };
        Out += "<" + std::string(names[int(edit)]) + (n ? " " + std::to_string(n) : "") + ">";
    }
};

std::string Parse(const std::vector<std::string_view>& blocks, TAnsiParser& parser)
{
    TRecorder recorder;
    for (const std::string_view block : blocks)
        parser.Feed(QByteArrayView(block.data(), qsizetype(block.size())), recorder);
    return recorder.Out;
}

std::string Parse(std::string_view bytes)
{
    TAnsiParser parser;
    return Parse({ bytes }, parser);
}

struct TCase {
    std::string_view Input;
    std::string_view Expected;
};

// Indexed colours print as 1000000 + index, RGB as 2000000 + rrggbb.
const TCase Cases[] = {
    { "plain text\ttab", "plain text\ttab" },
    { "a\r\nb\nc\rd", "a<CR><LF>b<LF>c<CR>d" },
    { "ab\bc", "ab<BS 1>c" },
    { "\x0b\x0c", "<LF><LF>" },
    { "a\x07\x00\x0e\x0f\x7f"
      "b"sv,
        "ab" },
    { "\x01\x1f", "\x01\x1f" }, // shown as pictures further on
    { "\x1b[1;32muart:~$ \x1b[m", "{1000002/0/1}uart:~$ {0/0/0}" },
    { "\x1b[0m", "" }, // no change from the default
    { "\x1b[31m\x1b[39m", "{1000001/0/0}{0/0/0}" },
    { "\x1b[91;104m", "{1000009/100000c/0}" },
    { "\x1b[2;3;4;7m\x1b[22;23;24;27m", "{0/0/1e}{0/0/0}" },
    { "\x1b[38;5;208m\x1b[48;5;300m", "{10000d0/0/0}{10000d0/10000ff/0}" },
    { "\x1b[38;2;1;2;3;48;2;255;128;0m", "{2010203/2ff8000/0}" },
    { "\x1b[38:2:1:2:3m", "{2010203/0/0}" },
    { "\x1b[38:2::1:2:3m", "{2010203/0/0}" }, // colour space left empty
    { "\x1b[38:2:0:1:2:3;1m", "{2010203/0/1}" }, // colour space given
    { "\x1b[48:2::255:128:0m", "{0/2ff8000/0}" },
    { "\x1b[38:5:208m", "{10000d0/0/0}" },
    { "\x1b[38:5:208;48:5:1m", "{10000d0/1000001/0}" },
    { "\x1b[4:3m", "{0/0/8}" }, // a sub-parameter is not an attribute of its own
    { "\x1b[38:2m", "" }, // too short: nothing set
    { "\x1b[38;2;1m", "" }, // too short: spent, nothing set
    { "\x1b[1;38;5m", "{0/0/1}" },
    { "\x1b[K\x1b[0K\x1b[1K\x1b[2K\x1b[3K", "<EK0><EK0><EK1><EK2>" },
    { "\x1b[C\x1b[0C\x1b[5C\x1b[2D\x1b[G\x1b[12G", "<C 1><C 1><C 5><D 2><G 1><G 12>" },
    { "\x1b[999999999C", "<C 9999>" },
    { "\x1b[2J\x1b[3J\x1b[J\x1b[1J", "<CLS><CLS>" },
    { "\x1b[H\x1b[?25l\x1b[?2004h\x1b[>c\x1b[1 q\x1b[6n", "" },
    { "\x1b]0;title\x07text", "text" },
    { "\x1b]2;title\x1b\\text", "text" },
    { "\x1b]0;no end\r\nnext", "<CR><LF>next" },
    { "\x1bPq#0;2;0;0;0\x1b\\after", "after" },
    { "\x1bP multi\nline\x1b\\after", "after" }, // only OSC ends at a line end
    { "\x1b(B\x1b)0\x1b(0x", "x" },
    { "\x1b"
      "7\x1b"
      "8\x1b"
      "c\x1bMz",
        "z" },
    { "\x1b[1\r;32mA", "<CR>{1000002/0/1}A" }, // a control inside a CSI acts
    { "\x1b[31\x1b[32mB", "{1000002/0/0}B" }, // ESC starts afresh
    { "\x1b[31\x18m", "m" }, // CAN cancels
    { "\x1b[31\xc3\xa9", "\xc3\xa9" }, // a byte no sequence holds is text
    { "\x1b]0;x\x1b[1mA", "{0/0/1}A" }, // ESC other than ST ends the string and starts anew
    { "\xe2\x94\x80\xe2\x94\x80", "\xe2\x94\x80\xe2\x94\x80" },
};

TEST(AnsiParser, CasesGiveTheirEvents)
{
    for (const TCase& c : Cases)
        EXPECT_EQ(Parse(c.Input), c.Expected) << "input: " << testing::PrintToString(c.Input);
}

TEST(AnsiParser, ResultDoesNotDependOnWhereBlocksAreCut)
{
    for (const TCase& c : Cases) {
        const std::string_view in = c.Input;
        for (std::size_t cut = 1; cut < in.size(); ++cut) {
            TAnsiParser parser;
            EXPECT_EQ(Parse({ in.substr(0, cut), in.substr(cut) }, parser), c.Expected)
                << testing::PrintToString(in) << " cut at " << cut;
        }
        std::vector<std::string_view> single;
        for (std::size_t i = 0; i < in.size(); ++i)
            single.push_back(in.substr(i, 1));
        TAnsiParser parser;
        EXPECT_EQ(Parse(single, parser), c.Expected) << testing::PrintToString(in) << " bytewise";
    }
}

TEST(AnsiParser, OverlongSequenceIsDroppedAndCounted)
{
    TAnsiParser parser;
    const std::string csi = "\x1b[" + std::string(400, '1') + "m";
    // Past the bound the rest of the digits show: the sequence is dropped, not searched on.
    EXPECT_EQ(Parse({ "a", csi, "b" }, parser),
        "a" + std::string(402 - TAnsiParser::MaxSequence - 1, '1') + "mb");
    EXPECT_EQ(parser.Dropped(), 1u);

    TAnsiParser titles;
    const std::string osc = "\x1b]0;" + std::string(300, 't') + "\x07ok";
    const std::string out = Parse({ osc }, titles);
    EXPECT_EQ(titles.Dropped(), 1u);
    EXPECT_EQ(out.substr(out.size() - 2), "ok");
    EXPECT_LT(out.size(), 300u);

    TAnsiParser exact;
    const std::string fits = "\x1b[" + std::string(TAnsiParser::MaxSequence - 4, '0') + "1m";
    EXPECT_EQ(Parse({ fits }, exact), "{0/0/1}");
    EXPECT_EQ(exact.Dropped(), 0u);
}

TEST(AnsiParser, AttributesLastAcrossBlocksUntilReset)
{
    TAnsiParser parser;
    Parse({ "\x1b[1;31mred" }, parser);
    EXPECT_EQ(parser.Attributes().Flags, TSgr::Bold);
    EXPECT_EQ(Parse({ "more" }, parser), "more");
    parser.Reset();
    EXPECT_TRUE(parser.Attributes().IsDefault());
}

TEST(AnsiParser, RandomBytesNeverShowEscOrLineControls)
{
    std::mt19937 random(7);
    std::string bytes(20000, '\0');
    for (char& b : bytes)
        b = char(random() % 4 == 0 ? "\x1b[;]0m\r\n\b"[random() % 10] : random());
    TAnsiParser parser;
    struct TTextOnly : TAnsiSink {
        void Text(QByteArrayView bytes) override
        {
            for (const char b : bytes)
                ASSERT_TRUE(b != '\x1b' && b != '\r' && b != '\n' && b != '\b');
        }
        void Attributes(const TSgr&) override { }
        void Edit(TLineEdit, int) override { }
    } sink;
    for (std::size_t i = 0; i < bytes.size(); i += 37)
        parser.Feed(QByteArrayView(
                        bytes.data() + i, qsizetype(std::min<std::size_t>(37, bytes.size() - i))),
            sink);
}

} // namespace
