/*
 * Searches the pane's stored runs without first turning them into a string. The constructor folds
 * the needle into FKeys and derives lookup tables from it: which codes may start a match in a text
 * run, and which nibbles each byte must have in a hex run. The public searches all go through
 * Scan, which hands each run to ScanCodes or ScanHex and reports match starts in ascending order
 * to a callback that can stop it. FindNext and FindPrevious stop early or search in windows, while
 * Count and the Step methods rest on Survey, which passes over the whole text.
 */
#include "app/receive/find/pane_search.h"

#include <QChar>

#include <algorithm>

namespace {

// The array also holds a terminating zero, so searches in it end one element early.
constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
// Backward searches look at growing windows before the start, so a near match costs little.
constexpr qsizetype FirstWindow = qsizetype(1) << 16;

} // namespace

TPaneSearch::TPaneSearch(QStringView needle, bool matchCase)
    : FMatchCase(matchCase)
{
    FKeys.reserve(std::size_t(needle.size()));
    for (const QChar c : needle)
        FKeys.push_back(Key(c.unicode()));
    for (int code = 0; code < 256; ++code) {
        // The table is filled for Escape as well, but the scans test for that code first and take
        // the unit from the run's Escaped list instead.
        FCodeKeys[std::size_t(code)] = Key(ReceiveCodes::Units[std::size_t(code)]);
        FStarts[std::size_t(code)] = !FKeys.empty()
            && (code == ReceiveCodes::Escape || FCodeKeys[std::size_t(code)] == FKeys.front());
    }
    MakeHexTests();
}

// Works on single UTF-16 units, so the needle and the text must both pass through here to compare
// equal.
char16_t TPaneSearch::Key(char16_t unit) const
{
    return FMatchCase ? unit : QChar::toCaseFolded(unit);
}

// Hex text repeats "high digit, low digit, space" per byte, so from each phase the needle fixes
// nibbles of consecutive bytes, or cannot be spelled at all.
void TPaneSearch::MakeHexTests()
{
    for (int phase = 0; phase < 3 && !FKeys.empty(); ++phase) {
        // One test per byte touched. For the needle "1 4" only phase 1 can be spelled: "1" is the
        // low digit of byte 0 (mask 0x0F, value 0x01), the space follows it, and "4" is the high
        // digit of byte 1 (mask 0xF0, value 0x40), giving (1 + 3 - 1) / 3 + 1 = 2 tests.
        std::vector<TByteTest> tests(std::size_t((phase + Length() - 1) / 3 + 1));
        bool spelled = true;
        for (qsizetype k = 0; k < Length() && spelled; ++k) {
            const qsizetype at = phase + k;
            TByteTest& test = tests[std::size_t(at / 3)];
            const char16_t key = FKeys[std::size_t(k)];
            // The space sets no mask bits. In phase 2 the first test therefore stays 0/0 and lets
            // every byte through as a possible start.
            if (at % 3 == 2) {
                spelled = key == Key(u' ');
                continue;
            }
            const auto digit = std::find_if(std::begin(HexDigits), std::end(HexDigits) - 1,
                [&](char16_t d) { return Key(d) == key; });
            spelled = digit != std::end(HexDigits) - 1;
            const int shift = at % 3 == 0 ? 4 : 0;
            test.Mask |= uint8_t(0xF << shift);
            test.Value |= uint8_t((digit - std::begin(HexDigits)) << shift);
        }
        // The phase keeps an empty test list and no bit in FHexStarts, and HexMatches, which would
        // accept an empty list, is not called for it.
        if (!spelled)
            continue;
        for (int byte = 0; byte < 256; ++byte)
            if ((byte & tests.front().Mask) == tests.front().Value)
                FHexStarts[std::size_t(byte)] |= uint8_t(1 << phase);
        FHexTests[std::size_t(phase)] = std::move(tests);
    }
}

qsizetype TPaneSearch::FindNext(const TReceiveText& text, qsizetype from) const
{
    from = std::clamp<qsizetype>(from, 0, text.Length());
    qsizetype found = -1;
    const auto first = [&found](qsizetype pos) {
        found = pos;
        return false;
    };
    // Scan returns true when it was not stopped, here meaning that nothing was found, and only
    // then does the search wrap to the part before `from`.
    if (Scan(text, from, text.Length(), first))
        Scan(text, 0, from, first);
    return found;
}

