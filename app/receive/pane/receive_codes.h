#pragma once

// The receive pane's one-byte form: each stored byte (a code) stands for one UTF-16 unit of the
// pane's text through a fixed table, so binary data shown as text stays one byte per character.
// Printable ASCII, tab and line feed stand for themselves, the other C0 codes and 0x7F for their
// control pictures, 0x80 for U+FFFD and 0x81-0xFF for the Latin-1 characters of the same value.
// Every other unit is stored as the code Escape, with the unit itself kept beside the codes.

#include <array>
#include <cstdint>

namespace ReceiveCodes {

// The control picture of CR never shows (a received CR breaks the line), so its code is free.
constexpr uint8_t Escape = 0x0D;
constexpr uint8_t Replacement = 0x80;
constexpr char16_t ReplacementCharacter = 0xFFFD;

constexpr char16_t UnitOf(uint8_t code)
{
    if (code == u'\t' || code == u'\n' || (code >= 0x20 && code < 0x7F) || code > Replacement)
        return code;
    if (code < 0x20)
        return char16_t(0x2400 + code);
    if (code == 0x7F)
        return 0x2421;
    return ReplacementCharacter; // Replacement, and Escape, which is never read through here
}

constexpr std::array<char16_t, 256> MakeUnits()
{
    std::array<char16_t, 256> units {};
    for (int code = 0; code < 256; ++code)
        units[std::size_t(code)] = UnitOf(uint8_t(code));
    return units;
}

inline constexpr std::array<char16_t, 256> Units = MakeUnits();

// The code that stands for `unit`, or Escape when none does.
constexpr uint8_t CodeOf(char16_t unit)
{
    if (unit < 0x100) {
        const bool own
            = unit == u'\t' || unit == u'\n' || (unit >= 0x20 && unit < 0x7F) || unit > Replacement;
        return own ? uint8_t(unit) : Escape;
    }
    if (unit >= 0x2400 && unit < 0x2420 && unit != 0x2409 && unit != 0x240A && unit != 0x240D)
        return uint8_t(unit - 0x2400);
    if (unit == 0x2421)
        return 0x7F;
    return unit == ReplacementCharacter ? Replacement : Escape;
}

} // namespace ReceiveCodes
