#include "app/receive/error_marks.h"

#include <algorithm>

TErrorSpans HexErrorSpans(qsizetype byteCount, const std::vector<uint32_t>& offsets)
{
    TErrorSpans result;
    result.Length = 3 * byteCount;
    for (const uint32_t offset : offsets)
        if (qsizetype(offset) < byteCount
            && (result.Spans.empty() || result.Spans.back().first != 3 * qsizetype(offset)))
            result.Spans.emplace_back(3 * qsizetype(offset), 3 * qsizetype(offset) + 2);
    return result;
}

TErrorSpans TextErrorSpans(
    TReceiveTextDecoder decoder, QByteArrayView bytes, const std::vector<uint32_t>& offsets)
{
    TErrorSpans result;
    qsizetype consumed = 0;
    for (const uint32_t offset : offsets) {
        if (qsizetype(offset) >= bytes.size())
            break;
        if (qsizetype(offset) < consumed)
            continue; // a second error on a byte already marked
        result.Length += decoder.Decode(bytes.sliced(consumed, offset - consumed)).size();
        const qsizetype from = result.Length;
        result.Length += decoder.Decode(bytes.sliced(offset, 1)).size();
        consumed = offset + 1;
        result.Spans.emplace_back(from, std::max(result.Length, from + 1));
    }
    result.Length += decoder.Decode(bytes.sliced(consumed)).size();
    // A mark on a character still held back at the block's end has nothing to mark yet.
    while (!result.Spans.empty() && result.Spans.back().first >= result.Length)
        result.Spans.pop_back();
    for (auto& span : result.Spans)
        span.second = std::min(span.second, result.Length);
    return result;
}

void ShiftForInsertions(
    TErrorSpans& spans, const std::vector<qsizetype>& positions, qsizetype length)
{
    const auto before = [&](qsizetype pos, bool atToo) {
        const auto end = atToo ? std::upper_bound(positions.begin(), positions.end(), pos)
                               : std::lower_bound(positions.begin(), positions.end(), pos);
        return length * qsizetype(end - positions.begin());
    };
    for (auto& [from, to] : spans.Spans) {
        // An insertion at a span's start goes before it; one at its end stays after it.
        to += before(to, false);
        from += before(from, true);
    }
    spans.Length += length * qsizetype(positions.size());
}
