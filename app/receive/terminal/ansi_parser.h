#pragma once

// Reads what a line-oriented shell sends: text, colours (SGR) and the few controls that edit the
// current line. Fed blocks as they arrive, cut anywhere; the result never depends on where the
// cuts fall. Every other sequence (other CSI, OSC, DCS, charset selection) is consumed whole and
// never shows as text. State is bounded: a sequence longer than MaxSequence bytes is dropped,
// counted, and the bytes after it are read as text again.

#include <QByteArrayView>

#include <cstdint>

// A colour as asked for: the terminal's default, an index into the 256-colour palette, or RGB.
struct TTermColour {
    enum class TKind : uint8_t { Default, Indexed, Rgb };
    static constexpr uint32_t Pack(TKind kind, uint32_t value)
    {
        return uint32_t(kind) << 24 | (value & 0xFFFFFF);
    }
    static TKind KindOf(uint32_t colour) { return TKind(colour >> 24); }
    static uint32_t ValueOf(uint32_t colour) { return colour & 0xFFFFFF; }
};

// The attributes of a run of text.
struct TSgr {
    enum TFlag : uint8_t {
        Bold = 1,
        Faint = 2,
        Italic = 4,
        Underline = 8,
        Inverse = 16,
        Sent = 32, // our own bytes echoed by "Show sent", not an SGR attribute
    };
    uint32_t Fg = 0; // TTermColour::Pack form; 0 is the default
    uint32_t Bg = 0;
    uint8_t Flags = 0;

    bool IsDefault() const { return Fg == 0 && Bg == 0 && Flags == 0; }
    friend bool operator==(const TSgr&, const TSgr&) = default;
};

// Edits of the current line, and clearing the screen.
enum class TLineEdit : uint8_t {
    CarriageReturn, // to column 0
    LineFeed, // ends the line
    Backspace, // one column back
    EraseRight, // ESC[K, ESC[0K: from the cursor to the end
    EraseLeft, // ESC[1K: from the start to the cursor, inclusive
    EraseLine, // ESC[2K
    Forward, // ESC[nC
    Back, // ESC[nD
    Column, // ESC[nG: to column n - 1
    ClearScreen, // ESC[2J, ESC[3J
};

class TAnsiSink {
public:
    virtual ~TAnsiSink() = default;
    // Bytes to show: printable ASCII, UTF-8 (not decoded here), tab and the controls that show
    // as their pictures. Never empty; never CR, LF, BS or ESC.
    virtual void Text(QByteArrayView bytes) = 0;
    virtual void Attributes(const TSgr& sgr) = 0;
    // n: the count or column, at least 1 for moves; 0 where none applies.
    virtual void Edit(TLineEdit edit, int n) = 0;
};

class TAnsiParser {
public:
    static constexpr int MaxSequence = 256;
    static constexpr int MaxParameter = 9999;
    static constexpr int MaxParameters = 32;

    void Feed(QByteArrayView bytes, TAnsiSink& sink);
    // Sequences dropped for being longer than MaxSequence.
    uint64_t Dropped() const { return FDropped; }
    const TSgr& Attributes() const { return FSgr; }
    // Back to text with default attributes, as at the start of a stream.
    void Reset();

private:
    enum class TState : uint8_t {
        Ground,
        Escape, // after ESC
        EscapeIntermediate, // ESC, then 0x20-0x2F: charset selection and the like
        Csi, // ESC [
        String, // OSC, DCS, SOS, PM, APC: up to BEL or ESC backslash
        StringEscape, // ESC seen inside a string
    };

    const unsigned char* Ground(const unsigned char* p, const unsigned char* end, TAnsiSink& sink);
    void Control(unsigned char byte, TAnsiSink& sink);
    void Step(unsigned char byte, TAnsiSink& sink);
    void StartSequence(TState state);
    void EscapeByte(unsigned char byte, TAnsiSink& sink);
    void CsiByte(unsigned char byte, TAnsiSink& sink);
    void StringByte(unsigned char byte, TAnsiSink& sink);
    void DispatchCsi(unsigned char final, TAnsiSink& sink);
    void ApplySgr(TAnsiSink& sink);
    int ExtendedColour(int i, uint32_t& colour) const;
    // True when parameter i came after a colon: a sub-parameter of the one before.
    bool IsSub(int i) const;
    int Parameter(int i, int absent) const;

    TState FState = TState::Ground;
    int FLength = 0; // bytes of the sequence so far
    bool FOsc = false; // the string is an OSC, which also ends at a line end
    bool FPrivate = false; // a CSI with a marker (<=>?) or an intermediate byte
    int FCount = 0; // parameters, the one being read included
    int FParameters[MaxParameters] = {};
    bool FGiven[MaxParameters] = {};
    bool FSub[MaxParameters] = {};
    TSgr FSgr;
    uint64_t FDropped = 0;
};
