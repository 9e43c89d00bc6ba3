// The streaming conversion of sent files: whatever the cut of the file into pieces, the bytes
// are those of the whole-file conversion that "Send File" used before it streamed.

#include "app/send/file/send_convert.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

// The whole-file conversion as it was: the reference the streaming one must match.
namespace whole {

// Takes the data after its byte order mark. ConvertInitialBom keeps a second mark as text instead
// of dropping it.
QByteArray Utf16ToUtf8(QByteArrayView data, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    // The search is for a 16-bit zero, so the zero byte inside U+0100 (00 01 in little endian)
    // does not cut the text.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // Replaces surrogates without a partner and steps over valid pairs. In D83D D83D DE00 the
    // first unit has no low half after it and becomes U+FFFD, while the other two remain one
    // character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

// Works in a fixed order: strip the mark and decode, cut at the first NUL, then rewrite the line
// ends. A file with half a mark matches none of the branches and passes as plain bytes.
QByteArray Convert(const QByteArray& data)
{
    QByteArray text = data;
    if (data.startsWith("\xEF\xBB\xBF"))
        text = data.mid(3);
    else if (data.startsWith("\xFF\xFE"))
        text = Utf16ToUtf8(QByteArrayView(data).sliced(2), QStringConverter::Utf16LE);
    else if (data.startsWith("\xFE\xFF"))
        text = Utf16ToUtf8(QByteArrayView(data).sliced(2), QStringConverter::Utf16BE);
    // UTF-16 text was already cut while decoding; this handles the other files. Cutting before the
    // line ends are rewritten turns "ab\r\0\ncd" into "ab\r" and then one line end.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    QByteArray result;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (c != '\r' && c != '\n') {
            result.append(c);
            continue;
        }
        result.append("\r\n", 2);
        // A LF straight after a CR belongs to the same line end. "\r\r\n" thus gives two line
        // ends, and so does "\n\r", where the CR starts a new one.
        if (c == '\r' && i < text.size() && text[i] == '\n')
            ++i;
    }
    // Unfinished last lines are closed, but an empty result stays empty.
    if (!result.isEmpty() && !result.endsWith("\r\n"))
        result.append("\r\n", 2);
    return result;
}

} // namespace whole

// Passing the length keeps NUL bytes, at which a plain C string would stop.
QByteArray Bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Feeds the file cut at the given offsets (ascending), as the reader would piece by piece.
QByteArray Streamed(const QByteArray& file, const std::vector<qsizetype>& cuts)
{
    // One converter sees all the pieces, since what it must remember between them is what the
    // tests are after. Equal cuts produce empty pieces, which must change nothing.
    TSendConverter converter;
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        converter.Feed(QByteArrayView(file).sliced(from, cut - from), out);
        from = cut;
    }
    converter.Feed(QByteArrayView(file).sliced(from), out);
    // Only here does the converter learn that nothing follows, which settles a high surrogate left
    // at the end.
    converter.Finish(out);
    return out;
}

// Hex keeps NULs and line ends readable in failure messages.
std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// File is the input and Sent the bytes expected for it; string views carry the NULs inside both.
struct TCase {
    const char* Name;
    std::string_view File;
    std::string_view Sent;
};

// Cases whose difficulty sits where a piece may end.
const TCase Cases[] = {
    { "CR LF split", "ab\r\ncd"sv, "ab\r\ncd\r\n"sv },
    { "CR at the very end", "ab\r"sv, "ab\r\n"sv },
    { "CR CR LF", "a\r\r\nb"sv, "a\r\n\r\nb\r\n"sv },
    { "LF CR is two line ends", "a\n\rb"sv, "a\r\n\r\nb\r\n"sv },
    { "NUL in the middle", "ab\ncd\0ef\ngh"sv, "ab\r\ncd\r\n"sv },
    { "NUL right after a CR", "ab\r\0\ncd"sv, "ab\r\n"sv },
    { "UTF-8 mark", "\xEF\xBB\xBFx\ny"sv, "x\r\ny\r\n"sv },
    { "half a UTF-8 mark", "\xEF\xBBx"sv, "\xEF\xBBx\r\n"sv },
    { "UTF-8 mark alone", "\xEF\xBB\xBF"sv, ""sv },
    { "UTF-16 LE pair and CR LF", "\xFF\xFE\x3D\xD8\x00\xDE\r\x00\n\x00z\x00"sv,
        "\xF0\x9F\x98\x80\r\nz\r\n"sv },
    { "UTF-16 BE pair", "\xFE\xFF\xD8\x3D\xDE\x00\x00\x41"sv, "\xF0\x9F\x98\x80\x41\r\n"sv },
    { "UTF-16 LE high surrogate before a NUL", "\xFF\xFE\x3D\xD8\x00\x00x\x00"sv,
        "\xEF\xBF\xBD\r\n"sv },
    { "UTF-16 LE high surrogate at the end",
        "\xFF\xFE"
        "a\x00\x3D\xD8"sv,
        "a\xEF\xBF\xBD\r\n"sv },
    { "UTF-16 LE two high surrogates", "\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE"sv,
        "\xEF\xBF\xBD\xF0\x9F\x98\x80\r\n"sv },
    { "UTF-16 LE lone low surrogate",
        "\xFF\xFE\x00\xDE"
        "a\x00"sv,
        "\xEF\xBF\xBD"
        "a\r\n"sv },
    { "UTF-16 LE odd last byte",
        "\xFF\xFE"
        "a\x00"
        "b"sv,
        "a\xEF\xBF\xBD\r\n"sv },
    { "UTF-16 LE high surrogate and odd last byte",
        "\xFF\xFE\x3D\xD8"
        "b"sv,
        "\xEF\xBF\xBD\xEF\xBF\xBD\r\n"sv },
    { "UTF-16 LE NUL cuts, byte 0 within a character does not", "\xFF\xFE\x00\x01\x00\x00x\x00"sv,
        "\xC4\x80\r\n"sv },
    { "UTF-16 LE second mark belongs to the text",
        "\xFF\xFE\xFF\xFE"
        "a\x00"sv,
        "\xEF\xBB\xBF"
        "a\r\n"sv },
    { "UTF-16 LE mark and one byte: nothing", "\xFF\xFE\x41"sv, ""sv },
    { "UTF-16 mark alone", "\xFE\xFF"sv, ""sv },
    { "two bytes, no mark", "ab"sv, "ab\r\n"sv },
    { "empty", ""sv, ""sv },
};

