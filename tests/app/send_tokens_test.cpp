// Tokens in sent text: the steps a text is read into, and the texts refused.

#include "app/send/tokens/send_tokens.h"

#include "app/send/hex_convert.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The steps in one line: "41 42 | delay 100 | wait OK 500 | dtr 1 | break", then "x3" when
// repeated.
QString Describe(const TSendPlan& plan)
{
    QStringList parts;
    for (const TSendStep& step : plan.Steps) {
        // Each kind prints only the fields that matter to it, so a stray value in another field of
        // a step goes unnoticed here.
        switch (step.Kind) {
        case TSendStep::TKind::Bytes:
            parts << ByteStrToHexStr(step.Bytes);
            break;
        case TSendStep::TKind::Delay:
            parts << QStringLiteral("delay %1").arg(step.Ms);
            break;
        case TSendStep::TKind::Wait:
            parts << QStringLiteral("wait %1 %2").arg(step.Pattern).arg(step.Ms);
            break;
        case TSendStep::TKind::Dtr:
            parts << QStringLiteral("dtr %1").arg(int(step.On));
            break;
        case TSendStep::TKind::Rts:
            parts << QStringLiteral("rts %1").arg(int(step.On));
            break;
        case TSendStep::TKind::Break:
            parts << QStringLiteral("break");
            break;
        }
    }
    // Repeat belongs to the plan and not to a step, so it comes last wherever its token stood:
    // "{repeat 3}ping{delay 100}" ends in "x3". Only 1 is left out; 0 is shown as "x0".
    if (plan.Repeat != 1)
        parts << QStringLiteral("x%1").arg(plan.Repeat);
    return parts.join(QStringLiteral(" | "));
}

} // namespace

