#include "app/plot/plot_line_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHardSeparator(char c)
{
    return c == ',' || c == ';' || c == '\t';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(const char* from, const char* to)
{
    while (from < to && IsBlank(*from))
        ++from;
    while (to > from && IsBlank(to[-1]))
        --to;
    return { from, size_t(to - from) };
}

// "nan", "inf" or "infinity" in any case, not followed by a letter: such a field is a number
// that gives no value. A longer word ("inflow") is text.
const char* ReadNonFinite(const char* p, const char* end)
{
    static constexpr std::string_view Words[] = { "infinity", "inf", "nan" };
    for (const std::string_view word : Words) {
        if (size_t(end - p) < word.size())
            continue;
        bool same = true;
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "NaN" matches "nan".
        for (size_t i = 0; i < word.size() && same; ++i)
            same = (p[i] | 0x20) == word[i];
        if (same && (p + word.size() == end || !IsLetter(p[word.size()])))
            return p + word.size();
    }
    return nullptr;
}

const char* FindPairMark(const char* p, const char* end)
{
    while (p < end && *p != ':' && *p != '=')
        ++p;
    return p;
}

// Most received numbers are short decimals. With at most 19 digits, a mantissa up to 2^53 and a
// power of ten up to 22, both are exact doubles and one multiplication or division rounds as
// from_chars does (Clinger's fast path). Returns where the number ended, or nullptr to leave
// the number to from_chars. `p` is at a minus or the number's first digit or point.
const char* ReadShortDecimal(const char* p, const char* end, double& value)
{
    static constexpr double Powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    constexpr int MaxPower = 22;
    constexpr int MaxDigits = 19; // fits a uint64_t
    const bool negative = *p == '-';
    const char* q = p + (negative ? 1 : 0);
    const char* const first = q;
    uint64_t mantissa = 0;
    for (; q < end && IsDigit(*q); ++q)
        mantissa = mantissa * 10 + uint64_t(*q - '0');
    int digits = int(q - first);
    int power = 0;
    if (q < end && *q == '.') {
        const char* const fraction = ++q;
        for (; q < end && IsDigit(*q); ++q)
            mantissa = mantissa * 10 + uint64_t(*q - '0');
        power = -int(q - fraction);
        digits -= power;
    }
    if (digits == 0 || digits > MaxDigits)
        return nullptr;
    // An exponent counts only with a digit; "1e" is the number 1 followed by text.
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        const bool below = e < end && *e == '-';
        if (e < end && (*e == '-' || *e == '+'))
            ++e;
        if (e < end && IsDigit(*e)) {
            int exponent = 0;
            for (; e < end && IsDigit(*e); ++e)
                exponent = std::min(exponent * 10 + (*e - '0'), 10 * MaxPower);
            power += below ? -exponent : exponent;
            q = e;
        }
    }
    if (mantissa > (uint64_t(1) << 53) || power < -MaxPower || power > MaxPower)
        return nullptr;
    const double exact = double(mantissa);
    const double magnitude = power < 0 ? exact / Powers[-power] : exact * Powers[power];
    value = negative ? -magnitude : magnitude;
    return q;
}

} // namespace

// The test for a leading digit keeps from_chars from reading "inf" or "nan" itself; ReadNonFinite
// decides on those. "23.6C" sets 23.6 and returns the place of the C. "1e999" is out of range: the
// end is still returned, so the field counts as a number, but `value` stays empty.
const char* ReadPlotNumber(std::string_view text, std::optional<double>& value)
{
    value.reset();
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* q = p < end && (*p == '+' || *p == '-') ? p + 1 : p;
    const bool digitFirst = q < end && (IsDigit(*q) || (*q == '.' && q + 1 < end && IsDigit(q[1])));
    if (!digitFirst)
        return ReadNonFinite(q, end);
    // from_chars takes a minus but no plus.
    double number = 0;
    const auto [ptr, ec] = std::from_chars(*p == '+' ? q : p, end, number);
    if (ec == std::errc() && std::isfinite(number))
        value = number;
    return ec == std::errc() || ec == std::errc::result_out_of_range ? ptr : nullptr;
}

