/*
 * Computes six frame checksums over a run of bytes and turns a result into the bytes to send.
 * ChecksumNamed maps a token's name to a kind, and ChecksumWireBytes runs the matching function
 * and lays its value out in the byte order of that kind. The functions keep no state between
 * calls, so a checksum over a longer run starts again from the first byte.
 */
#include "app/send/tokens/checksums.h"

#include <array>

namespace {

constexpr std::array<std::pair<QByteArrayView, TChecksum>, 6> Names { {
    { "crc16modbus", TChecksum::Crc16Modbus },
    { "crc16ccitt", TChecksum::Crc16Ccitt },
    { "crc8", TChecksum::Crc8 },
    { "crc32", TChecksum::Crc32 },
    { "xor", TChecksum::Xor },
    { "sum8", TChecksum::Sum8 },
} };

// Writes the lowest `bytes` bytes of the value, least significant first: 0x4B37 with 2 gives 37
// 4B.
QByteArray LowFirst(uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The same with the most significant byte first: 0x29B1 with 2 gives 29 B1.
QByteArray HighFirst(uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

uint16_t Crc16Modbus(QByteArrayView data)
{
    uint16_t crc = 0xFFFF;
    for (const char c : data) {
        // The cast matters where char is signed: 0xFF would widen to 0xFFFF and flip the high byte
        // of the crc too.
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

uint16_t Crc16CcittFalse(QByteArrayView data)
{
    uint16_t crc = 0xFFFF;
    for (const char c : data) {
        // This CRC shifts left, so the byte enters at the top; the reflected ones shift right and
        // take it at the bottom.
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint8_t Crc8Smbus(QByteArrayView data)
{
    uint8_t crc = 0;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07)
                               : static_cast<uint8_t>(crc << 1);
    }
    return crc;
}

uint32_t Crc32(QByteArrayView data)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

uint8_t Xor8(QByteArrayView data)
{
    uint8_t value = 0;
    for (const char c : data)
        value ^= static_cast<uint8_t>(c);
    return value;
}

uint8_t Sum8(QByteArrayView data)
{
    // The sum may pass 255 and is cut at the end: "123456789" adds up to 477 (0x1DD), which
    // returns 0xDD.
    unsigned value = 0;
    for (const char c : data)
        value += static_cast<uint8_t>(c);
    return static_cast<uint8_t>(value);
}

QByteArray ChecksumWireBytes(TChecksum kind, QByteArrayView data)
{
    switch (kind) {
    case TChecksum::Crc16Modbus:
        return LowFirst(Crc16Modbus(data), 2);
    case TChecksum::Crc16Ccitt:
        return HighFirst(Crc16CcittFalse(data), 2);
    case TChecksum::Crc8:
        return LowFirst(Crc8Smbus(data), 1);
    case TChecksum::Crc32:
        return LowFirst(Crc32(data), 4);
    case TChecksum::Xor:
        return LowFirst(Xor8(data), 1);
    case TChecksum::Sum8:
        return LowFirst(Sum8(data), 1);
    }
    return {};
}

std::optional<TChecksum> ChecksumNamed(QByteArrayView name)
{
    // The match is exact and case-sensitive, so "CRC8" finds nothing.
    for (const auto& [word, kind] : Names) {
        if (word == name)
            return kind;
    }
    return std::nullopt;
}
