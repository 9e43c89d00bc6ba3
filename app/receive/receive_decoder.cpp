#include "app/receive/receive_decoder.h"

#include "app/receive/pane/receive_codes.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

using TByte = unsigned char;

// What a byte starts: the length of a valid sequence (1 for ASCII, 0 for bytes that start none:
// continuation bytes, overlong leads C0 C1 and leads beyond U+10FFFF), the range its second byte
// must fall in (which rules out overlong forms, surrogates and codes past U+10FFFF) and, as bits
// 0 to 2, which of the next three bytes must fit for the sequence to be valid.
struct TLead {
    uint8_t Length;
    uint8_t Need;
    uint8_t Low;
    uint8_t High;
};

constexpr TLead LeadOf(int b)
{
    if (b < 0x80)
        return { 1, 0, 0, 0 };
    if (b < 0xC2 || b > 0xF4)
        return { 0, 0, 0, 0 };
    if (b < 0xE0)
        return { 2, 1, 0x80, 0xBF };
    if (b < 0xF0)
        return { 3, 3, uint8_t(b == 0xE0 ? 0xA0 : 0x80), uint8_t(b == 0xED ? 0x9F : 0xBF) };
    return { 4, 7, uint8_t(b == 0xF0 ? 0x90 : 0x80), uint8_t(b == 0xF4 ? 0x8F : 0xBF) };
}

constexpr std::array<TLead, 256> MakeLeads()
{
    std::array<TLead, 256> leads {};
    for (int b = 0; b < 256; ++b)
        leads[std::size_t(b)] = LeadOf(b);
    return leads;
}

constexpr std::array<TLead, 256> Leads = MakeLeads();

// In Singles: the byte is CR, LF or the lead of a sequence, and needs a closer look.
constexpr uint8_t Closer = 0xFF;

// The code of each byte that stands for a character on its own: ASCII (controls for their
// pictures through the code table) and bytes that start no sequence (U+FFFD).
constexpr std::array<uint8_t, 256> MakeSingles()
{
    std::array<uint8_t, 256> singles {};
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n' || Leads[std::size_t(b)].Length > 1)
            singles[std::size_t(b)] = Closer;
        else
            singles[std::size_t(b)] = b < 0x80 ? uint8_t(b) : ReceiveCodes::Replacement;
    }
    return singles;
}

constexpr std::array<uint8_t, 256> Singles = MakeSingles();

bool Fits(const TLead& lead, int index, TByte b)
{
    return index == 1 ? TByte(b - lead.Low) <= TByte(lead.High - lead.Low) : (b & 0xC0) == 0x80;
}

// The code point of a valid sequence.
char32_t CodePoint(const TByte* p, int length)
{
    char32_t code = length == 1 ? *p : *p & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (p[i] & 0x3F);
    return code;
}

enum class TScan { Complete, Invalid, Incomplete };

// Incomplete means valid so far but cut off by end; Invalid means the lead byte fits no sequence.
TScan ScanSequence(const TByte* p, const TByte* end, char32_t& code, int& length)
{
    const TLead& lead = Leads[*p];
    length = lead.Length;
    if (length == 0)
        return TScan::Invalid;
    for (int i = 1; i < length; ++i) {
        if (p + i == end)
            return TScan::Incomplete;
        if (!Fits(lead, i, p[i]))
            return TScan::Invalid;
    }
    code = CodePoint(p, length);
    return TScan::Complete;
}

// The length of the valid sequence at p, or 0; p[1] to p[3] must be readable. Free of branches,
// since on random data whether a byte starts a sequence cannot be predicted.
int ValidLength(const TByte* p)
{
    const TLead& lead = Leads[p[0]];
    const unsigned fits = unsigned(Fits(lead, 1, p[1])) | unsigned(Fits(lead, 2, p[2])) << 1
        | unsigned(Fits(lead, 3, p[3])) << 2;
    return (fits & lead.Need) == lead.Need ? lead.Length : 0;
}

} // namespace

