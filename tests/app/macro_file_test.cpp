// Macros: their file, the lines it refuses, and the steps a macro runs.

#include "app/macros/macro.h"

#include <gtest/gtest.h>

// Writes macros and reads them back. The samples hold what could upset a file of lines split at
// tabs: a name beyond ASCII, a real tab and backslashes in the body, and an empty body.
TEST(MacroFile, EveryMacroComesBackFromItsFile)
{
    const std::vector<TMacro> macros {
        { "Read regs", "01 03 00 00 00 0A {crc16modbus}", true, TLineEnd::None },
        { "AT", "AT", false, TLineEnd::CRLF },
        { QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"), "a\tb\\t{wait /OK/ 500}\\\\", false,
            TLineEnd::CR },
        { "Empty", "", false, TLineEnd::LF },
    };
    const QByteArray file = MacroFileText(macros);
    // The order of the fields is name, mode, line end, body. The line break in front of the name
    // shows that the macro starts a line of its own.
    EXPECT_TRUE(file.contains("\nRead regs\thex\tnone\t01 03 00 00 00 0A {crc16modbus}\n"));
    EXPECT_TRUE(file.contains("\nAT\ttext\tcrlf\tAT\n"));
    const TMacroFileRead read = ReadMacroFile(file);
    EXPECT_EQ(read.Problems, QStringList());
    EXPECT_EQ(read.Macros, macros);
}

TEST(MacroFile, BrokenLinesAreNamedAndTheGoodOnesLoaded)
{
    const QByteArray file = "# a comment\r\n"
                            "Good\ttext\tcr\tATZ\r\n"
                            "\n"
                            "Three fields\ttext\tcr\n"
                            "Mode\tascii\tnone\tx\n"
                            "End\ttext\tcrcr\tx\n"
                            "\ttext\tnone\tnameless\n"
                            "Token\ttext\tnone\tAT{crc9}\n"
                            "Regex\ttext\tnone\t{wait /(/ 10}\n"
                            "Hex\thex\tlf\t01 02 {xor}";
    const TMacroFileRead read = ReadMacroFile(file);
    ASSERT_EQ(read.Macros.size(), 2u);
    EXPECT_EQ(read.Macros[0], (TMacro { "Good", "ATZ", false, TLineEnd::CR }));
    EXPECT_EQ(read.Macros[1], (TMacro { "Hex", "01 02 {xor}", true, TLineEnd::LF }));
    ASSERT_EQ(read.Problems.size(), 6);
    EXPECT_EQ(read.Problems[0], QStringLiteral("line 4: not four fields apart by tabs"));
    EXPECT_EQ(read.Problems[1], QStringLiteral("line 5: the mode \"ascii\" is not text or hex"));
    EXPECT_EQ(read.Problems[2],
        QStringLiteral("line 6: the line end \"crcr\" is not none, cr, lf or crlf"));
    EXPECT_EQ(read.Problems[3], QStringLiteral("line 7: the name is empty"));
    EXPECT_EQ(read.Problems[4], QStringLiteral("line 8: unknown token {crc9} at 3"));
    EXPECT_TRUE(read.Problems[5].startsWith(QStringLiteral("line 9: invalid regex in {wait}")));
}

TEST(MacroFile, MoreThanTheLimitIsRefusedLineByLine)
{
    QByteArray file;
    for (int i = 0; i < TMacroLimits::MaxMacros + 2; ++i)
        file += "M" + QByteArray::number(i) + "\ttext\tnone\tx\n";
    const TMacroFileRead read = ReadMacroFile(file);
    EXPECT_EQ(read.Macros.size(), size_t(TMacroLimits::MaxMacros));
    EXPECT_EQ(read.Problems,
        (QStringList { "line 101: more than 100 macros", "line 102: more than 100 macros" }));
}

TEST(MacroFile, TheLineEndFollowsTypedTextOnlyAndRepeatsWithTheBody)
{
    const TTokenResult text = MacroPlan({ "x", "AT{delay 5}I", false, TLineEnd::CRLF });
    ASSERT_TRUE(text.Ok());
    // The delay splits the text into steps, and the line end belongs to the last one only, after
    // the "I".
    EXPECT_EQ(text.Plan.Steps.back().Bytes, QByteArray("I\r\n"));
    const TTokenResult hex = MacroPlan({ "x", "41 {repeat 2}", true, TLineEnd::CRLF });
    ASSERT_TRUE(hex.Ok());
    // 41 is the letter A. In hex mode the CR LF is left out, and AllBytes gives the bytes of one
    // round while Repeat holds the count.
    EXPECT_EQ(hex.Plan.AllBytes(), QByteArray("A"));
    EXPECT_EQ(hex.Plan.Repeat, 2);
    // The file keeps one macro per line, so a real line break in the body would tear it in two; it
    // has to be written as \n.
    EXPECT_EQ(MacroProblem({ "x", "a\nb", false, TLineEnd::None }),
        QStringLiteral(
            "a tab in the name, or a line break, can not be kept; write \\t, \\r or \\n"));
    // Read back from the file, such a line would be skipped as a comment and the macro lost.
    EXPECT_EQ(MacroProblem({ "#1", "", false, TLineEnd::None }),
        QStringLiteral("the name starts with #, which marks a comment in the file"));
    // 41 characters, one past the limit.
    EXPECT_EQ(MacroProblem({ QString(41, u'n'), "", false, TLineEnd::None }),
        QStringLiteral("the name is longer than 40 characters"));
}
