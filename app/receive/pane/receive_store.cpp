#include "app/receive/pane/receive_store.h"

#include <QChar>

#include <algorithm>

namespace {

constexpr int TabColumns = 8;

} // namespace

TCharAdvances::TCharAdvances(TMeasure measure)
    : FMeasure(std::move(measure))
{
    for (char32_t c = 0; c < 0x100; ++c)
        FLatin1[c] = std::max(1, FMeasure(c));
    for (int code = 0; code < 0x100; ++code) {
        const bool apart
            = code == ' ' || code == '\t' || code == '\n' || code == ReceiveCodes::Escape;
        FCodes[std::size_t(code)] = apart ? 0 : Of(ReceiveCodes::Units[std::size_t(code)]);
    }
}

int TCharAdvances::OfCodePoint(char32_t codePoint)
{
    if (codePoint <= 0xFFFF)
        return Of(char16_t(codePoint));
    auto it = FAstral.find(codePoint);
    if (it == FAstral.end())
        it = FAstral.emplace(codePoint, std::max(1, FMeasure(codePoint))).first;
    return it->second;
}

int TCharAdvances::Fill(char16_t unit)
{
    auto& page = FPages[unit >> 8];
    if (!page) {
        page = std::make_unique<TPage>();
        page->fill(-1);
    }
    return (*page)[unit & 0xFF] = std::max(1, FMeasure(unit));
}

void TRowStarts::PushBack(qsizetype start)
{
    const qsizetype high = start >> 32;
    if (high != (FHigh.empty() ? 0 : FHigh.back().High))
        FHigh.push_back({ Size(), high });
    FLow.push_back(uint32_t(start));
}

void TRowStarts::Clear()
{
    FLow.clear();
    FHigh.clear();
}

void TRowStarts::Resize(qsizetype size)
{
    FLow.resize(std::size_t(size));
    while (!FHigh.empty() && FHigh.back().Row >= size)
        FHigh.pop_back();
}

qsizetype TRowStarts::RowOf(qsizetype pos) const
{
    qsizetype first = 0;
    qsizetype count = Size();
    while (count > 0) {
        const qsizetype half = count / 2;
        if ((*this)[first + half] <= pos) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return std::max<qsizetype>(0, first - 1);
}

qsizetype TRowStarts::High(qsizetype row) const
{
    const auto after = std::upper_bound(FHigh.begin(), FHigh.end(), row,
        [](qsizetype r, const TStep& step) { return r < step.Row; });
    return after == FHigh.begin() ? 0 : std::prev(after)->High;
}

TReceiveStore::TReceiveStore(TCharAdvances::TMeasure measure, int wrapWidth)
    : FAdvances(std::move(measure))
    , FWidth(std::max(1, wrapWidth))
{
    FRowStarts.PushBack(0);
}

void TReceiveStore::Append(QStringView text)
{
    FText.Append(text);
    WrapFrom(FWrapped);
}

void TReceiveStore::AppendCodes(const uint8_t* codes, qsizetype n, const char16_t* escaped)
{
    FText.AppendCodes(codes, n, escaped);
    WrapFrom(FWrapped);
}

void TReceiveStore::AppendHex(QByteArrayView bytes)
{
    FText.AppendHex(bytes);
    WrapFrom(FWrapped);
}

void TReceiveStore::Clear()
{
    FText.Clear();
    Rewrap();
}

void TReceiveStore::TruncateTo(qsizetype pos)
{
    if (pos >= Length())
        return;
    FText.TruncateTo(pos);
    const qsizetype row = FRowStarts.RowOf(FText.Length());
    const qsizetype start = FRowStarts[row];
    FRowStarts.Resize(row + 1);
    // Wrapping the row again from its start places it as a wrap of the whole text would.
    FWrapped = start;
    FRowStart = start;
    FRowX = 0;
    FBreak = -1;
    FTailX = 0;
    WrapFrom(start);
}

void TReceiveStore::SetWrapWidth(int wrapWidth)
{
    wrapWidth = std::max(1, wrapWidth);
    if (wrapWidth == FWidth)
        return;
    FWidth = wrapWidth;
    Rewrap();
}

void TReceiveStore::SetMeasure(TCharAdvances::TMeasure measure)
{
    FAdvances = TCharAdvances(std::move(measure));
    Rewrap();
}

qsizetype TReceiveStore::DisplayedRowCount() const
{
    return RowCount() - (FRowStarts.Back() == Length() ? 1 : 0);
}

qsizetype TReceiveStore::RowEnd(qsizetype row) const
{
    const qsizetype start = RowStart(row);
    qsizetype end = row + 1 < RowCount() ? RowStart(row + 1) : Length();
    if (end > start && FText.At(end - 1) == u'\n')
        --end;
    return end;
}

qsizetype TReceiveStore::RowOf(qsizetype pos) const
{
    return FRowStarts.RowOf(pos);
}

void TReceiveStore::RowLayout(qsizetype row, QString& text, std::vector<int>& xs) const
{
    const qsizetype start = RowStart(row);
    text = FText.Mid(start, RowEnd(row) - start);
    xs.resize(std::size_t(text.size()) + 1);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    int x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        xs[std::size_t(i)] = x;
        const char16_t unit = units[i];
        if (unit == u'\t')
            x += TabAdvance(x);
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && QChar::isLowSurrogate(units[i + 1]))
            x += FAdvances.OfCodePoint(QChar::surrogateToUcs4(unit, units[i + 1]));
        else if (!(QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(units[i - 1])))
            x += FAdvances.Of(unit);
    }
    xs.back() = x;
}