void TPlotLineSplitter::Reset()
{
    FPartial.clear();
    FSkipping = false;
    FStarted = false;
    FResyncing = false;
}

// A line of exactly MaxLength still fits. Once it would be longer, the bytes held so far are
// dropped too, since the line is skipped whole.
bool TPlotLineSplitter::Hold(std::string_view part)
{
    if (FPartial.size() + part.size() > MaxLength) {
        FPartial.clear();
        return false;
    }
    FPartial.append(part);
    return true;
}

void TPlotLineParser::Reset()
{
    FHeader = {};
    FCandidate = {};
}

// The order of the tests matters. A tagged line contains a colon, so it is recognised before pairs
// are, and the first separator found in the order comma, semicolon, tab is used alone: "1;2,3"
// splits at the comma into "1;2" and "3", giving 1 and 3.
TPlotLineParser::TKind TPlotLineParser::Parse(std::string_view line, TPlotLine& out)
{
    out.Values.clear();
    out.StampMs.reset();
    const std::string_view trimmed = Trim(line.data(), line.data() + line.size());
    if (trimmed.empty())
        return TKind::NoNumbers;
    if (trimmed.front() == '>')
        return ParseTagged(trimmed.substr(1), out);
    const char* const end = trimmed.data() + trimmed.size();
    if (FindPairMark(trimmed.data(), end) != end)
        return ParsePairs(trimmed, out);
    for (const char separator : { ',', ';', '\t' }) {
        if (std::memchr(trimmed.data(), separator, trimmed.size()))
            return ParseFields(trimmed, separator, out);
    }
    return ParseFields(trimmed, ' ', out);
}

const char* TPlotLineParser::ParseNumbersOnly(
    const char* from, const char* end, size_t maxLength, TPlotLine& out)
{
    // The values of the last line are overwritten in place: most lines have as many.
    std::vector<TPlotValue>& values = out.Values;
    out.StampMs.reset();
    const char* p = from;
    int place = 0;
    for (;;) {
        // As ReadPlotNumber takes a number: a digit first, after a minus or a point.
        const char* q = p < end && *p == '-' ? p + 1 : p;
        if (!(q < end && (IsDigit(*q) || (*q == '.' && q + 1 < end && IsDigit(q[1])))))
            return nullptr;
        double number = 0;
        const char* after = ReadShortDecimal(p, end, number);
        if (!after) {
            const auto read = std::from_chars(p, end, number);
            if (read.ec != std::errc() || !std::isfinite(number))
                return nullptr;
            after = read.ptr;
        }
        if (after == end)
            return nullptr;
        if (size_t(place) < values.size())
            values[size_t(place)] = { {}, place, number };
        else
            values.push_back({ {}, place, number });
        ++place;
        p = after;
        if (*p == '\n' || *p == '\r')
            break;
        if (*p != ',')
            return nullptr;
        ++p;
    }
    if (size_t(p - from) > maxLength)
        return nullptr;
    values.resize(size_t(place));
    // A lone number has no comma, and Parse takes such a line as split at spaces.
    NameByHeader(place > 1 ? ',' : ' ', size_t(place), 0, out);
    return p;
}

// `name:value` or `name:stamp_ms:value`; anything after the value (`§unit`, flags) is ignored.
TPlotLineParser::TKind TPlotLineParser::ParseTagged(std::string_view line, TPlotLine& out)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return TKind::NoNumbers;
    std::optional<double> first;
    const char* p = ReadPlotNumber(line.substr(colon + 1), first);
    if (!p)
        return TKind::NoNumbers;
    const char* const end = line.data() + line.size();
    // Only a colon right after the first number makes it a stamp: ">t:5000:23.6" gives stamp 5000
    // and value 23.6, while ">t:23.6C:7" gives 23.6 and ignores the rest.
    if (p < end && *p == ':') {
        std::optional<double> second;
        if (!ReadPlotNumber({ p + 1, size_t(end - p - 1) }, second))
            return TKind::NoNumbers;
        if (!first || !second)
            return TKind::Values;
        out.StampMs = first;
        first = second;
    }
    if (first)
        out.Values.push_back({ line.substr(0, colon), 0, *first });
    return TKind::Values;
}

