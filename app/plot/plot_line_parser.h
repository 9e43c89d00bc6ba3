#pragma once

// Numbers in received text lines, for the plot: the stream cut into lines and one line's values.
// Standard C++ only; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A line ends at CR, LF or CR LF. A line longer than MaxLength is skipped whole, so a stream
// without line ends holds at most MaxLength bytes here.
class TPlotLineSplitter {
public:
    static constexpr size_t MaxLength = 4096;

    // Calls onLine(std::string_view line, int64_t at) for each complete non-empty line, where
    // `at` is the time of the block the line's first byte came in. A line that starts in this
    // block is first offered whole to tryLine(const char* from, const char* end, int64_t at),
    // which returns where it found the line to end (its CR or LF) once it has taken the line, or
    // nullptr to leave it to onLine; it must take no line longer than MaxLength.
    template <typename T, typename F>
    void Feed(std::string_view bytes, int64_t at, T&& tryLine, F&& onLine);
    template <typename F> void Feed(std::string_view bytes, int64_t at, F&& onLine)
    {
        Feed(
            bytes, at, [](const char*, const char*, int64_t) -> const char* { return nullptr; },
            onLine);
    }
    // Forgets a partial line (a new stream, or "Clear").
    void Reset();
    // Bytes before the next ones were lost: the partial line goes, and the next bytes up to
    // their first line end (the rest of a line whose start was lost), neither counted as long.
    void Resync()
    {
        Reset();
        FSkipping = true;
        FStarted = true;
        FResyncing = true;
    }
    uint64_t LongLines() const { return FLongLines; }

private:
    // The first CR or LF in [p, end), or end: the library's search for LF, which goes many
    // bytes at a time, then a search for CR before it.
    static const char* FindLineEnd(const char* p, const char* end)
    {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        const char* q = lf ? static_cast<const char*>(lf) : end;
        const void* cr = std::memchr(p, '\r', size_t(q - p));
        return cr ? static_cast<const char*>(cr) : q;
    }
    // Appends to the partial line; false once it is too long.
    bool Hold(std::string_view part);

    std::string FPartial;
    bool FSkipping = false; // in a line already too long: dropped up to its end
    bool FStarted = false; // FPartial (or the skipped line) has begun
    bool FResyncing = false; // the skipped line is the rest of one cut by lost bytes
    int64_t FStartedAt = 0;
    uint64_t FLongLines = 0;
};

// One value of a line: its series is named by Key, or by its place when Key is empty.
struct TPlotValue {
    std::string_view Key;
    int Place = 0;
    double Value = 0;
};

struct TPlotLine {
    std::vector<TPlotValue> Values; // views into the line or into the parser's header
    std::optional<double> StampMs; // a tagged line's own time, ms since the epoch
};

// Reads one line (without its line end). The rules, per line:
// - `>name:value` or `>name:stamp_ms:value`, optionally followed by `§unit`: a tagged value;
// - a line with `:` or `=`: `key:value` / `key=value` pairs; only values after a key count;
// - otherwise fields split at commas, else semicolons, else tabs, else runs of spaces. Field k
//   (from 0) is place k; a line of text fields only is a header that names the places of the
//   following lines with the same separator and field count, until another header fits them.
// A value is a C-locale decimal with optional sign and exponent at the start of its field; what
// follows it in the field (a unit: `23.6C`) is ignored. Text fields before the first number (a
// prefix: `ADC 12`) take no place. nan, inf and out-of-range numbers (`1e999`) are no value but
// keep their place.
class TPlotLineParser {
public:
    enum class TKind : uint8_t { Values, Header, NoNumbers };
    TKind Parse(std::string_view line, TPlotLine& out);
    // The common line, read as Parse would but in one pass: numbers split by single commas and
    // nothing else, from `from` to a CR or LF before `end`. Returns that line end, or nullptr
    // (with nothing changed but `out`) for any other line, one longer than `maxLength`, or one
    // not ended before `end`.
    const char* ParseNumbersOnly(
        const char* from, const char* end, size_t maxLength, TPlotLine& out);
    void Reset();

private:
    TKind ParseTagged(std::string_view line, TPlotLine& out);
    TKind ParsePairs(std::string_view line, TPlotLine& out);
    TKind ParseFields(std::string_view line, char separator, TPlotLine& out);
    void NameByHeader(char separator, size_t fields, size_t prefix, TPlotLine& out);
    TKind TakeHeader(std::string_view line, char separator);

    // The last text line waits as a candidate; the first line of numbers it fits makes it the
    // header, so a stray text line does not undo the header in use.
    struct THeader {
        std::vector<std::string> Names;
        char Separator = 0;
        bool Fits(char separator, size_t fields) const
        {
            return separator == Separator && fields == Names.size();
        }
    };
    THeader FHeader;
    THeader FCandidate;
};

// Reads a number at the start of `text`. Returns where it ended, or nullptr when `text` does not
// start with a number; `value` is set only when the number is finite.
const char* ReadPlotNumber(std::string_view text, std::optional<double>& value);

template <typename T, typename F>
void TPlotLineSplitter::Feed(std::string_view bytes, int64_t at, T&& tryLine, F&& onLine)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (!FStarted) {
            if (const char* lineEnd = tryLine(p, end, at)) {
                p = lineEnd + 1;
                continue;
            }
        }
        const char* q = FindLineEnd(p, end);
        if (q == end) {
            if (!FStarted)
                FStartedAt = at;
            FStarted = true;
            if (!FSkipping && !Hold({ p, size_t(end - p) }))
                FSkipping = true;
            return;
        }
        const int64_t lineAt = FStarted ? FStartedAt : at;
        if (FSkipping) {
            FLongLines += FResyncing ? 0 : 1;
        } else if (!FPartial.empty()) {
            if (Hold({ p, size_t(q - p) }))
                onLine(std::string_view(FPartial), lineAt);
            else
                ++FLongLines;
        } else if (size_t(q - p) > MaxLength) {
            ++FLongLines;
        } else if (q > p) {
            onLine(std::string_view(p, size_t(q - p)), lineAt);
        }
        FPartial.clear();
        FSkipping = false;
        FStarted = false;
        FResyncing = false;
        p = q + 1;
    }
}