qsizetype TPaneSearch::FindPrevious(const TReceiveText& text, qsizetype before) const
{
    before = std::clamp<qsizetype>(before, 0, text.Length());
    const qsizetype found = LastIn(text, 0, before);
    return found >= 0 ? found : LastIn(text, before, text.Length());
}

// The last match starting in [from, to).
qsizetype TPaneSearch::LastIn(const TReceiveText& text, qsizetype from, qsizetype to) const
{
    qsizetype found = -1;
    for (qsizetype window = FirstWindow; to > from && found < 0; window *= 2) {
        // Windows limit only where a match starts, so one that runs over a window's end is still
        // found. Each window is scanned forward and its last hit kept; the next one, twice as
        // large, ends where this one began.
        const qsizetype start = std::max(from, to - window);
        Scan(text, start, to, [&found](qsizetype pos) {
            found = pos;
            return true;
        });
        to = start;
    }
    return found;
}

// All matches seen from one position.
struct TPaneSearch::TSurvey {
    qsizetype First = -1, Last = -1; // of all matches
    qsizetype Next = -1; // the first at or after the position
    qsizetype Previous = -1; // the last before it
    TCount Count;
};

TPaneSearch::TSurvey TPaneSearch::Survey(const TReceiveText& text, qsizetype pos) const
{
    TSurvey survey;
    Scan(text, 0, text.Length(), [&](qsizetype at) {
        if (survey.First < 0)
            survey.First = at;
        survey.Last = at;
        if (at < pos) {
            survey.Previous = at;
            ++survey.Count.Before;
        } else if (survey.Next < 0) {
            survey.Next = at;
        }
        ++survey.Count.Total;
        return true;
    });
    return survey;
}

TPaneSearch::TCount TPaneSearch::Count(const TReceiveText& text, qsizetype pos) const
{
    return Survey(text, pos).Count;
}

// With matches at 3, 10 and 20, a step from 11 gives 20 with rank 2, as two lie before it; a step
// from 21 wraps to 3 with rank 0. Without matches, First is still -1.
TPaneSearch::TStep TPaneSearch::StepNext(const TReceiveText& text, qsizetype from) const
{
    const TSurvey s = Survey(text, from);
    if (s.Next >= 0)
        return { s.Next, s.Count.Before, s.Count.Total };
    return { s.First, 0, s.Count.Total };
}

TPaneSearch::TStep TPaneSearch::StepPrevious(const TReceiveText& text, qsizetype before) const
{
    const TSurvey s = Survey(text, before);
    if (s.Previous >= 0)
        return { s.Previous, s.Count.Before - 1, s.Count.Total };
    // Wraps to the last match, whose rank is the total less one; the lower bound keeps the rank at
    // 0 when there are no matches.
    return { s.Last, std::max<qsizetype>(0, s.Count.Total - 1), s.Count.Total };
}

// Calls f(pos) for each match starting in [from, to), in text order, until f returns false;
// false when stopped.
template <class F>
bool TPaneSearch::Scan(const TReceiveText& text, qsizetype from, qsizetype to, F&& f) const
{
    // The last start that leaves room for the needle: in a text of 10 units a needle of 3 can
    // start at 7 at the latest, so `to` becomes 8. A needle longer than the text makes the range
    // empty.
    to = std::min(to, text.Length() - Length() + 1);
    if (FKeys.empty() || from >= to)
        return true;
    bool going = true;
    text.ForEachRun(from, to, [&](const TReceiveText::TRun& run) {
        going = run.Hex ? ScanHex(text, run, from, to, f) : ScanCodes(text, run, from, to, f);
        return going;
    });
    return going;
}

