#pragma once

// The receive pane's text broken into display rows. Lines end at '\n'; a line wider than the wrap
// width continues on further rows, broken after the last space or tab in the row (one may hang
// past the edge), or anywhere when a row holds no such break. Wrapping is incremental: an append
// only places the new characters after the open last row, so its cost does not depend on how much
// text the pane already holds. Widths are in 1/64 pixel, from a measuring function, so this part
// runs without any painting.

#include "app/receive/pane/receive_text.h"

#include <QString>
#include <QStringView>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// Advance widths of characters, measured once each and cached (Latin-1 and the one-byte form's
// codes in flat tables).
class TCharAdvances {
public:
    // Widths are in 1/Units pixel.
    static constexpr int Units = 64;
    // Width of one character (a BMP unit or a whole surrogate pair) in 1/64 pixel; a width below
    // 1 counts as 1, so that even a run of zero-width characters wraps.
    using TMeasure = std::function<int(char32_t)>;

    explicit TCharAdvances(TMeasure measure);

    int Of(char16_t unit)
    {
        if (unit < 0x100)
            return FLatin1[unit];
        const auto& page = FPages[unit >> 8];
        if (page && (*page)[unit & 0xFF] >= 0)
            return (*page)[unit & 0xFF];
        return Fill(unit);
    }
    int OfCodePoint(char32_t codePoint);
    const std::array<int, 256>& Latin1() const { return FLatin1; }
    // The width of each code's character; 0 for the codes a wrap treats apart: space, tab, line
    // feed and Escape.
    const std::array<int, 256>& Codes() const { return FCodes; }

private:
    using TPage = std::array<int, 256>;
    int Fill(char16_t unit);

    TMeasure FMeasure;
    TPage FLatin1 {};
    TPage FCodes {};
    std::array<std::unique_ptr<TPage>, 256> FPages;
    std::unordered_map<char32_t, int> FAstral;
};

// Row start positions, ascending, in four bytes per row: the low 32 bits of each, and the rows at
// which the high part steps up (none below 4 Gi units).
class TRowStarts {
public:
    qsizetype Size() const { return qsizetype(FLow.size()); }
    qsizetype operator[](qsizetype row) const
    {
        const qsizetype low = FLow[std::size_t(row)];
        return FHigh.empty() || row < FHigh.front().Row ? low : (High(row) << 32) | low;
    }
    qsizetype Back() const { return (*this)[Size() - 1]; }
    void PushBack(qsizetype start);
    void Clear();
    // Keeps the first `size` rows.
    void Resize(qsizetype size);
    // The last row starting at or before pos (0 when none does).
    qsizetype RowOf(qsizetype pos) const;

private:
    struct TStep {
        qsizetype Row;
        qsizetype High;
    };
    qsizetype High(qsizetype row) const;

    std::deque<uint32_t> FLow;
    std::vector<TStep> FHigh;
};

class TReceiveStore {
public:
    // wrapWidth: room for a row in 1/64 pixel (at least 1 is used).
    TReceiveStore(TCharAdvances::TMeasure measure, int wrapWidth);

    void Append(QStringView text);
    // See TReceiveText::AppendCodes and AppendHex.
    void AppendCodes(const uint8_t* codes, qsizetype n, const char16_t* escaped);
    void AppendHex(QByteArrayView bytes);
    void Clear();
    // Drops the text from pos on and rewraps the row it ended in.
    void TruncateTo(qsizetype pos);
    // Rewraps the whole text when the width or the measure changes.
    void SetWrapWidth(int wrapWidth);
    void SetMeasure(TCharAdvances::TMeasure measure);
    int WrapWidth() const { return FWidth; }

    qsizetype Length() const { return FText.Length(); }
    char16_t At(qsizetype pos) const { return FText.At(pos); }
    QString Mid(qsizetype pos, qsizetype count) const { return FText.Mid(pos, count); }
    QString Text() const { return FText.Mid(0, FText.Length()); }
    const TReceiveText& Content() const { return FText; }

    // All rows, the empty row after a final '\n' (where the caret sits) included; never 0.
    qsizetype RowCount() const { return FRowStarts.Size(); }
    // Rows as the pane shows them: an empty last row is not counted, so an empty text has 0.
    qsizetype DisplayedRowCount() const;
    qsizetype RowStart(qsizetype row) const { return FRowStarts[row]; }
    // End of the row's characters, its closing '\n' excluded.
    qsizetype RowEnd(qsizetype row) const;
    // The row holding pos; a position between two rows of a wrapped line belongs to the later.
    qsizetype RowOf(qsizetype pos) const;
    // The row's characters (no '\n') and the x of each one's left edge, plus the row's right
    // edge, in 1/64 pixel: xs.size() == text.size() + 1.
    void RowLayout(qsizetype row, QString& text, std::vector<int>& xs) const;

private:
    void Rewrap();
    void WrapFrom(qsizetype from);
    qsizetype WrapSpan(const uint8_t* codes, qsizetype n, qsizetype pos, const char16_t* escaped);
    bool PlaceUnit(char16_t unit, qsizetype pos);
    int PairAdvance(qsizetype pos);
    int TabAdvance(int x) const;
    void Place(qsizetype pos, int advance);
    void PlaceSpace(qsizetype pos, bool tab);
    void StartRow(qsizetype start, int x);
    void EndLine(qsizetype pos);

    TReceiveText FText;
    mutable TCharAdvances FAdvances;
    int FWidth;
    // Start of every row; row 0 starts at 0.
    TRowStarts FRowStarts;
    // Wrap state of the open (last) row, so the next append continues exactly where a wrap of the
    // whole text would be.
    qsizetype FWrapped = 0; // units [0, FWrapped) are placed
    qsizetype FRowStart = 0; // start of the open row
    int FRowX = 0; // width of the open row
    qsizetype FBreak = -1; // position after the open row's last space or tab, or -1
    int FTailX = 0; // width from FBreak to FWrapped
};
