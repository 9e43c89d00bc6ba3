/*
 * Parses a text with {tokens} into a plan of steps. TTokenReader walks the text once, collecting
 * typed data until a token starts, then converts that data to bytes before it handles the token,
 * so steps and checksums follow the order of the text. Bytes pass through AddBytes, which feeds
 * both the plan and the running input of the checksums. The first error is thrown as TFailure and
 * caught in Read, which then returns no steps.
 */
#include "app/send/tokens/send_tokens.h"

#include "app/send/hex_convert.h"
#include "app/send/tokens/checksums.h"
#include "app/send/tokens/escapes.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace {

TSendStep Step(TSendStep::TKind kind, int ms = 0, const QString& pattern = {}, bool on = false)
{
    TSendStep step;
    step.Kind = kind;
    step.Ms = ms;
    step.Pattern = pattern;
    step.On = on;
    return step;
}

// Thrown by Fail and caught in Read; it does not leave this reader.
struct TFailure {
    QString Error;
    qsizetype At;
};

// Reads one text once: the position and the plan are used up by Read, so each parse needs a new
// reader.
class TTokenReader {
public:
    TTokenReader(QStringView text, bool hex)
        : FText(text)
        , FHex(hex)
    {
    }

    TTokenResult Read();

private:
    void ReadToken();
    void ReadTokenWords(qsizetype close);
    void ReadWait();
    void FlushData();
    void AddBytes(const QByteArray& bytes);
    void AddStep(TSendStep step);
    int Number(QStringView word, int most, const QString& token) const;
    [[noreturn]] void Fail(const QString& what) const;

    QStringView FText;
    bool FHex;
    qsizetype FPos = 0;
    qsizetype FTokenAt = 0; // where the token being read starts
    QString FData; // the data typed since the last token
    // Where FData starts in the text, from 0; needed to turn a place within the data into a place
    // in the whole text.
    qsizetype FDataAt = 0;
    // Checksum bytes are counted as well, so a second checksum also covers the first unless
    // {start} comes between them.
    QByteArray FSinceStart; // what the checksums count
    bool FRepeatSeen = false;
    TSendPlan FPlan;
};

TTokenResult TTokenReader::Read()
{
    TTokenResult result;
    try {
        while (FPos < FText.size()) {
            const QChar c = FText[FPos];
            if (c == u'{') {
                // The data before the token must become bytes first, or a checksum would miss it
                // and a pause would come ahead of it.
                FlushData();
                FTokenAt = FPos;
                ReadToken();
                FDataAt = FPos;
            } else if (!FHex && c == u'\\' && FPos + 1 < FText.size()) {
                // \{ is a brace of data; any other pair stays whole, so \\{ is a backslash and
                // a token.
                const QChar next = FText[FPos + 1];
                // Both characters are taken at once, so the second backslash of a pair cannot
                // escape the brace after it.
                FPos += 2;
                if (next == u'{') {
                    // The brace goes in as a finished byte, since ExpandEscapes would report \{ as
                    // invalid. The flush keeps it behind the data typed before it.
                    FlushData();
                    AddBytes(QByteArrayLiteral("{"));
                    FDataAt = FPos;
                } else {
                    FData.append(c).append(next);
                }
            } else {
                FData += c;
                ++FPos;
            }
        }
        FlushData();
    } catch (const TFailure& failure) {
        // The steps read so far are dropped, so a refused text leaves the default, empty plan.
        result.Error = failure.Error;
        result.ErrorAt = failure.At;
        return result;
    }
    result.Plan = std::move(FPlan);
    return result;
}

void TTokenReader::Fail(const QString& what) const
{
    // FTokenAt counts from 0 and the message from 1: in "hello {foo}" the brace is at index 6 and
    // is reported at 7.
    throw TFailure { QStringLiteral("%1 at %2").arg(what).arg(FTokenAt + 1), FTokenAt + 1 };
}

