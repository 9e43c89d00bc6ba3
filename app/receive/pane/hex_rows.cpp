/*
 * Writes rows of hex and text into a sink, keeping a copy of the open row's bytes so that its text
 * column can be rebuilt. Append cuts that column off, writes the new hex in its place and puts the
 * column back. Between calls it remembers where the column starts and how long the sink was.
 * Restart touches only this state; the line break it calls for is written by the next Append.
 */
#include "app/receive/pane/hex_rows.h"

#include <algorithm>

namespace {

constexpr int OffsetColumns = 10; // 8 digits and 2 spaces
constexpr int TextGap = 1; // after the hex's own trailing space: two spaces, then '|'

QChar Shown(uint8_t byte)
{
    return byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar(u'.');
}

} // namespace

int THexRows::RowColumns(int bytes, bool offsets)
{
    return (offsets ? OffsetColumns : 0) + 3 * bytes + TextGap + bytes + 2;
}

int THexRows::BytesFitting(int columns, bool offsets)
{
    // A byte takes 4 columns, 3 of hex and 1 of text: 80 columns with offsets leave 80 - 13 = 67,
    // so 16 bytes fit, in a row of 77.
    const int room = columns - RowColumns(0, offsets);
    return std::clamp(room / 4, 1, THexRowsChoice::MostBytes);
}

void THexRows::Restart()
{
    FOffset = 0;
    FLineOpen = FRowCount > 0;
    FRowCount = 0;
}

void THexRows::Append(THexRowSink& sink, QByteArrayView bytes, int rowBytes, bool offsets)
{
    rowBytes = std::clamp(rowBytes, 1, THexRowsChoice::MostBytes);
    const bool continued = sink.Length() == FEnd;
    if (continued && FLineOpen)
        sink.AppendText(u"\n");
    FLineOpen = false;
    if (continued && FRowCount > 0) {
        sink.TruncateTo(FTail);
        // A narrower choice meanwhile ends the open row where it is.
        if (rowBytes != FRowBytes && FRowCount >= rowBytes) {
            // A row of 16 holding 10 bytes closes here when narrowed to 8, still padded for 16;
            // narrowed to 12 it stays open and takes two more.
            AppendTail(sink, true);
            FRowCount = 0;
        }
    } else {
        FRowCount = 0;
    }
    FAppendFrom = sink.Length();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    qsizetype left = bytes.size();
    while (left > 0) {
        if (FRowCount == 0)
            StartRow(sink, offsets);
        FRowBytes = std::max(rowBytes, FRowCount); // an open row is never narrowed below its bytes
        const int take = int(std::min<qsizetype>(left, FRowBytes - FRowCount));
        sink.AppendHex(QByteArrayView(data, take));
        std::copy(data, data + take, FRow.begin() + FRowCount);
        FRowCount += take;
        FOffset += quint64(take);
        data += take;
        left -= take;
        if (FRowCount == FRowBytes) {
            AppendTail(sink, true);
            FRowCount = 0;
        }
    }
    // Noted before the open row's text goes out, since the next Append cuts back to here.
    FTail = sink.Length();
    if (FRowCount > 0)
        AppendTail(sink, false);
    FEnd = sink.Length();
}

void THexRows::StartRow(THexRowSink& sink, bool offsets)
{
    if (!offsets)
        return;
    FText = QStringLiteral("%1  ").arg(FOffset, 8, 16, QLatin1Char('0'));
    sink.AppendText(FText);
}

// Pads a short row so that its text lines up with the full rows' above.
void THexRows::AppendTail(THexRowSink& sink, bool complete)
{
    FText.clear();
    FText.fill(u' ', 3 * (FRowBytes - FRowCount) + TextGap);
    FText += u'|';
    for (int i = 0; i < FRowCount; ++i)
        FText += Shown(FRow[std::size_t(i)]);
    FText += u'|';
    if (complete)
        FText += u'\n';
    sink.AppendText(FText);
}
