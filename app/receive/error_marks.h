#pragma once
// Where the bytes that came with a line error show in the text a received block adds to the
// receive pane, so the pane can mark them.

#include "app/receive/receive_decoder.h"

#include <QByteArrayView>

#include <cstdint>
#include <utility>
#include <vector>

struct TErrorSpans {
    std::vector<std::pair<qsizetype, qsizetype>>
        Spans; // [from, to) from the block's first character
    qsizetype Length = 0; // of all the text the block adds
};

// In hex display ("41 42 "): the two digits of each byte at `offsets` (ascending; offsets past the
// block are dropped).
TErrorSpans HexErrorSpans(qsizetype byteCount, const std::vector<uint32_t>& offsets);

// In text display, decoding the block with `decoder`, a copy of the pane's decoder as it stood
// before the block: the characters each byte at `offsets` brought out (a byte held back as the
// start of a sequence marks the character that follows it).
TErrorSpans TextErrorSpans(
    TReceiveTextDecoder decoder, QByteArrayView bytes, const std::vector<uint32_t>& offsets);

// The spans of a block whose text got `length` units inserted before each of `positions`
// (ascending, in units of the text before the insertions).
void ShiftForInsertions(
    TErrorSpans& spans, const std::vector<qsizetype>& positions, qsizetype length);
