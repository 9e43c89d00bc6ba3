/*
 * Checks how received text becomes plot values: a splitter cuts blocks into timed lines, and a
 * parser reads each line as a header, as values or as nothing of use. The readings are turned into
 * strings, so that tables of cases can be compared as plain text. The parser also has a quicker
 * one-pass reading that may decline a line, and it is held to the results of the full one. A
 * header stays in the parser and names the values of later lines, so the order of calls matters
 * and table cases start with a new parser.
 */
#include "app/plot/plot_line_parser.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A line's reading as text: "key=value" or "#place=value" for each value, "@stamp" first for a
// tagged line's own time; "header" and "none" for the other kinds.
std::string Reading(TPlotLineParser& parser, std::string_view line)
{
    TPlotLine out;
    const TPlotLineParser::TKind kind = parser.Parse(line, out);
    if (kind == TPlotLineParser::TKind::Header)
        return "header";
    if (kind == TPlotLineParser::TKind::NoNumbers)
        return "none";
    std::string text;
    char number[64];
    // The stamp goes first, so the values after it are set off by a space. Seventeen significant
    // digits tell any two doubles apart, which is why 23.6 appears in the tables as
    // 23.600000000000001.
    if (out.StampMs) {
        std::snprintf(number, sizeof number, "@%.17g", *out.StampMs);
        text += number;
    }
    for (const TPlotValue& value : out.Values) {
        if (!text.empty())
            text += ' ';
        // Appended piece by piece: GCC 12 at -O3 takes "#" + string for an overlapping copy.
        if (value.Key.empty())
            text.append(1, '#').append(std::to_string(value.Place));
        else
            text.append(value.Key);
        std::snprintf(number, sizeof number, "=%.17g", value.Value);
        text += number;
    }
    return text;
}

// Writes values just as Reading does, so one expected string serves both ways of parsing.
std::string Text(const TPlotLine& out)
{
    std::string text;
    char number[64];
    for (const TPlotValue& value : out.Values) {
        if (!text.empty())
            text += ' ';
        // Appended piece by piece: GCC 12 at -O3 takes "#" + string for an overlapping copy.
        if (value.Key.empty())
            text.append(1, '#').append(std::to_string(value.Place));
        else
            text.append(value.Key);
        std::snprintf(number, sizeof number, "=%.17g", value.Value);
        text += number;
    }
    return text;
}

// The one-pass reading of `line` ended by LF; "declined" when it leaves the line to Parse.
std::string NumbersOnlyReading(TPlotLineParser& parser, std::string_view line)
{
    // The one-pass reading needs the line end within the bytes it is given; without this LF every
    // line would be declined.
    const std::string ended = std::string(line) + "\n";
    TPlotLine out;
    const char* end = parser.ParseNumbersOnly(
        ended.data(), ended.data() + ended.size(), TPlotLineSplitter::MaxLength, out);
    if (!end)
        return "declined";
    // The pointer given back is at the LF itself, not past it.
    EXPECT_EQ(end, ended.data() + line.size()) << line;
    return Text(out);
}

struct TLineCase {
    const char* Name;
    std::vector<std::string_view> Before; // lines read first, as a header would be
    std::string_view Line;
    std::string Expected;
};

