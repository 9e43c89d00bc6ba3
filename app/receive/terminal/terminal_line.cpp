/*
 * Keeps the open line in three vectors of equal length, holding a code, a unit and a style for
 * each column. Writes and erasures pull FChanged down to the leftmost column they touch, which
 * tells the caller where to start showing the line again. Cursor moves leave the characters alone
 * and may go past the end; the gap is filled only once something is written there.
 */
#include "app/receive/terminal/terminal_line.h"

#include "app/receive/pane/receive_codes.h"

#include <QChar>

#include <algorithm>

void TTerminalLine::PutInside(uint8_t code, char16_t unit, uint16_t style)
{
    // With 3 characters and the cursor at 10, columns 3 to 9 become spaces and Put then appends at
    // column 10.
    if (FCursor > Size())
        Fill(Size(), FCursor);
    if (FCursor == Size()) {
        Put(code, unit, style);
        return;
    }
    const auto at = std::size_t(FCursor);
    FCodes[at] = code;
    FUnits[at] = unit;
    FStyles[at] = style;
    FChanged = std::min(FChanged, FCursor);
    ++FCursor;
}

void TTerminalLine::Fill(qsizetype from, qsizetype to)
{
    if (to > Size()) {
        FCodes.resize(std::size_t(to));
        FUnits.resize(std::size_t(to));
        FStyles.resize(std::size_t(to));
    }
    // Units are left as they are, since they count only where the code is Escape.
    std::fill(FCodes.begin() + from, FCodes.begin() + to, uint8_t(' '));
    std::fill(FStyles.begin() + from, FStyles.begin() + to, uint16_t(0));
    FChanged = std::min(FChanged, from);
}

void TTerminalLine::Truncate(qsizetype size)
{
    if (size >= Size())
        return;
    FCodes.resize(std::size_t(size));
    FUnits.resize(std::size_t(size));
    FStyles.resize(std::size_t(size));
    // If six columns are shown, the line is cut to two and four are added, FChanged left at 6
    // would hide the new ones.
    FChanged = std::min(FChanged, size);
}

void TTerminalLine::Edit(TLineEdit edit, int n)
{
    const qsizetype last = MaxColumns - 1;
    switch (edit) {
    case TLineEdit::CarriageReturn:
        FCursor = 0;
        break;
    case TLineEdit::Backspace:
    case TLineEdit::Back:
        FCursor = std::max<qsizetype>(0, FCursor - n);
        // Never between the halves of a surrogate pair.
        if (FCursor > 0 && FCursor < Size() && FCodes[std::size_t(FCursor)] == ReceiveCodes::Escape
            && QChar::isLowSurrogate(FUnits[std::size_t(FCursor)]))
            --FCursor;
        break;
    case TLineEdit::Forward:
        // Stops at column 4095, because Put needs a cursor below MaxColumns.
        FCursor = std::min(last, FCursor + n);
        break;
    case TLineEdit::Column:
        // `n` counts from 1, so column 1 is index 0.
        FCursor = std::min<qsizetype>(last, n - 1);
        break;
    case TLineEdit::EraseRight:
        Truncate(FCursor);
        break;
    case TLineEdit::EraseLeft:
        // The column under the cursor is erased too, but the line never grows for it.
        Fill(0, std::min(Size(), FCursor + 1));
        break;
    case TLineEdit::EraseLine:
        // The cursor stays, so the next character is put at its old column with spaces before it.
        Truncate(0);
        break;
    case TLineEdit::LineFeed:
    case TLineEdit::ClearScreen:
        break;
    }
}

void TTerminalLine::Clear()
{
    Forget();
    FCursor = 0;
}

void TTerminalLine::Forget()
{
    FCodes.clear();
    FUnits.clear();
    FStyles.clear();
    FChanged = 0;
}