void TReceiveStore::Rewrap()
{
    FRowStarts.Clear();
    FRowStarts.PushBack(0);
    FWrapped = 0;
    FRowStart = 0;
    FRowX = 0;
    FBreak = -1;
    FTailX = 0;
    WrapFrom(0);
}

void TReceiveStore::WrapFrom(qsizetype from)
{
    FText.ForEachSpan(from, Length(),
        [this](const uint8_t* codes, qsizetype n, qsizetype pos, const char16_t* escaped) {
            FWrapped = pos + WrapSpan(codes, n, pos, escaped);
        });
}

// Places the units of one span and returns how many were placed: all but a high surrogate that
// ends the text, whose width is known only once its low half arrives. The common case, a
// character that fits the row, stays in this loop with the row's state in registers.
qsizetype TReceiveStore::WrapSpan(
    const uint8_t* codes, qsizetype n, qsizetype pos, const char16_t* escaped)
{
    const std::array<int, 256>& advances = FAdvances.Codes();
    const int spaceAdvance = FAdvances.Latin1()[u' '];
    const int width = FWidth;
    int rowX = FRowX;
    int tailX = FTailX;
    qsizetype breakAt = FBreak;
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t code = codes[i];
        const int advance = advances[code];
        if (advance > 0 && rowX + advance <= width) {
            rowX += advance;
            tailX += advance;
            continue;
        }
        if (code == u' ' && rowX <= width) {
            rowX += spaceAdvance;
            breakAt = pos + i + 1;
            tailX = 0;
            continue;
        }
        FRowX = rowX;
        FTailX = tailX;
        FBreak = breakAt;
        const char16_t unit = code == ReceiveCodes::Escape ? *escaped++ : ReceiveCodes::Units[code];
        if (!PlaceUnit(unit, pos + i))
            return i;
        rowX = FRowX;
        tailX = FTailX;
        breakAt = FBreak;
    }
    FRowX = rowX;
    FTailX = tailX;
    FBreak = breakAt;
    return n;
}

// Places any unit; false for a high surrogate that ends the text so far.
bool TReceiveStore::PlaceUnit(char16_t unit, qsizetype pos)
{
    if (unit == u'\n') {
        EndLine(pos);
    } else if (unit == u' ' || unit == u'\t') {
        PlaceSpace(pos, unit == u'\t');
    } else if (!QChar::isSurrogate(unit)) {
        Place(pos, FAdvances.Of(unit));
    } else {
        const int advance = PairAdvance(pos);
        if (advance < 0)
            return false;
        Place(pos, advance);
    }
    return true;
}

// Width of the surrogate at pos: a whole pair's width on its high half, nothing on its low half,
// -1 for a high half that ends the text so far.
int TReceiveStore::PairAdvance(qsizetype pos)
{
    const char16_t unit = FText.At(pos);
    if (QChar::isHighSurrogate(unit)) {
        if (pos + 1 == Length())
            return -1;
        const char16_t low = FText.At(pos + 1);
        if (QChar::isLowSurrogate(low))
            return FAdvances.OfCodePoint(QChar::surrogateToUcs4(unit, low));
    } else if (pos > 0 && QChar::isHighSurrogate(FText.At(pos - 1))) {
        return 0;
    }
    return FAdvances.Of(unit);
}

int TReceiveStore::TabAdvance(int x) const
{
    int stop = TabColumns * FAdvances.Latin1()[u' '];
    if (stop <= 0)
        stop = TabColumns * TCharAdvances::Units;
    return stop - x % stop;
}

void TReceiveStore::EndLine(qsizetype pos)
{
    StartRow(pos + 1, 0);
    FTailX = 0;
}

void TReceiveStore::StartRow(qsizetype start, int x)
{
    FRowStart = start;
    FRowStarts.PushBack(start);
    FRowX = x;
    FBreak = -1;
}

// One space or tab may hang past the edge; a further one starts the next row, so that even a
// flood of spaces fills rows (and "Auto Clear" still sees them).
void TReceiveStore::PlaceSpace(qsizetype pos, bool tab)
{
    if (FRowX > FWidth && pos > FRowStart)
        StartRow(pos, 0);
    FRowX += tab ? TabAdvance(FRowX) : FAdvances.Of(u' ');
    FBreak = pos + 1;
    FTailX = 0;
}

// A character that does not fit moves to a new row, together with the part of its word already
// in this row when the row has a space or tab to break after. A character that alone is wider
// than a row keeps a row to itself. Only the low half of a surrogate pair has no width.
void TReceiveStore::Place(qsizetype pos, int advance)
{
    if (advance > 0 && FRowX + advance > FWidth && pos > FRowStart) {
        if (FBreak >= 0)
            StartRow(FBreak, FTailX);
        if (FRowX + advance > FWidth && pos > FRowStart)
            StartRow(pos, 0);
    }
    FRowX += advance;
    FTailX += advance;
}