// The table is built once and shared by two tests: the full reading must give each Expected
// exactly, the one-pass reading may decline instead.
const std::vector<TLineCase>& FormatCases()
{
    // "#place" counts fields, not values: "nan,1,-inf,Infinity,2" gives only #1 and #4, as the
    // unusable fields still take places 0, 2 and 3. Text before the first number takes none, so
    // "ADC 12 13" starts at #0, while "1 x 3" puts 3 at #2. One separator splits the whole line:
    // in "1 2,3" the comma wins, and the field "1 2" gives just its first number.
    static const std::vector<TLineCase> cases = {
        { "commas", {}, "1.5,2,-3e-2", "#0=1.5 #1=2 #2=-0.029999999999999999" },
        { "runs of spaces", {}, "12   13 14", "#0=12 #1=13 #2=14" },
        { "semicolons, blanks round fields", {}, " 1 ; 2 ;3 ", "#0=1 #1=2 #2=3" },
        { "tabs", {}, "4\t5\t6", "#0=4 #1=5 #2=6" },
        { "comma wins over spaces", {}, "1 2,3", "#0=1 #1=3" },
        { "plus sign and bare fraction", {}, "+2,.5,-.25", "#0=2 #1=0.5 #2=-0.25" },
        { "exponent", {}, "1E3,2e-1", "#0=1000 #1=0.20000000000000001" },
        { "empty field keeps its place", {}, "1,,3", "#0=1 #2=3" },
        { "unit suffix ignored", {}, "23.6C 41%", "#0=23.600000000000001 #1=41" },
        { "text prefix takes no place", {}, "ADC 12 13", "#0=12 #1=13" },
        { "text between numbers keeps its place", {}, "1 x 3", "#0=1 #2=3" },
        { "nan and inf keep their place", {}, "nan,1,-inf,Infinity,2", "#1=1 #4=2" },
        { "huge exponent skipped", {}, "1e999,5", "#1=5" },
        { "no number", {}, "hello: world", "none" },
        { "blank line", {}, "   ", "none" },
        { "text line is a header", {}, "time,temp,hum", "header" },
        { "header names places", { "time,temp,hum" }, "1,2,3", "time=1 temp=2 hum=3" },
        { "header with spaces", { "a b" }, "1   2", "a=1 b=2" },
        { "header needs the same field count", { "a,b" }, "1,2,3", "#0=1 #1=2 #2=3" },
        { "header needs the same separator", { "a;b" }, "1,2", "#0=1 #1=2" },
        { "header with a prefix field", { "ADC a b" }, "ADC 1 2", "a=1 b=2" },
        { "word like inf is text", { "inflow,nanny" }, "1,2", "inflow=1 nanny=2" },
        { "key colon value", {}, "Temperature: 23.64", "Temperature=23.640000000000001" },
        { "keys, mixed marks", {}, "temp: 23.5, hum=41", "temp=23.5 hum=41" },
        { "keys without separators", {}, "a=1 b=2 c:3", "a=1 b=2 c=3" },
        { "key with blanks", {}, "Air temp : 20", "Air temp=20" },
        { "key with semicolons", {}, "x=1;y=-2", "x=1 y=-2" },
        { "key with a unit", {}, "v=3.3V, i=12mA", "v=3.2999999999999998 i=12" },
        { "key without number skipped", {}, "state: OK, n=4", "n=4" },
        { "keys only text", {}, "state: OK", "none" },
        { "key nan gives nothing", {}, "a=nan,b=1", "b=1" },
        { "tagged", {}, ">speed:12.5", "speed=12.5" },
        { "tagged with stamp", {}, ">speed:1700000000123:7", "@1700000000123 speed=7" },
        { "tagged with unit", {},
            ">temp:21.5\xC2\xA7"
            "C",
            "temp=21.5" },
        { "tagged stamp and unit", {}, ">t:5:6\xC2\xA7V", "@5 t=6" },
        { "tagged without value", {}, ">name:", "none" },
        { "tagged without name", {}, ">:3", "none" },
        { "tagged text", {}, ">state:on", "none" },
        { "lone number", {}, "42", "#0=42" },
        { "lone number named by a one-word header", { "volts" }, "3.5", "volts=3.5" },
    };
    return cases;
}

TEST(PlotLineParser, FormatsTable)
{
    for (const TLineCase& c : FormatCases()) {
        // A new parser for each case keeps a header from naming the values of the next one.
        TPlotLineParser parser;
        for (std::string_view line : c.Before)
            Reading(parser, line);
        EXPECT_EQ(Reading(parser, c.Line), c.Expected) << c.Name << ": " << c.Line;
    }
}