// A checksum covers the bytes before it, back to {start} if there is one, including earlier
// checksums. In "123456789{crc8}{sum8}" the digits add up to 1DD, F4 makes it 2D1, and the low
// byte D1 is sent. Pauses do not interrupt the count: 31 + 32 gives 63 across the delay.
TEST(SendTokens, TextAndTokensBecomeSteps)
{
    // The text column is C++ source, so "\\\\{xor}" is typed as two backslashes and a token: they
    // give one byte 5C, and the brace after them still opens the token. The {wait} row shows that
    // a } inside the regex does not close the token and that \/ stands for a slash. In hex mode a
    // lone digit is a byte of its own, 4 giving 04.
    const struct {
        const char* text;
        bool hex;
        const char* steps;
    } rows[] = {
        { "AB", false, "41 42" },
        { "", false, "" },
        { "01 03 00 00 00 0A {crc16modbus}", true, "01 03 00 00 00 0A C5 CD" },
        { "01 03 00 00 00 0A{crc16ccitt}", true, "01 03 00 00 00 0A 04 28" },
        { "123456789{crc32}", false, "31 32 33 34 35 36 37 38 39 26 39 F4 CB" },
        { "123456789{crc8}{sum8}", false, "31 32 33 34 35 36 37 38 39 F4 D1" },
        // {start}: the checksum counts only what follows it.
        { "FF {start} 31 32 {xor}", true, "FF 31 32 03" },
        { "\\x02AB{start}\\x03{xor}", false, "02 41 42 03 03" },
        // A checksum counts across pauses, and over a checksum before it.
        { "31{delay 5}32{sum8}", true, "31 | delay 5 | 32 63" },
        { "a{dtr 1}{rts 0}{break}b", false, "61 | dtr 1 | rts 0 | break | 62" },
        { "AT\\r{wait /^OK\\r?$/ 1000}ATI\\r", false,
            "41 54 0D | wait ^OK\\r?$ 1000 | 41 54 49 0D" },
        { "{wait  /a\\/b}c/  20 }", false, "wait a/b}c 20" },
        { "{repeat 3}ping{delay 100}", false, "70 69 6E 67 | delay 100 | x3" },
        { "x{repeat 0}", false, "78 | x0" },
        // Braces as data: escaped in text, and any brace closing nothing.
        { "\\{crc8} }", false, "7B 63 72 63 38 7D 20 7D" },
        { "\\\\{xor}", false, "5C 5C" },
        { "line1\nline2", false, "6C 69 6E 65 31 0D 0A 6C 69 6E 65 32" },
        { "41{delay 0}4", true, "41 | delay 0 | 04" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const TTokenResult got = ParseSendTokens(QString::fromUtf8(row.text), row.hex);
        // Stops the whole test at the first refused row, since its plan would have no steps to
        // compare.
        ASSERT_TRUE(got.Ok()) << got.Error.toStdString();
        EXPECT_EQ(Describe(got.Plan), QString::fromUtf8(row.steps));
    }
}

TEST(SendTokens, BadTokensAreRefusedWithTheirPlace)
{
    // Places count from 1 and point at the opening brace of the token at fault: "{repeat 2}" is
    // ten characters long, so the second {repeat} is at 11. Names are case sensitive, and a { met
    // before the closing } leaves the first token unclosed. {wait} has messages of its own because
    // its regex has to be closed by a slash before the time and the } are looked for.
    const struct {
        const char* text;
        bool hex;
        qsizetype at;
        const char* error;
    } rows[] = {
        { "abc{foo}", false, 4, "unknown token {foo} at 4" },
        { "{CRC8}", false, 1, "unknown token {CRC8} at 1" },
        { "{}", false, 1, "unknown token {} at 1" },
        { "01 {crc8", true, 4, "unclosed { at 4" },
        { "{delay 5{xor}", false, 1, "unclosed { at 1" },
        { "{crc8 1}", false, 1, "malformed token {crc8 1} at 1" },
        { "{delay}", false, 1, "malformed token {delay} at 1" },
        { "{delay -1}", false, 1,
            "malformed token {delay -1}: not a number from 0 to 3600000 at 1" },
        { "{delay 3600001}", false, 1,
            "malformed token {delay 3600001}: not a number from 0 to 3600000 at 1" },
        { "{delay 1e3}", false, 1,
            "malformed token {delay 1e3}: not a number from 0 to 3600000 at 1" },
        { "{dtr 2}", false, 1, "malformed token {dtr 2}: not a number from 0 to 1 at 1" },
        { "{repeat 2}{repeat 3}", false, 11, "a second {repeat} at 11" },
        { "ok{wait OK 10}", false, 3, "malformed token {wait /regex/ ms}: no /regex/ at 3" },
        { "{wait /OK 10}", false, 1,
            "malformed token {wait /regex/ ms}: the regex has no closing / at 1" },
        { "{wait /OK/}", false, 1, "malformed token {wait}: not a number from 0 to 3600000 at 1" },
        { "{wait /OK/ 10", false, 1, "malformed token {wait /regex/ ms}: no closing } at 1" },
        { "{wait /OK/ 10 x}", false, 1, "malformed token {wait /regex/ ms}: no closing } at 1" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const TTokenResult got = ParseSendTokens(QString::fromUtf8(row.text), row.hex);
        EXPECT_FALSE(got.Ok());
        EXPECT_EQ(got.ErrorAt, row.at);
        EXPECT_EQ(got.Error, QString::fromUtf8(row.error));
        EXPECT_TRUE(got.Plan.Steps.empty()); // nothing of a refused text goes out
    }
}

TEST(SendTokens, AnInvalidRegexIsRefusedWithTheEnginesMessage)
{
    const TTokenResult got = ParseSendTokens(u"go{wait /(ab/ 100}", false);
    ASSERT_FALSE(got.Ok());
    // The place is that of the token, after "go", not of the error within the regex.
    EXPECT_EQ(got.ErrorAt, 3);
    // Only the start is compared, which leaves the end of the message open.
    EXPECT_TRUE(got.Error.startsWith(
        QStringLiteral("invalid regex in {wait}: missing closing parenthesis")))
        << got.Error.toStdString();
}

TEST(SendTokens, InvalidEscapesAreSentAsTypedAndCountedFromTheTextsStart)
{
    const TTokenResult got = ParseSendTokens(u"\u00e9{delay 1}a\nb\\q\\z", false);
    ASSERT_TRUE(got.Ok());
    EXPECT_EQ(got.Plan.InvalidEscapes, 2);
    // Places count typed characters, not sent bytes: é is 1, the token 2 to 10, a 11, the line
    // break 12 and b 13. The é takes two bytes in UTF-8 and the line break is sent as two, yet
    // each counts once.
    EXPECT_EQ(got.Plan.FirstInvalidEscape, 14); // é, the token, a, the line break, b, then \q
    EXPECT_EQ(got.Plan.Steps.back().Bytes, QByteArray("a\r\nb\\q\\z"));
}

TEST(SendTokens, PlainPlansAndTheLineEndJoiningTheLastBytes)
{
    TTokenResult got = ParseSendTokens(u"AT{xor}", false);
    ASSERT_TRUE(got.Ok());
    EXPECT_TRUE(got.Plan.Plain());
    // The line end is added after parsing, so the checksum does not cover it: 41 xor 54 is 15, and
    // CR LF follows in the same step.
    got.Plan.AppendBytes("\r\n");
    EXPECT_EQ(got.Plan.Steps.size(), 1u);
    EXPECT_EQ(got.Plan.AllBytes(), QByteArray("AT\x15\r\n"));

    // A pause or a repeat is enough to make a plan no longer plain, even with a single run of
    // bytes.
    EXPECT_FALSE(ParseSendTokens(u"a{delay 1}", false).Plan.Plain());
    EXPECT_FALSE(ParseSendTokens(u"a{repeat 2}", false).Plan.Plain());
    // The last step is a break and holds no bytes to extend, so AppendBytes has to add a new step
    // after it.
    TTokenResult timed = ParseSendTokens(u"a{break}", false);
    timed.Plan.AppendBytes("\r");
    EXPECT_EQ(Describe(timed.Plan), QStringLiteral("61 | break | 0D"));
}