QString TDecodedText::ToString() const
{
    QString text(qsizetype(Codes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const char16_t* escaped = Escaped.data();
    for (const uint8_t code : Codes)
        *out++ = code == ReceiveCodes::Escape ? *escaped++ : ReceiveCodes::Units[code];
    return text;
}

void TReceiveTextDecoder::Decode(QByteArrayView bytes, TDecodedText& out)
{
    // Each byte gives at most one unit: a surrogate pair needs four bytes.
    out.Codes.resize(std::size_t(FHeldLength + bytes.size()));
    out.Escaped.clear();
    uint8_t* const begin = out.Codes.data();
    const TByte* p = reinterpret_cast<const TByte*>(bytes.data());
    const TByte* const end = p + bytes.size();
    uint8_t* codes = DecodeHeld(p, end, begin, out.Escaped);
    if (FHeldLength == 0) {
        codes = DecodeRun(p, end, codes, out.Escaped);
        FHeldLength = int(end - p);
        std::copy(p, end, FHeld);
    }
    out.Codes.resize(std::size_t(codes - begin));
}

QString TReceiveTextDecoder::Decode(QByteArrayView bytes)
{
    TDecodedText text;
    Decode(bytes, text);
    return text.ToString();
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

// Any character, line ends included.
uint8_t* TReceiveTextDecoder::EmitCodePoint(
    uint8_t* out, char32_t code, std::vector<char16_t>& escaped)
{
    const bool afterCR = FAfterCR;
    FAfterCR = code == U'\r';
    if (code == U'\r' || code == U'\n') {
        if (!(code == U'\n' && afterCR))
            *out++ = '\n';
        return out;
    }
    return EmitOther(out, code, escaped);
}

// A character other than CR and LF: ASCII stands for itself (controls for their pictures
// through the code table).
uint8_t* TReceiveTextDecoder::EmitOther(uint8_t* out, char32_t code, std::vector<char16_t>& escaped)
{
    if (QChar::requiresSurrogates(code)) {
        escaped.push_back(QChar::highSurrogate(code));
        escaped.push_back(QChar::lowSurrogate(code));
        *out++ = ReceiveCodes::Escape;
        *out++ = ReceiveCodes::Escape;
        return out;
    }
    *out = code < 0x80 ? uint8_t(code) : ReceiveCodes::CodeOf(char16_t(code));
    if (*out == ReceiveCodes::Escape)
        escaped.push_back(char16_t(code));
    return out + 1;
}

// Finishes the sequence held back from the previous block with the first bytes of this one. A
// sequence starting in the held bytes needs at most three more, so copying three is enough.
uint8_t* TReceiveTextDecoder::DecodeHeld(
    const TByte*& p, const TByte* end, uint8_t* out, std::vector<char16_t>& escaped)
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
        out = EmitCodePoint(
            out, scan == TScan::Complete ? code : ReceiveCodes::ReplacementCharacter, escaped);
        q += scan == TScan::Complete ? length : 1;
    }
    p += q - (joined + held);
    return out;
}

// Decodes up to end or up to an unfinished sequence at the end, which is left at p.
uint8_t* TReceiveTextDecoder::DecodeRun(
    const TByte*& p, const TByte* end, uint8_t* out, std::vector<char16_t>& escaped)
{
    bool afterCR = FAfterCR;
    // Locals, which the stores through out (a byte pointer, so it may alias anything) cannot
    // touch: the loop keeps them in registers.
    const TByte* in = p;
    uint8_t* codes = out;
    const TByte* const lookAheadEnd = end - std::min<std::ptrdiff_t>(3, end - in);
    while (in < lookAheadEnd) {
        const TByte b = *in;
        const uint8_t single = Singles[b];
        if (single != Closer) {
            *codes++ = single;
            ++in;
            afterCR = false;
        } else if (b == '\r' || b == '\n') {
            if (!(b == '\n' && afterCR))
                *codes++ = '\n';
            afterCR = b == '\r';
            ++in;
        } else {
            afterCR = false;
            const int length = ValidLength(in);
            if (length == 0) {
                *codes++ = ReceiveCodes::Replacement;
                ++in;
            } else {
                codes = EmitOther(codes, CodePoint(in, length), escaped);
                in += length;
            }
        }
    }
    // The last bytes, where a sequence may be cut off by the end of the block.
    while (in < end) {
        if (*in == '\r' || *in == '\n') {
            if (!(*in == '\n' && afterCR))
                *codes++ = '\n';
            afterCR = *in++ == '\r';
            continue;
        }
        char32_t code = 0;
        int length = 0;
        const TScan scan = ScanSequence(in, end, code, length);
        if (scan == TScan::Incomplete)
            break;
        codes = EmitOther(
            codes, scan == TScan::Complete ? code : ReceiveCodes::ReplacementCharacter, escaped);
        afterCR = false;
        in += scan == TScan::Complete ? length : 1;
    }
    FAfterCR = afterCR;
    p = in;
    return codes;
}
