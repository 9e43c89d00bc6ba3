#include "app/receive/terminal/ansi_parser.h"

#include <algorithm>
#include <array>

namespace {

using TByte = unsigned char;

constexpr TByte Esc = 0x1B;
constexpr TByte Bel = 0x07;
constexpr TByte Can = 0x18;
constexpr TByte Sub = 0x1A;

// Bytes that end a run of text in the ground state: the controls that act or vanish, and ESC.
// Terminals show nothing for NUL, BEL, SO, SI and DEL; VT and FF move down as LF does.
constexpr std::array<bool, 256> MakeStops()
{
    std::array<bool, 256> stops {};
    for (const TByte b : { 0x00, 0x07, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x1B, 0x7F })
        stops[b] = true;
    return stops;
}

constexpr std::array<bool, 256> Stops = MakeStops();

} // namespace

void TAnsiParser::Reset()
{
    FState = TState::Ground;
    FLength = 0;
    FSgr = {};
}

void TAnsiParser::Feed(QByteArrayView bytes, TAnsiSink& sink)
{
    const TByte* p = reinterpret_cast<const TByte*>(bytes.data());
    const TByte* const end = p + bytes.size();
    while (p < end) {
        if (FState == TState::Ground)
            p = Ground(p, end, sink);
        else
            Step(*p++, sink);
    }
}

// Hands over the text up to the next byte that needs a look, and acts on that byte.
const TByte* TAnsiParser::Ground(const TByte* p, const TByte* end, TAnsiSink& sink)
{
    const TByte* run = p;
    while (p < end && !Stops[*p])
        ++p;
    if (p > run)
        sink.Text(QByteArrayView(reinterpret_cast<const char*>(run), p - run));
    if (p < end)
        Control(*p++, sink);
    return p;
}

// A control byte in the ground state, or one met inside a CSI or ESC sequence (where terminals
// act on it and go on with the sequence).
void TAnsiParser::Control(TByte byte, TAnsiSink& sink)
{
    switch (byte) {
    case '\r':
        sink.Edit(TLineEdit::CarriageReturn, 0);
        break;
    case '\n':
    case 0x0B:
    case 0x0C:
        sink.Edit(TLineEdit::LineFeed, 0);
        break;
    case 0x08:
        sink.Edit(TLineEdit::Backspace, 1);
        break;
    case Esc:
        StartSequence(TState::Escape);
        break;
    default:
        break; // NUL, BEL, SO, SI, DEL: nothing to show
    }
}

void TAnsiParser::StartSequence(TState state)
{
    FState = state;
    FLength = 1;
}

void TAnsiParser::Step(TByte byte, TAnsiSink& sink)
{
    if (++FLength > MaxSequence) {
        ++FDropped;
        FState = TState::Ground;
        return;
    }
    if (FState == TState::String || FState == TState::StringEscape) {
        StringByte(byte, sink);
        return;
    }
    if (byte == Can || byte == Sub) {
        FState = TState::Ground;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) {
        Control(byte, sink);
        return;
    }
    if (byte >= 0x80) {
        // Not part of any sequence: the sequence was broken off, and the byte is text.
        FState = TState::Ground;
        const char text = char(byte);
        sink.Text(QByteArrayView(&text, 1));
        return;
    }
    if (FState == TState::Csi)
        CsiByte(byte, sink);
    else
        EscapeByte(byte, sink);
}

void TAnsiParser::EscapeByte(TByte byte, TAnsiSink&)
{
    if (byte >= 0x20 && byte < 0x30) {
        FState = TState::EscapeIntermediate;
        return;
    }
    if (FState == TState::EscapeIntermediate) {
        FState = TState::Ground;
        return;
    }
    switch (byte) {
    case '[':
        FState = TState::Csi;
        FCount = 0;
        FPrivate = false;
        break;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
        FState = TState::String;
        FOsc = byte == ']';
        break;
    default:
        FState = TState::Ground; // a two-byte sequence: ESC 7, ESC M, ESC c ...
        break;
    }
}

void TAnsiParser::CsiByte(TByte byte, TAnsiSink& sink)
{
    const bool digit = byte >= '0' && byte <= '9';
    if ((digit || byte == ';' || byte == ':') && FCount == 0) {
        FCount = 1;
        FGiven[0] = false;
        FSub[0] = false;
    }
    if (digit) {
        const int i = FCount - 1;
        if (i < MaxParameters) {
            // Clamped as read, so a parameter of any length stays in range.
            FParameters[i] = FGiven[i] ? std::min(MaxParameter, FParameters[i] * 10 + (byte - '0'))
                                       : byte - '0';
            FGiven[i] = true;
        }
    } else if (byte == ';' || byte == ':') {
        if (FCount < MaxParameters) {
            FGiven[FCount] = false;
            FSub[FCount] = byte == ':';
        }
        ++FCount;
    } else if (byte < 0x40) {
        FPrivate = true; // a marker (<=>?) or an intermediate byte: modes this pane does not have
    } else {
        FState = TState::Ground;
        DispatchCsi(byte, sink);
    }
}

void TAnsiParser::StringByte(TByte byte, TAnsiSink& sink)
{
    if (FState == TState::StringEscape) {
        // ESC backslash ends the string; ESC and anything else ends it too and starts anew.
        FState = TState::Ground;
        if (byte != '\\') {
            StartSequence(TState::Escape);
            Step(byte, sink);
        }
        return;
    }
    if (byte == Esc) {
        FState = TState::StringEscape;
    } else if (byte == Bel || byte == Can || byte == Sub) {
        FState = TState::Ground;
    } else if (FOsc && (byte == '\r' || byte == '\n')) {
        // An unterminated title ends at the line end, which still acts.
        FState = TState::Ground;
        Control(byte, sink);
    }
}

