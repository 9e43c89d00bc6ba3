// Auto-reply rules: patterns, matching across blocks, using up matched bytes, the runaway limit.

#include "app/replies/reply_matcher.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Builds a pattern, with an empty reply, for tests that need a valid one. A refusal fails the test
// with its reason, yet an empty pattern is returned so that the caller can go on.
TReplyPattern Pattern(TReplyRule::TKind kind, const char* pattern)
{
    QString error;
    auto made = TReplyPattern::Make({ true, kind, QString::fromUtf8(pattern), {} }, error);
    EXPECT_TRUE(made.has_value()) << error.toStdString();
    return made ? *made : TReplyPattern();
}

} // namespace

TEST(ReplyRules, EachKindOfPatternFindsItsMatch)
{
    using K = TReplyRule::TKind;
    const struct {
        K kind;
        const char* pattern;
        QByteArray bytes;
        qsizetype start; // -1: none
        // One past the last matched byte. In the first row two bytes of line break and "host " put
        // "login:" at 7, and its six bytes end at 13. Offsets count bytes, so the accented letter
        // in the third row, two bytes in UTF-8, makes that match five long.
        qsizetype end;
    } rows[] = {
        { K::Text, "login:", "\r\nhost login: ", 7, 13 },
        { K::Text, "Login:", "login:", -1, 0 }, // case counts
        { K::Text, "caf\xc3\xa9", "un caf\xc3\xa9", 3, 8 },
        { K::Hex, "01 03 ?? ??", QByteArray("\x00\x01\x03\x7f\x80\x05", 6), 1, 5 },
        { K::Hex, "0103", QByteArray("\x01\x02\x01\x03", 4), 2, 4 },
        { K::Hex, "AA ??", "\xAA", -1, 0 }, // not all there yet
        { K::Regex, "ready\\?\\s*$", "are you ready? ", 8, 15 },
        { K::Regex, "x*", "abxxc", 2, 4 }, // an empty match never fires
        { K::Regex, "\\xff", "a\xff", 1, 2 }, // a byte is one character
    };
    for (const auto& row : rows) {
        // Names the row in any failure below.
        SCOPED_TRACE(row.pattern);
        const auto found = Pattern(row.kind, row.pattern).Find(row.bytes, 0);
        // A row without a match must give no value at all, not an empty range.
        if (row.start < 0) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, std::pair(row.start, row.end));
    }
}

TEST(ReplyRules, BadPatternsAndRepliesAreRefusedWithTheReason)
{
    using K = TReplyRule::TKind;
    const struct {
        TReplyRule rule;
        // The whole message, with the part of the rule at fault in front; an empty string means
        // the rule is accepted, as in the last row.
        const char* problem;
    } rows[] = {
        { { true, K::Text, "", "x" }, "Pattern: the pattern is empty" },
        { { true, K::Hex, "01 0", "x" },
            "Pattern: the hex pattern is not pairs of hex digits or ??" },
        { { true, K::Hex, "0G", "x" },
            "Pattern: the hex pattern is not pairs of hex digits or ??" },
        { { true, K::Hex, "?1", "x" },
            "Pattern: the hex pattern is not pairs of hex digits or ??" },
        { { true, K::Regex, "(*LIMIT_MATCH=99999999)a", "x" },
            "Pattern: a regex may not start with (*: the match limit is the program's" },
        { { true, K::Regex, "ab(", "x" }, "Pattern: missing closing parenthesis (at offset 3)" },
        { { true, K::Text, "ok", "{nope}" }, "Reply: unknown token {nope} at 1" },
        { { true, K::Text, "ok", "root\\r{delay 5}" },
            "Reply: a reply takes only data and checksums" },
        { { true, K::Text, "ok", "root\\r{crc8}" }, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule.Pattern.toStdString());
        EXPECT_EQ(ReplyRuleProblem(row.rule), QString::fromUtf8(row.problem));
    }
}

TEST(ReplyRules, MatchesSpanBlocksFireOnceAndUseUpTheirBytes)
{
    TReplyMatcher matcher;
    std::vector<std::pair<int, TReplyPattern>> rules;
    // The number beside a pattern is what Feed returns when it matches. Using 0 and 3 shows that
    // it is the given number and not the place in the list.
    rules.emplace_back(0, Pattern(TReplyRule::TKind::Text, "login:"));
    rules.emplace_back(3, Pattern(TReplyRule::TKind::Regex, "[Pp]assword:"));
    matcher.SetRules(std::move(rules));
    EXPECT_EQ(matcher.Feed("host lo"), std::vector<int>());
    // "lo" came with the previous block, so the match is found only if the matcher keeps the end
    // of what it was fed.
    EXPECT_EQ(matcher.Feed("gin: "), std::vector<int> { 0 });
    EXPECT_EQ(matcher.Feed("x"), std::vector<int>()); // the login: is used up
    // Two in one block fire in the order they end.
    EXPECT_EQ(matcher.Feed("Password: login: login:"), (std::vector<int> { 3, 0, 0 }));
    // Past the window a start is forgotten.
    EXPECT_EQ(matcher.Feed("log"), std::vector<int>());
    // A whole window of dots pushes "log" out, so the "in:" that follows completes nothing.
    EXPECT_EQ(matcher.Feed(QByteArray(TReplyMatcher::Window, '.')), std::vector<int>());
    EXPECT_EQ(matcher.Feed("in:"), std::vector<int>());
    matcher.Feed("lo");
    // Clear drops the kept "lo", so "gin:" no longer finishes a match, though the rules stay set.
    matcher.Clear();
    EXPECT_EQ(matcher.Feed("gin:"), std::vector<int>());
}

TEST(ReplyRules, TheMatchLimitLeavesRoomForAnHonestPatternOverAFullWindow)
{
    TReplyMatcher matcher;
    std::vector<std::pair<int, TReplyPattern>> rules;
    // The nested repetition can divide the same words in very many ways, which makes the regex
    // engine work hard before it reaches the end.
    rules.emplace_back(0, Pattern(TReplyRule::TKind::Regex, "(\\w+\\s?)+ready\\?$"));
    matcher.SetRules(std::move(rules));
    QByteArray text;
    // Adds five bytes at a time and so stops between 20 and 16 bytes short of the window. The six
    // bytes of "ready?" still fit, and the first word is not pushed out.
    while (text.size() < TReplyMatcher::Window - 20)
        text += "word ";
    EXPECT_EQ(matcher.Feed(text + "ready?"), std::vector<int> { 0 });
}

TEST(ReplyRules, MoreThanTwentyRepliesInOneSecondAreRefused)
{
    TReplyLimiter limiter;
    // The times are passed in, so the test needs no waiting, and only the differences between them
    // count.
    const auto start = TReplyLimiter::TClock::time_point();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(limiter.Allow(start + std::chrono::milliseconds(i * 40)));
    // The twenty replies were at 0, 40 and so on up to 760 ms, all less than a second before 999.
    // At 1000 the first one no longer counts and makes room; at 1001 the one at 40 still does, so
    // the next is refused.
    EXPECT_FALSE(limiter.Allow(start + std::chrono::milliseconds(999)));
    // A second after the first, there is room for one more.
    EXPECT_TRUE(limiter.Allow(start + std::chrono::milliseconds(1000)));
    EXPECT_FALSE(limiter.Allow(start + std::chrono::milliseconds(1001)));
}
