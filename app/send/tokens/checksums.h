#pragma once

// Checksums appended to a frame by the send tokens ({crc16modbus} ...), each with the byte order
// its protocol puts on the wire.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

enum class TChecksum : uint8_t { Crc16Modbus, Crc16Ccitt, Crc8, Crc32, Xor, Sum8 };

// CRC-16/MODBUS: poly 0x8005 reflected, init 0xFFFF; check "123456789" = 0x4B37.
uint16_t Crc16Modbus(QByteArrayView data);
// CRC-16/CCITT-FALSE: poly 0x1021, init 0xFFFF, not reflected; check 0x29B1.
uint16_t Crc16CcittFalse(QByteArrayView data);
// CRC-8/SMBUS: poly 0x07, init 0, not reflected, no final xor; check 0xF4.
uint8_t Crc8Smbus(QByteArrayView data);
// CRC-32 as zlib and Ethernet: poly 0x04C11DB7 reflected, init and final xor 0xFFFFFFFF; check
// 0xCBF43926.
uint32_t Crc32(QByteArrayView data);
// Every byte xor-ed together; check 0x31.
uint8_t Xor8(QByteArrayView data);
// The bytes added modulo 256; check 0xDD.
uint8_t Sum8(QByteArrayView data);

// The checksum of `data` as its bytes go on the wire: Modbus low byte first, CCITT high byte
// first, CRC-32 little-endian.
QByteArray ChecksumWireBytes(TChecksum kind, QByteArrayView data);

// The kind a token's name stands for ("crc16modbus", "crc16ccitt", "crc8", "crc32", "xor",
// "sum8"); nothing for any other name.
std::optional<TChecksum> ChecksumNamed(QByteArrayView name);