int TAnsiParser::Parameter(int i, int absent) const
{
    if (i >= FCount || i >= MaxParameters || !FGiven[i])
        return absent;
    return FParameters[i];
}

void TAnsiParser::DispatchCsi(TByte final, TAnsiSink& sink)
{
    if (FCount > MaxParameters)
        FCount = MaxParameters;
    if (FPrivate)
        return;
    const int n = Parameter(0, 0);
    switch (final) {
    case 'm':
        ApplySgr(sink);
        break;
    case 'K':
        if (n <= 2)
            sink.Edit(n == 0 ? TLineEdit::EraseRight
                    : n == 1 ? TLineEdit::EraseLeft
                             : TLineEdit::EraseLine,
                0);
        break;
    case 'C':
        sink.Edit(TLineEdit::Forward, std::max(1, n));
        break;
    case 'D':
        sink.Edit(TLineEdit::Back, std::max(1, n));
        break;
    case 'G':
        sink.Edit(TLineEdit::Column, std::max(1, n));
        break;
    case 'J':
        if (n == 2 || n == 3)
            sink.Edit(TLineEdit::ClearScreen, 0);
        break;
    default:
        break;
    }
}

bool TAnsiParser::IsSub(int i) const
{
    return i < FCount && i < MaxParameters && FSub[i];
}

// 38/48 followed by 5;n or 2;r;g;b: the colour, and how many parameters it took after the 38.
// In the colon form (38:5:n, 38:2:cs:r:g:b, 38:2::r:g:b) the colour is its sub-parameters, with
// the colour space among them when there are five, and 38:2:r:g:b read as without it.
int TAnsiParser::ExtendedColour(int i, uint32_t& colour) const
{
    using TKind = TTermColour::TKind;
    const int kind = Parameter(i + 1, -1);
    if (IsSub(i + 1)) {
        int subs = 1;
        while (IsSub(i + 1 + subs))
            ++subs;
        const auto c = [this, i](int k) { return uint32_t(std::min(255, Parameter(i + k, 0))); };
        if (kind == 5 && subs >= 2)
            colour = TTermColour::Pack(TKind::Indexed, c(2));
        else if (kind == 2 && subs >= 4) {
            const int r = subs >= 5 ? 3 : 2;
            colour = TTermColour::Pack(TKind::Rgb, c(r) << 16 | c(r + 1) << 8 | c(r + 2));
        }
        return subs;
    }
    if (kind == 5 && i + 2 < FCount) {
        colour = TTermColour::Pack(TKind::Indexed, uint32_t(std::min(255, Parameter(i + 2, 0))));
        return 2;
    }
    if (kind == 2 && i + 4 < FCount) {
        const auto c = [this, i](int k) { return uint32_t(std::min(255, Parameter(i + k, 0))); };
        colour = TTermColour::Pack(TKind::Rgb, c(2) << 16 | c(3) << 8 | c(4));
        return 4;
    }
    return FCount - i - 1; // malformed: the rest of the sequence is spent
}

void TAnsiParser::ApplySgr(TAnsiSink& sink)
{
    using TKind = TTermColour::TKind;
    const TSgr before = FSgr;
    const int count = std::max(1, FCount);
    for (int i = 0; i < count; ++i) {
        const int p = Parameter(i, 0);
        if (p == 0)
            FSgr = {};
        else if (p == 1)
            FSgr.Flags |= TSgr::Bold;
        else if (p == 2)
            FSgr.Flags |= TSgr::Faint;
        else if (p == 3)
            FSgr.Flags |= TSgr::Italic;
        else if (p == 4)
            FSgr.Flags |= TSgr::Underline;
        else if (p == 7)
            FSgr.Flags |= TSgr::Inverse;
        else if (p == 22)
            FSgr.Flags &= uint8_t(~(TSgr::Bold | TSgr::Faint));
        else if (p == 23)
            FSgr.Flags &= uint8_t(~TSgr::Italic);
        else if (p == 24)
            FSgr.Flags &= uint8_t(~TSgr::Underline);
        else if (p == 27)
            FSgr.Flags &= uint8_t(~TSgr::Inverse);
        else if (p >= 30 && p <= 37)
            FSgr.Fg = TTermColour::Pack(TKind::Indexed, uint32_t(p - 30));
        else if (p >= 90 && p <= 97)
            FSgr.Fg = TTermColour::Pack(TKind::Indexed, uint32_t(p - 90 + 8));
        else if (p >= 40 && p <= 47)
            FSgr.Bg = TTermColour::Pack(TKind::Indexed, uint32_t(p - 40));
        else if (p >= 100 && p <= 107)
            FSgr.Bg = TTermColour::Pack(TKind::Indexed, uint32_t(p - 100 + 8));
        else if (p == 39)
            FSgr.Fg = 0;
        else if (p == 49)
            FSgr.Bg = 0;
        else if (p == 38)
            i += ExtendedColour(i, FSgr.Fg);
        else if (p == 48)
            i += ExtendedColour(i, FSgr.Bg);
        // Sub-parameters not read above (4:3, a curly underline) are never attributes of
        // their own.
        while (IsSub(i + 1))
            ++i;
    }
    if (!(FSgr == before))
        sink.Attributes(FSgr);
}
