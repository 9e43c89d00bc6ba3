#pragma once

// The line terminal mode is receiving: characters in the pane's one-byte form with a style
// each, a cursor that CR, BS and the cursor moves place, and the first column changed since the
// line was last shown, so that only the changed end is written to the pane again.

#include "app/receive/terminal/ansi_parser.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

class TTerminalLine {
public:
    // A longer line is ended where it reaches this width, so a rewrite stays bounded.
    static constexpr qsizetype MaxColumns = 4096;

    // Writes a character (a code, and its unit when the code is Escape) at the cursor and moves
    // the cursor on; moves past the end fill with spaces. The cursor must be below MaxColumns.
    void Put(uint8_t code, char16_t unit, uint16_t style)
    {
        if (FCursor == Size()) {
            FCodes.push_back(code);
            FUnits.push_back(unit);
            FStyles.push_back(style);
            ++FCursor;
            return;
        }
        PutInside(code, unit, style);
    }
    // Every edit but LineFeed and ClearScreen, which end or clear the line from outside.
    void Edit(TLineEdit edit, int n);
    // Empties the line and puts the cursor at column 0.
    void Clear();
    // Forgets the characters but keeps the cursor, for a line whose shown part is gone.
    void Forget();

    qsizetype Size() const { return qsizetype(FCodes.size()); }
    qsizetype Cursor() const { return FCursor; }
    // The first column changed since MarkShown; Size() when none.
    qsizetype ChangedFrom() const { return std::min(FChanged, Size()); }
    void MarkShown() { FChanged = Size(); }

    const std::vector<uint8_t>& Codes() const { return FCodes; }
    const std::vector<char16_t>& Units() const { return FUnits; }
    const std::vector<uint16_t>& Styles() const { return FStyles; }

private:
    void PutInside(uint8_t code, char16_t unit, uint16_t style);
    void Fill(qsizetype from, qsizetype to);
    void Truncate(qsizetype size);

    std::vector<uint8_t> FCodes;
    std::vector<char16_t> FUnits; // meaningful where the code is Escape
    std::vector<uint16_t> FStyles;
    qsizetype FCursor = 0;
    qsizetype FChanged = 0;
};
