#include "serial/line_mark_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t Escape = 0xFF;

} // namespace

size_t TLineMarkDecoder::Decode(
    uint8_t* data, size_t count, size_t base, bool dropNull, std::vector<TLineErrorMark>& marks)
{
    // Nothing marked and no zero to drop: the bytes stay as they are.
    if (FState == TState::Plain && !std::memchr(data, Escape, count)
        && !(dropNull && std::memchr(data, 0, count)))
        return count;
    size_t out = 0;
    auto mark = [&](TLineErrorKind kind) {
        marks.push_back({ static_cast<uint32_t>(base + out), kind });
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = data[i];
        switch (FState) {
        case TState::Plain:
            if (b == Escape)
                FState = TState::Escape;
            else if (b != 0 || !dropNull)
                data[out++] = b;
            break;
        case TState::Escape:
            FState = b == 0 ? TState::Error : TState::Plain;
            // Any other byte after the escape is no sequence the terminal makes: the escape
            // is dropped and the byte kept, so decoding in place never outgrows its input.
            if (b != 0)
                data[out++] = b;
            break;
        case TState::Error:
            FState = TState::Plain;
            if (b == 0) {
                mark(TLineErrorKind::Break);
            } else {
                mark(TLineErrorKind::Framing);
                data[out++] = b;
            }
            break;
        }
    }
    return out;
}