// The one-pass reading takes only lines of numbers split by single commas, and reads them as
// Parse does, header included; everything else it leaves to Parse, changing nothing.
TEST(PlotLineParser, NumbersOnlyLinesReadAsParseReadsThem)
{
    for (const TLineCase& c : FormatCases()) {
        TPlotLineParser parser;
        for (std::string_view line : c.Before)
            Reading(parser, line);
        const std::string fast = NumbersOnlyReading(parser, c.Line);
        // A decline passes here whatever the line, so this loop alone would accept a reading that
        // declines everything. The two lists below settle which lines must be taken and which must
        // not.
        if (fast != "declined") {
            EXPECT_EQ(fast, c.Expected) << c.Name << ": " << c.Line;
        }
    }
    const struct {
        std::string_view Line;
        std::string Expected;
    } taken[] = {
        { "1.5,2,-3e-2", "#0=1.5 #1=2 #2=-0.029999999999999999" },
        { "-.5,0.25,7", "#0=-0.5 #1=0.25 #2=7" },
        { "42", "#0=42" },
    };
    for (const auto& t : taken) {
        TPlotLineParser parser;
        EXPECT_EQ(NumbersOnlyReading(parser, t.Line), t.Expected) << t.Line;
    }
    // Each of these departs in one way from plain numbers with single commas between them, and one
    // bad field is enough to decline the whole line: in "1,2x" the first number is fine, yet
    // nothing is taken.
    for (std::string_view line : { "1,2,", "1, 2", "+1,2", "1,2x", "1e999,2", "nan,1", "1;2", "1:2",
             " 1,2", "1,,2", "0x10,1" }) {
        TPlotLineParser parser;
        EXPECT_EQ(NumbersOnlyReading(parser, line), "declined") << line;
    }
    // Not ended within the bytes given, or too long: left to the splitter.
    TPlotLine out;
    TPlotLineParser parser;
    const std::string_view open = "1,2";
    EXPECT_EQ(parser.ParseNumbersOnly(open.data(), open.data() + open.size(), 4096, out), nullptr);
    const std::string_view ended = "1,2,3\n";
    // Five characters stand before the LF and the limit given is 4, so the line is declined though
    // it is ended and well formed.
    EXPECT_EQ(parser.ParseNumbersOnly(ended.data(), ended.data() + ended.size(), 4, out), nullptr);
    // The header the one-pass reading names by is the one Parse took.
    EXPECT_EQ(Reading(parser, "a,b"), "header");
    EXPECT_EQ(NumbersOnlyReading(parser, "1,2"), "a=1 b=2");
    EXPECT_EQ(Reading(parser, "3,4"), "a=3 b=4");
}

// The one-pass reading has its own reader for short decimals; each number must come out bit for
// bit as std::from_chars reads it, and end where it ends, or the line is left to Parse.
TEST(PlotLineParser, NumbersOnlyReadsEachNumberAsFromChars)
{
    // Chosen about the edges of exact arithmetic: 9007199254740993 is 2^53 + 1, the first whole
    // number a double can't hold, 18446744073709551616 is 2^64, one more than 64 bits hold, and
    // 1e22 is the last power of ten that is exact in a double. The last few either stop short of
    // the comma, as "1e" does after its 1, or lie outside the range of a double.
    std::vector<std::string> numbers = { "0", "-0", "1.", ".5", "-.5", "0.1", "3.5e-3", "12.345",
        "-0.25", "1e22", "1e23", "1E+2", "2.5E-03", "9007199254740992", "9007199254740993",
        "1234567890123456789", "12345678901234567890", "18446744073709551616",
        "0.000000000000000000001", "1e-22", "1e-23", "123.456e-20", "4.9e-324",
        "1.7976931348623157e308", "00000000000000000000001", "1e0000000000000000000005", "1e1e",
        "1e", "1e+", "5e-", "1.5x", "1e999", "1e-999" };
    // And many more of random digits, points and exponents about the fast path's bounds.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // A xorshift generator giving 0 to n - 1, with a fixed start so that each run tries the same
    // numbers. The state must not be zero, or it would stay zero, and n must not be zero either.
    const auto next = [&state](uint64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % n;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string number = next(2) ? "-" : "";
        const uint64_t digits = 1 + next(21);
        // The point falls before digit number `point`. The two highest values are never reached by
        // d, so they leave a whole number: with 3 digits, 0 to 2 place a point and 3 or 4 do not.
        // A point at 0 gives forms like ".5".
        const uint64_t point = next(digits + 2);
        for (uint64_t d = 0; d < digits; ++d) {
            if (d == point)
                number += '.';
            number += char('0' + next(10));
        }
        // A third of the numbers get an exponent, from -30 to 29.
        if (next(3) == 0)
            number.append(1, 'e').append(std::to_string(int(next(60)) - 30));
        numbers.push_back(number);
    }
    for (const std::string& number : numbers) {
        // The second field puts a comma right after the number, which shows whether from_chars
        // used all of it; it also means read.ptr can always be read, even when nothing was parsed.
        const std::string line = number + ",7\n";
        double expected = 0;
        const auto read = std::from_chars(line.data(), line.data() + line.size(), expected);
        // The line must be taken exactly when the number is in range and ends at the comma. "1.5x"
        // fails on the comma, "1e999" on the range.
        const bool taken = read.ec == std::errc() && *read.ptr == ',' && std::isfinite(expected);
        TPlotLineParser parser;
        TPlotLine out;
        const char* end = parser.ParseNumbersOnly(
            line.data(), line.data() + line.size(), TPlotLineSplitter::MaxLength, out);
        // This works both ways: taking a malformed number fails, and so does declining a good one.
        ASSERT_EQ(end != nullptr, taken) << number;
        if (!taken)
            continue;
        EXPECT_EQ(end, line.data() + line.size() - 1) << number;
        ASSERT_EQ(out.Values.size(), 2u) << number;
        // Comparing bits also tells -0 from 0, which == would not, and shows an error in the last
        // binary digit.
        EXPECT_EQ(std::bit_cast<uint64_t>(out.Values[0].Value), std::bit_cast<uint64_t>(expected))
            << number;
    }
}