// The reference is checked against the table first, so a wrong expectation is not blamed on the
// streaming code. The pairs with a <= b include 0 and the file size: a 4-byte file is tried with
// 15 pairs, some leaving pieces empty.
TEST(SendConverterTest, EveryCutIntoTwoOrThreePiecesGivesTheWholeConversion)
{
    for (const TCase& c : Cases) {
        const QByteArray file = Bytes(c.File);
        const QByteArray sent = Bytes(c.Sent);
        ASSERT_EQ(Hex(whole::Convert(file)), Hex(sent)) << c.Name << ": the reference itself";
        for (qsizetype a = 0; a <= file.size(); ++a)
            for (qsizetype b = a; b <= file.size(); ++b)
                ASSERT_EQ(Hex(Streamed(file, { a, b })), Hex(sent))
                    << c.Name << ", cut at " << a << " and " << b;
    }
}

TEST(SendConverterTest, ByteByByteGivesTheWholeConversion)
{
    for (const TCase& c : Cases) {
        const QByteArray file = Bytes(c.File);
        std::vector<qsizetype> cuts;
        // Cuts at 1 to size - 1 leave one byte per piece; an empty file gets no cuts.
        for (qsizetype i = 1; i < file.size(); ++i)
            cuts.push_back(i);
        EXPECT_EQ(Hex(Streamed(file, cuts)), Hex(Bytes(c.Sent))) << c.Name;
    }
}

// Random files drawn from the bytes that matter (marks, surrogate halves, NUL, CR, LF) cut at
// random places, against the whole-file conversion.
TEST(SendConverterTest, RandomFilesAndCutsMatchTheWholeConversion)
{
    // The size is taken with sizeof, as the array contains a NUL and has no terminator.
    static const char Alphabet[] = { '\r', '\n', '\0', 'a', 'z', '\xEF', '\xBB', '\xBF', '\xFF',
        '\xFE', '\xD8', '\xDC', '\x3D', '\xC3', '\xA9', '\x80' };
    static const char* const Starts[] = { "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF" };
    // A fixed seed repeats the same 4000 files on each run.
    QRandomGenerator random(20251231);
    for (int round = 0; round < 4000; ++round) {
        QByteArray file = Starts[random.bounded(4)];
        const int length = random.bounded(40);
        // Few NULs, so that most files are not cut early.
        for (int i = 0; i < length; ++i) {
            char c = Alphabet[random.bounded(int(sizeof Alphabet))];
            // A drawn NUL stays one time in eight and otherwise becomes 'q'.
            if (c == '\0' && random.bounded(8) != 0)
                c = 'q';
            file.append(c);
        }
        std::vector<qsizetype> cuts;
        // Steps of 1 to 5 bytes, with the first cut at 0, so a non-empty file starts with an empty
        // piece.
        for (qsizetype at = 0; at < file.size(); at += 1 + random.bounded(5))
            cuts.push_back(at);
        const QByteArray expected = whole::Convert(file);
        ASSERT_EQ(Hex(Streamed(file, cuts)), Hex(expected)) << "file " << Hex(file);
    }
}

// The bytes before the NUL are still sent, giving "ab" twice; "more" is dropped, and Finish closes
// the line.
TEST(SendConverterTest, CutStopsTakingInput)
{
    TSendConverter converter;
    QByteArray out;
    converter.Feed(QByteArrayView("ab", 2), out);
    EXPECT_FALSE(converter.Cut());
    // The explicit length carries the NUL and the bytes behind it into the converter.
    converter.Feed(QByteArrayView("ab\0cd", 5), out);
    EXPECT_TRUE(converter.Cut());
    converter.Feed("more\n", out);
    converter.Finish(out);
    EXPECT_EQ(out, QByteArray("abab\r\n"));
}

} // namespace