// A key runs from the last comma, semicolon or tab (or the end of the previous value) to its
// `:` or `=`, blanks trimmed; a value runs to the next separator or blank.
TPlotLineParser::TKind TPlotLineParser::ParsePairs(std::string_view line, TPlotLine& out)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    bool anyNumber = false;
    for (;;) {
        // For "temp=23.6C, hum: 40" the first round gives temp 23.6 and stops at the comma; in the
        // second the key is sought back from the colon to that comma, and trimming leaves "hum"
        // with 40.
        const char* mark = FindPairMark(p, end);
        if (mark == end)
            break;
        const char* keyStart = mark;
        while (keyStart > p && !IsHardSeparator(keyStart[-1]))
            --keyStart;
        const std::string_view key = Trim(keyStart, mark);
        const char* v = mark + 1;
        while (v < end && *v == ' ')
            ++v;
        std::optional<double> value;
        const char* after = ReadPlotNumber({ v, size_t(end - v) }, value);
        anyNumber = anyNumber || after;
        if (value && !key.empty())
            out.Values.push_back({ key, 0, *value });
        p = after ? after : v;
        // The rest of the value is passed over, so the colon in "at=12:30" is not taken for the
        // mark of another pair.
        while (p < end && !IsHardSeparator(*p) && *p != ' ')
            ++p;
    }
    return anyNumber ? TKind::Values : TKind::NoNumbers;
}

TPlotLineParser::TKind TPlotLineParser::ParseFields(
    std::string_view line, char separator, TPlotLine& out)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    size_t fields = 0;
    size_t prefix = 0;
    bool anyNumber = false;
    // Reaching `end` itself still counts a field, so "1,2," has three fields, the last one empty.
    // A header needs the same count to fit.
    while (p <= end) {
        const char* fieldEnd = p;
        while (fieldEnd < end && *fieldEnd != separator)
            ++fieldEnd;
        const std::string_view field = Trim(p, fieldEnd);
        std::optional<double> value;
        if (ReadPlotNumber(field, value)) {
            anyNumber = true;
            if (value)
                out.Values.push_back({ {}, int(fields - prefix), *value });
        } else if (!anyNumber) {
            // Text counts as prefix only until the first number: "ADC 12 7" has prefix 1 and
            // places 0 and 1. Text after a number keeps its place, so "1,x,3" fills places 0 and
            // 2.
            ++prefix;
        }
        ++fields;
        p = fieldEnd + 1;
        // Runs of spaces are one separator.
        while (separator == ' ' && p < end && *p == ' ')
            ++p;
    }
    if (!anyNumber)
        return TakeHeader(line, separator);
    NameByHeader(separator, fields, prefix, out);
    return TKind::Values;
}

// A waiting header gets one chance: the first line of number fields either adopts it or drops it.
// Names are stored by field, prefix included, so the prefix is added back: in "ADC 12 7" the 12
// has place 0 and takes the name of field 1. An empty name leaves the key empty, and the value
// goes by its place.
void TPlotLineParser::NameByHeader(char separator, size_t fields, size_t prefix, TPlotLine& out)
{
    if (FCandidate.Fits(separator, fields))
        FHeader = std::move(FCandidate);
    FCandidate = {};
    if (!FHeader.Fits(separator, fields))
        return;
    for (TPlotValue& value : out.Values) {
        const std::string& name = FHeader.Names[size_t(value.Place) + prefix];
        if (!name.empty())
            value.Key = name;
    }
}

// Splits exactly as ParseFields does, empty fields included, or the field counts would not match.
// A later text line replaces a candidate still waiting.
TPlotLineParser::TKind TPlotLineParser::TakeHeader(std::string_view line, char separator)
{
    FCandidate.Names.clear();
    FCandidate.Separator = separator;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p <= end) {
        const char* fieldEnd = p;
        while (fieldEnd < end && *fieldEnd != separator)
            ++fieldEnd;
        FCandidate.Names.emplace_back(Trim(p, fieldEnd));
        p = fieldEnd + 1;
        while (separator == ' ' && p < end && *p == ' ')
            ++p;
    }
    return TKind::Header;
}