TEST(PlotLineParser, HeaderHoldsUntilTheNextOne)
{
    TPlotLineParser parser;
    EXPECT_EQ(Reading(parser, "a,b"), "header");
    EXPECT_EQ(Reading(parser, "1,2"), "a=1 b=2");
    EXPECT_EQ(Reading(parser, "3,4"), "a=3 b=4");
    // Two words with a blank between them are a header too, but one for lines split by spaces, so
    // it does not fit "3,4". The next one, "x,y,z", has the right separator but three fields.
    // Hence a and b still name the values.
    EXPECT_EQ(Reading(parser, "stray text"), "header");
    EXPECT_EQ(Reading(parser, "x,y,z"), "header");
    EXPECT_EQ(Reading(parser, "3,4"), "a=3 b=4") << "a header that does not fit changes nothing";
    EXPECT_EQ(Reading(parser, "c,d"), "header");
    EXPECT_EQ(Reading(parser, "5,6"), "c=5 d=6");
    // Reset drops the header, so the next line goes back to bare places.
    parser.Reset();
    EXPECT_EQ(Reading(parser, "7,8"), "#0=7 #1=8");
}

TEST(PlotLineParser, TenThousandFieldsAndBinary)
{
    // The line ends with a comma, and the empty field after it must add no value, so exactly 10000
    // are expected.
    std::string wide;
    for (int i = 0; i < 10000; ++i)
        wide += std::to_string(i) + ",";
    TPlotLineParser parser;
    TPlotLine out;
    ASSERT_EQ(parser.Parse(wide, out), TPlotLineParser::TKind::Values);
    ASSERT_EQ(out.Values.size(), 10000u);
    EXPECT_EQ(out.Values[9999].Place, 9999);
    EXPECT_EQ(out.Values[9999].Value, 9999);

    std::string binary;
    // 7919 is odd, so every 256 steps go through all byte values once, NUL and line ends among
    // them. What kind of line this is does not matter; any values it gives must be finite.
    for (int i = 0; i < 4096; ++i)
        binary += char(i * 7919 % 256);
    parser.Parse(binary, out); // must simply return
    for (const TPlotValue& value : out.Values)
        EXPECT_TRUE(std::isfinite(value.Value));
}

struct TFedLine {
    std::string Text;
    int64_t At;
    bool operator==(const TFedLine&) const = default;
};

// Feeds the blocks with the times 1, 2, 3 and so on, so a line's At tells which block its time
// came from.
std::vector<TFedLine> Split(TPlotLineSplitter& splitter, const std::vector<std::string>& blocks)
{
    std::vector<TFedLine> lines;
    int64_t at = 0;
    for (const std::string& block : blocks) {
        splitter.Feed(block, ++at, [&](std::string_view line, int64_t time) {
            lines.push_back({ std::string(line), time });
        });
    }
    return lines;
}

TEST(PlotLineSplitter, LineEndsAndTheLineTime)
{
    TPlotLineSplitter splitter;
    // "def" is spread over blocks 1 to 3 and keeps the time of the block where it began. The CR
    // ending block 3 and the LF opening block 4 are one line end, so no empty line comes between
    // "def" and "g"; the empty line after "c" is not passed on either.
    const std::vector<TFedLine> lines = Split(splitter, { "a\r\nb\rc\n\nd", "e", "f\r", "\ng\n" });
    const std::vector<TFedLine> expected
        = { { "a", 1 }, { "b", 1 }, { "c", 1 }, { "def", 1 }, { "g", 4 } };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(splitter.LongLines(), 0u);
}

TEST(PlotLineSplitter, LongLinesSkippedWholeAndCounted)
{
    // Exactly MaxLength characters are still allowed, as the last block shows; one more is too
    // long.
    const std::string limit(TPlotLineSplitter::MaxLength, '1');
    TPlotLineSplitter splitter;
    // Over the limit in one block, over it across blocks, and a stream without line ends.
    const std::vector<TFedLine> lines = Split(splitter,
        { limit + "1\nok1\n", limit.substr(0, 100), limit + "\nok2\n", limit + "x", limit, limit,
            "\n", limit + "\n" });
    const std::vector<TFedLine> expected = { { "ok1", 1 }, { "ok2", 3 }, { limit, 8 } };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(splitter.LongLines(), 3u);
}

} // namespace