void TTokenReader::FlushData()
{
    if (FData.isEmpty())
        return;
    if (FHex) {
        AddBytes(HexStrToByteStr(FData));
    } else {
        QString lines = FData;
        // Done before the escapes are expanded, so only real line breaks become CR LF; a typed \n
        // escape stays a single LF.
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const QByteArray typed = lines.toUtf8();
        const TEscaped escaped = ExpandEscapes(typed);
        // FirstInvalid is an offset in the UTF-8 bytes after line breaks grew to two. For a, a
        // line break, b and \q it is 4; decoding the bytes before it gives 4 characters, less 1
        // for the CR LF, plus 1, so place 4. Later runs of data leave the first place found alone.
        if (escaped.InvalidCount > 0 && FPlan.InvalidEscapes == 0) {
            // Places count the text's characters from 1, a line break as one.
            const QString before = QString::fromUtf8(typed.left(escaped.FirstInvalid));
            FPlan.FirstInvalidEscape
                = FDataAt + before.size() - before.count(QStringLiteral("\r\n")) + 1;
        }
        FPlan.InvalidEscapes += escaped.InvalidCount;
        AddBytes(escaped.Bytes);
    }
    FData.clear();
}

void TTokenReader::AddBytes(const QByteArray& bytes)
{
    FSinceStart += bytes;
    FPlan.AppendBytes(bytes);
}

void TTokenReader::AddStep(TSendStep step)
{
    // The token text ends at FPos, so callers must have moved past the closing brace before they
    // add the step.
    step.Token = FText.mid(FTokenAt, FPos - FTokenAt).toString();
    FPlan.Steps.push_back(std::move(step));
}

int TTokenReader::Number(QStringView word, int most, const QString& token) const
{
    const QByteArray digits = word.toLatin1();
    int value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use, so the end check refuses "5x"; it
    // does read a minus sign, hence the test below 0. A number too large for int comes back as an
    // error.
    if (word.isEmpty() || error != std::errc() || end != digits.data() + digits.size() || value < 0
        || value > most)
        Fail(QStringLiteral("malformed token %1: not a number from 0 to %2").arg(token).arg(most));
    return value;
}

void TTokenReader::ReadToken()
{
    qsizetype nameEnd = FPos + 1;
    while (nameEnd < FText.size() && FText[nameEnd].isLetterOrNumber())
        ++nameEnd;
    // {wait} is read on its own because its regex may hold braces, as in a{2}, which the search
    // for the next } would cut short.
    if (FText.mid(FPos + 1, nameEnd - FPos - 1) == u"wait") {
        FPos = nameEnd;
        ReadWait();
        return;
    }
    const qsizetype close = FText.indexOf(u'}', FPos + 1);
    const qsizetype open = FText.indexOf(u'{', FPos + 1);
    // Another { before the next } means this token was never closed, as in "{crc8 {xor}".
    if (close < 0 || (open >= 0 && open < close))
        Fail(QStringLiteral("unclosed {"));
    ReadTokenWords(close);
}

void TTokenReader::ReadTokenWords(qsizetype close)
{
    const QStringView inside = FText.mid(FPos + 1, close - FPos - 1);
    const auto words = inside.split(u' ', Qt::SkipEmptyParts);
    FPos = close + 1;
    const QString token = FText.mid(FTokenAt, FPos - FTokenAt).toString();
    const QString name = words.isEmpty() ? QString() : words[0].toString();
    // This is -1 for an empty {}, which therefore fits no token and is refused as unknown.
    const qsizetype args = words.size() - 1;
    if (const auto kind = ChecksumNamed(name.toLatin1()); kind && args == 0) {
        // The checksum is worked out before its own bytes join FSinceStart:
        // "123456789{crc16modbus}" appends 37 4B.
        AddBytes(ChecksumWireBytes(*kind, FSinceStart));
    } else if (name == u"start" && args == 0) {
        // Only the checksum input is emptied; bytes already in the plan are still sent.
        FSinceStart.clear();
    } else if (name == u"break" && args == 0) {
        AddStep(Step(TSendStep::TKind::Break));
    } else if (name == u"delay" && args == 1) {
        AddStep(Step(TSendStep::TKind::Delay, Number(words[1], TTokenLimits::MaxMs, token)));
    } else if ((name == u"dtr" || name == u"rts") && args == 1) {
        const auto line = name == u"dtr" ? TSendStep::TKind::Dtr : TSendStep::TKind::Rts;
        AddStep(Step(line, 0, {}, Number(words[1], 1, token) == 1));
    } else if (name == u"repeat" && args == 1) {
        // {repeat} adds no step, it only sets the count for the whole body, so a second one would
        // silently replace the first.
        if (std::exchange(FRepeatSeen, true))
            Fail(QStringLiteral("a second {repeat}"));
        FPlan.Repeat = Number(words[1], TTokenLimits::MaxRepeat, token);
    } else {
        // Tells a known name with the wrong number of arguments, such as {delay}, from a name that
        // does not exist.
        const bool known = ChecksumNamed(name.toLatin1()) || name == u"start" || name == u"break"
            || name == u"delay" || name == u"dtr" || name == u"rts" || name == u"repeat";
        Fail(known ? QStringLiteral("malformed token %1").arg(token)
                   : QStringLiteral("unknown token %1").arg(token));
    }
}