// Matches that lie wholly in the run are checked on its codes; the few that would run past
// its end, on the text.
template <class F>
bool TPaneSearch::ScanCodes(const TReceiveText& text, const TReceiveText::TRun& run, qsizetype from,
    qsizetype to, F&& f) const
{
    const uint8_t* codes = run.Bytes;
    const qsizetype first = std::max<qsizetype>(0, from - run.Unit);
    const qsizetype end = std::min(run.Count, to - run.Unit);
    // Starts below `whole` have the full needle inside the run: with 100 codes and a needle of 5
    // that is 0 to 95. The clamp needs first <= end, so the run must overlap [from, to).
    const qsizetype whole = std::clamp<qsizetype>(run.Count - Length() + 1, first, end);
    // Escaped units are stored in order without their positions, so those before the first code
    // looked at are skipped by counting. From there the loop must advance `escaped` at each Escape
    // code, which is why FStarts always lets that code through.
    const char16_t* escaped = run.Escaped + std::count(codes, codes + first, ReceiveCodes::Escape);
    const char16_t key = FKeys.front();
    for (qsizetype i = first; i < whole; ++i) {
        const uint8_t code = codes[i];
        if (!FStarts[code])
            continue;
        bool hit;
        if (code == ReceiveCodes::Escape)
            hit = Key(*escaped++) == key && CodesMatch(codes + i + 1, escaped);
        else
            hit = CodesMatch(codes + i + 1, escaped);
        if (hit && !f(run.Unit + i))
            return false;
    }
    for (qsizetype i = whole; i < end; ++i)
        if (MatchesAt(text, run.Unit + i) && !f(run.Unit + i))
            return false;
    return true;
}

// The needle's units after the first, against codes that follow a start.
bool TPaneSearch::CodesMatch(const uint8_t* codes, const char16_t* escaped) const
{
    for (std::size_t k = 1; k < FKeys.size(); ++k) {
        const uint8_t code = codes[k - 1];
        const char16_t key
            = code == ReceiveCodes::Escape ? Key(*escaped++) : FCodeKeys[std::size_t(code)];
        if (key != FKeys[k])
            return false;
    }
    return true;
}

template <class F>
bool TPaneSearch::ScanHex(const TReceiveText& text, const TReceiveText::TRun& run, qsizetype from,
    qsizetype to, F&& f) const
{
    const uint8_t* bytes = run.Bytes;
    // Rounds down here and up for `end`, so a byte only partly in the range is included and
    // inRange drops its outer positions. With `from` 4 units into the run, byte 1 covers units 3
    // to 5 and unit 3 is refused.
    const qsizetype first = std::max<qsizetype>(0, (from - run.Unit) / 3);
    const qsizetype end = std::min(run.Count, (to - run.Unit + 2) / 3);
    // Counts for phase 2, the one that reaches furthest: a needle of 3 units may touch (2 + 3 - 1)
    // / 3 + 1 = 2 bytes.
    const qsizetype spanned = (2 + Length() - 1) / 3 + 1; // bytes the needle may cover
    const qsizetype whole = std::clamp<qsizetype>(run.Count - spanned + 1, first, end);
    const auto inRange = [&](qsizetype pos) { return pos >= from && pos < to; };
    for (qsizetype j = first; j < whole; ++j) {
        const uint8_t phases = FHexStarts[bytes[j]];
        if (phases == 0)
            continue;
        for (int phase = 0; phase < 3; ++phase) {
            const qsizetype pos = run.Unit + 3 * j + phase;
            if ((phases >> phase & 1) && HexMatches(bytes + j, phase) && inRange(pos) && !f(pos))
                return false;
        }
    }
    for (qsizetype j = whole; j < end; ++j) {
        for (int phase = 0; phase < 3; ++phase) {
            const qsizetype pos = run.Unit + 3 * j + phase;
            if (inRange(pos) && MatchesAt(text, pos) && !f(pos))
                return false;
        }
    }
    return true;
}

bool TPaneSearch::HexMatches(const uint8_t* bytes, int phase) const
{
    const std::vector<TByteTest>& tests = FHexTests[std::size_t(phase)];
    // Starts at 1 because FHexStarts has already applied the first byte's test.
    for (std::size_t b = 1; b < tests.size(); ++b)
        if ((bytes[b] & tests[b].Mask) != tests[b].Value)
            return false;
    return true;
}

// Reads unit by unit through the text's own positions, so it can follow a needle from one run into
// the next, whatever their kinds.
bool TPaneSearch::MatchesAt(const TReceiveText& text, qsizetype pos) const
{
    if (pos + Length() > text.Length())
        return false;
    for (qsizetype k = 0; k < Length(); ++k)
        if (Key(text.At(pos + k)) != FKeys[std::size_t(k)])
            return false;
    return true;
}
