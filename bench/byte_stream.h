#pragma once
// The benchmarks' byte stream: byte i is byte (i % 8) of a hash of i / 8, so any piece can be made
// and checked from its position alone, whatever the cuts.

#include <cstdint>
#include <cstring>
#include <vector>

inline uint64_t StreamWord(uint64_t index)
{
    uint64_t z = index + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline void FillStream(uint64_t pos, uint8_t* out, size_t n)
{
    while (n > 0 && pos % 8 != 0) {
        *out++ = static_cast<uint8_t>(StreamWord(pos / 8) >> (8 * (pos % 8)));
        ++pos;
        --n;
    }
    for (; n >= 8; n -= 8, pos += 8, out += 8) {
        uint64_t word = StreamWord(pos / 8);
        std::memcpy(out, &word, 8);
    }
    for (; n > 0; --n, ++pos)
        *out++ = static_cast<uint8_t>(StreamWord(pos / 8) >> (8 * (pos % 8)));
}

// Checks received pieces in order against the stream.
class TVerifier {
public:
    void Check(const void* data, size_t n)
    {
        if (FExpected.size() < n)
            FExpected.resize(n);
        FillStream(FPos, FExpected.data(), n);
        if (std::memcmp(FExpected.data(), data, n) != 0)
            FOk = false;
        FPos += n;
    }
    uint64_t Position() const { return FPos; }
    bool Ok() const { return FOk; }

private:
    uint64_t FPos = 0;
    bool FOk = true;
    std::vector<uint8_t> FExpected;
};
