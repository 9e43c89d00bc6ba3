#include "app/highlight/highlight_controller.h"
#include "app/highlight/highlighter.h"
#include "app/receive/pane/receive_text.h"

#include <gtest/gtest.h>

namespace {

// The default-made QColor is invalid and stands for no background colour.
THighlightRule Regex(const QString& pattern, QColor foreground = Qt::red)
{
    return { true, THighlightRule::TKind::Regex, pattern, foreground, QColor() };
}

THighlightRule Bytes(const QString& pattern)
{
    return { true, THighlightRule::TKind::Bytes, pattern, Qt::blue, QColor() };
}

struct TSpanCase {
    int From;
    int To;
    int Rule;
};

// The row is also the whole text, so it starts at position 0 and the spans can be read as
// positions in the string.
std::vector<THighlightSpan> SpansOf(const std::vector<THighlightRule>& rules, const QString& row)
{
    THighlighter highlighter;
    highlighter.SetRules(rules);
    TReceiveText text;
    text.Append(row);
    std::vector<THighlightSpan> spans;
    highlighter.Spans(text, 0, row, spans);
    return spans;
}

// The sizes are compared first and fatally, since the loop indexes both lists. The fatal check
// leaves only this function; the calling test goes on.
void ExpectSpans(const std::vector<THighlightSpan>& spans, std::vector<TSpanCase> expected)
{
    ASSERT_EQ(spans.size(), expected.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].From, expected[i].From) << i;
        EXPECT_EQ(spans[i].To, expected[i].To) << i;
        EXPECT_EQ(spans[i].Rule, expected[i].Rule) << i;
    }
}

TEST(HighlightRule, ABadRegexIsRefusedInTheEnginesWords)
{
    EXPECT_EQ(HighlightRuleProblem(Regex(u"ok+"_qs)), QString());
    const QString problem = HighlightRuleProblem(Regex(u"a(b"_qs));
    EXPECT_TRUE(problem.contains(u"missing closing parenthesis"_qs)) << problem.toStdString();
    EXPECT_TRUE(problem.endsWith(u"(at offset 3)"_qs)) << problem.toStdString();
    EXPECT_FALSE(HighlightRuleProblem(Regex(u"(*LIMIT_MATCH=99999999)a"_qs)).isEmpty());
    EXPECT_EQ(HighlightRuleProblem(Regex(QString())), u"the pattern is empty"_qs);
    EXPECT_FALSE(HighlightRuleProblem(Bytes(u"0"_qs)).isEmpty());
    EXPECT_EQ(HighlightRuleProblem(Bytes(u"0D ?? 0A"_qs)), QString());
    EXPECT_EQ(HighlightRuleProblem(Bytes(QString(2 * 256, u'A'))), QString());
    EXPECT_EQ(HighlightRuleProblem(Bytes(QString(2 * 257, u'A'))),
        u"the pattern is longer than 256 bytes"_qs);
}

TEST(HighlightRule, RulesComeBackFromTheirTextAndBadOnesAreDropped)
{
    std::vector<THighlightRule> rules { Regex(u"ERR\\w*"_qs), Bytes(u"0D ?? 0A"_qs) };
    // A rule that is off and one without a foreground must come back as such, not with defaults.
    rules[1].On = false;
    rules[1].Foreground = QColor();
    rules[1].Background = QColor(0x12, 0x34, 0x56);
    EXPECT_EQ(ReadHighlightRules(HighlightRulesText(rules)), rules);
    EXPECT_TRUE(ReadHighlightRules(u"not json"_qs).empty());
    // A broken regex, an unknown kind and one good rule: the bad entries go and the good one after
    // them is still read.
    const QString mixed = uR"([{"kind":"regex","pattern":"a(b"},{"kind":"odd","pattern":"x"},
        {"kind":"bytes","pattern":"41"}])"_qs;
    const auto read = ReadHighlightRules(mixed);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Pattern, u"41"_qs);
}

TEST(Highlighter, TheFirstRuleThatMatchesARangeColoursIt)
{
    // "ERROR" matches both; the earlier rule keeps it, the later one gets only the rest.
    ExpectSpans(SpansOf({ Regex(u"ERR"_qs), Regex(u"ERROR \\d+"_qs) }, u"x ERROR 42 y"_qs),
        { { 2, 5, 0 }, { 5, 10, 1 } });
    ExpectSpans(SpansOf({ Regex(u"\\d"_qs), Regex(u"a"_qs) }, u"a1a2"_qs),
        { { 0, 1, 1 }, { 1, 2, 0 }, { 2, 3, 1 }, { 3, 4, 0 } });
    // Rules that are off, and empty matches, colour nothing.
    THighlightRule off = Regex(u"x"_qs);
    off.On = false;
    ExpectSpans(SpansOf({ off, Regex(u"y*"_qs) }, u"xx"_qs), {});
}

TEST(Highlighter, BytePatternsMatchTheBytesOfHexRows)
{
    THighlighter highlighter;
    highlighter.SetRules({ Bytes(u"0D ?? 0A"_qs), Regex(u"X"_qs) });
    TReceiveText text;
    text.Append(u"X "_qs);
    // The hex starts at position 2 and each byte takes three characters, so 0D, 01 and 0A stand at
    // 2, 5 and 8. The span ends at 10, before the space after the last digits.
    text.AppendHex(QByteArray("\x0D\x01\x0A\x0D\x0A", 5)); // "0D 01 0A 0D 0A "
    const QString row = text.Mid(0, text.Length());
    std::vector<THighlightSpan> spans;
    highlighter.Spans(text, 0, row, spans);
    ExpectSpans(spans, { { 0, 1, 1 }, { 2, 10, 0 } });
    // A row that starts within the hex: only bytes whose digits lie in the row count.
    const QString later = text.Mid(5, text.Length() - 5); // "01 0A 0D 0A "
    // The same vector is passed again with two spans still in it, and none are expected
    // afterwards: Spans replaces what it finds there.
    highlighter.Spans(text, 5, later, spans);
    ExpectSpans(spans, {});
}

TEST(Highlighter, ACatastrophicRegexEndsAtTheMatchLimit)
{
    // Without the limit this would backtrack some 2^200 times.
    const QString row = QString(200, u'a');
    // The first rule never finds its "b", gives up at the limit and colours nothing, yet the rule
    // after it still runs. That one matches 66 times three letters, joined into one span of 198;
    // the last two letters are too few.
    ExpectSpans(
        SpansOf({ Regex(u"(a+)+b"_qs), Regex(u"a{3}"_qs) }, row + u"c"_qs), { { 0, 198, 1 } });
}

TEST(HighlightController, KeepsAtMostMaxRulesAndSaysWhenTheyChange)
{
    THighlightController controller;
    int changes = 0;
    QObject::connect(&controller, &THighlightController::RulesChanged, [&] { ++changes; });
    controller.SetRules(std::vector<THighlightRule>(60, Regex(u"a"_qs)));
    // Of 60 rules only the first MaxRules are kept; the surplus is dropped without refusing the
    // rest.
    EXPECT_EQ(controller.Rules().size(), std::size_t(THighlightLimits::MaxRules));
    EXPECT_FALSE(controller.Highlighter().Empty());
    // Setting the text it already has changes nothing, so no signal is sent.
    controller.SetText(controller.Text());
    EXPECT_EQ(changes, 1);
    controller.SetText(QString());
    EXPECT_TRUE(controller.Highlighter().Empty());
    EXPECT_EQ(changes, 2);
}

} // namespace
