#include "app/receive/receive_decoder.h"

#include <QChar>

#include <algorithm>

namespace {

using TByte = unsigned char;

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t ControlPictures = 0x2400;
constexpr char32_t DeletePicture = 0x2421;

enum class TScan { Complete, Invalid, Incomplete };

// Length of the sequence a lead byte starts; 0 for continuation bytes, overlong leads C0 C1 and
// leads beyond U+10FFFF.
int SequenceLength(TByte lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF5 ? 4 : 0;
}

// The second byte carries the checks against overlong forms, surrogates and codes past U+10FFFF.
bool SecondByteFits(TByte lead, TByte second)
{
    TByte low = 0x80;
    TByte high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    return second >= low && second <= high;
}

// Incomplete means valid so far but cut off by end; Invalid means the lead byte fits no sequence.
TScan ScanSequence(const TByte* p, const TByte* end, char32_t& code, int& length)
{
    length = SequenceLength(*p);
    if (length == 0)
        return TScan::Invalid;
    code = length == 1 ? *p : *p & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (p + i == end)
            return TScan::Incomplete;
        const bool fits = i == 1 ? SecondByteFits(*p, p[i]) : (p[i] & 0xC0) == 0x80;
        if (!fits)
            return TScan::Invalid;
        code = (code << 6) | (p[i] & 0x3F);
    }
    return TScan::Complete;
}

} // namespace

QString TReceiveTextDecoder::Decode(QByteArrayView bytes)
{
    QString text;
    // Each byte gives at most one UTF-16 unit: a surrogate pair needs four bytes.
    text.resize(FHeldLength + bytes.size());
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    const TByte* p = reinterpret_cast<const TByte*>(bytes.data());
    const TByte* const end = p + bytes.size();
    char16_t* out = DecodeHeld(p, end, begin);
    if (FHeldLength == 0) {
        out = DecodeRun(p, end, out);
        FHeldLength = int(end - p);
        std::copy(p, end, FHeld);
    }
    text.truncate(out - begin);
    return text;
}

QString TReceiveTextDecoder::Flush()
{
    // Every held byte after the lead is a continuation byte, which cannot start a sequence.
    QString text(FHeldLength, QChar(QChar::ReplacementCharacter));
    if (FHeldLength > 0)
        FAfterCR = false;
    FHeldLength = 0;
    return text;
}

void TReceiveTextDecoder::Reset()
{
    FHeldLength = 0;
    FAfterCR = false;
}

char16_t* TReceiveTextDecoder::Emit(char16_t* out, char32_t code)
{
    const bool afterCR = FAfterCR;
    FAfterCR = code == U'\r';
    if (code == U'\r' || code == U'\n') {
        if (!(code == U'\n' && afterCR))
            *out++ = u'\n';
        return out;
    }
    if (code < 0x20 && code != U'\t')
        code += ControlPictures;
    else if (code == 0x7F)
        code = DeletePicture;
    if (QChar::requiresSurrogates(code)) {
        *out++ = QChar::highSurrogate(code);
        *out++ = QChar::lowSurrogate(code);
    } else {
        *out++ = char16_t(code);
    }
    return out;
}

// Finishes the sequence held back from the previous block with the first bytes of this one. A
// sequence starting in the held bytes needs at most three more, so copying three is enough.
char16_t* TReceiveTextDecoder::DecodeHeld(const TByte*& p, const TByte* end, char16_t* out)
{
    if (FHeldLength == 0)
        return out;
    TByte joined[6];
    const int held = FHeldLength;
    const int taken = int(std::min<std::ptrdiff_t>(3, end - p));
    std::copy(FHeld, FHeld + held, joined);
    std::copy(p, p + taken, joined + held);
    const TByte* q = joined;
    const TByte* const joinedEnd = joined + held + taken;
    FHeldLength = 0;
    while (q < joined + held) {
        char32_t code = 0;
        int length = 0;
        const TScan scan = ScanSequence(q, joinedEnd, code, length);
        if (scan == TScan::Incomplete) {
            // Only possible when the whole block went into joined.
            FHeldLength = int(joinedEnd - q);
            std::copy(q, joinedEnd, FHeld);
            p = end;
            return out;
        }
        out = Emit(out, scan == TScan::Complete ? code : ReplacementCharacter);
        q += scan == TScan::Complete ? length : 1;
    }
    p += q - (joined + held);
    return out;
}

// Decodes up to end or up to an unfinished sequence at the end, which is left at p.
char16_t* TReceiveTextDecoder::DecodeRun(const TByte*& p, const TByte* end, char16_t* out)
{
    while (p < end) {
        if (*p >= 0x20 && *p < 0x7F) {
            FAfterCR = false;
            do
                *out++ = *p++;
            while (p < end && *p >= 0x20 && *p < 0x7F);
            continue;
        }
        char32_t code = 0;
        int length = 0;
        const TScan scan = ScanSequence(p, end, code, length);
        if (scan == TScan::Incomplete)
            return out;
        out = Emit(out, scan == TScan::Complete ? code : ReplacementCharacter);
        p += scan == TScan::Complete ? length : 1;
    }
    return out;
}