void TTokenReader::ReadWait()
{
    const auto skipSpaces = [this] {
        while (FPos < FText.size() && FText[FPos] == u' ')
            ++FPos;
    };
    skipSpaces();
    if (FPos >= FText.size() || FText[FPos] != u'/')
        Fail(QStringLiteral("malformed token {wait /regex/ ms}: no /regex/"));
    const qsizetype patternAt = ++FPos;
    // A backslash takes the next character with it, so \/ does not end the regex. This can step
    // past the end of the text, which the check below covers.
    while (FPos < FText.size() && FText[FPos] != u'/')
        FPos += FText[FPos] == u'\\' ? 2 : 1;
    if (FPos >= FText.size())
        Fail(QStringLiteral("malformed token {wait /regex/ ms}: the regex has no closing /"));
    QString pattern = FText.mid(patternAt, FPos - patternAt).toString();
    pattern.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    ++FPos;
    skipSpaces();
    const qsizetype numberAt = FPos;
    // A missing number leaves an empty word here, which Number refuses.
    while (FPos < FText.size() && FText[FPos] != u' ' && FText[FPos] != u'}')
        ++FPos;
    const int ms = Number(
        FText.mid(numberAt, FPos - numberAt), TTokenLimits::MaxMs, QStringLiteral("{wait}"));
    skipSpaces();
    if (FPos >= FText.size() || FText[FPos] != u'}')
        Fail(QStringLiteral("malformed token {wait /regex/ ms}: no closing }"));
    ++FPos;
    // Compiled only to check it, so a bad pattern is refused before anything is sent; the step
    // keeps the pattern as text.
    const QRegularExpression regex(pattern);
    if (!regex.isValid())
        Fail(QStringLiteral("invalid regex in {wait}: %1 (at offset %2 of the regex)")
                 .arg(regex.errorString())
                 .arg(regex.patternErrorOffset()));
    AddStep(Step(TSendStep::TKind::Wait, ms, pattern));
}

} // namespace

bool TSendPlan::Plain() const
{
    // A plan without any steps also counts as plain, as long as it runs once.
    return Repeat == 1 && std::all_of(Steps.begin(), Steps.end(), [](const TSendStep& step) {
        return step.Kind == TSendStep::TKind::Bytes;
    });
}

QByteArray TSendPlan::AllBytes() const
{
    // Steps of other kinds carry no bytes and add nothing here; Repeat is not applied.
    QByteArray bytes;
    for (const TSendStep& step : Steps)
        bytes += step.Bytes;
    return bytes;
}

void TSendPlan::AppendBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // A new step starts only after a different kind: "ab{delay 5}cd" gives three steps, while
    // "ab{crc8}" stays one.
    if (Steps.empty() || Steps.back().Kind != TSendStep::TKind::Bytes)
        Steps.push_back({});
    Steps.back().Bytes += bytes;
}

TTokenResult ParseSendTokens(QStringView text, bool hex)
{
    return TTokenReader(text, hex).Read();
}
