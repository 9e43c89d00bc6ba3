#pragma once
// Decodes the terminal's in-band line-error marking (PARMRK): 0xFF 0xFF is a data byte 0xFF,
// 0xFF 0x00 X is a byte X received with a framing or parity error, 0xFF 0x00 0x00 a break.
// A sequence may be split across reads: the decoder keeps where it stopped.

#include "serial/comm_messages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TLineMarkDecoder {
public:
    // Decodes `count` raw bytes at `data` in place and returns how many data bytes are left
    // there. Each mark is appended to `marks`, its Offset `base` plus its place in the output;
    // a byte with an error is marked Framing (the caller may tell parity apart). With
    // `dropNull`, plain zero bytes are dropped, as the reader drops them without marking.
    size_t Decode(uint8_t* data, size_t count, size_t base, bool dropNull,
        std::vector<TLineErrorMark>& marks);
    // True while a sequence is open (its first byte or two read, the rest not yet).
    bool Midway() const { return FState != TState::Plain; }
    void Reset() { FState = TState::Plain; }

private:
    enum class TState : uint8_t { Plain, Escape, Error };
    TState FState = TState::Plain;
};
