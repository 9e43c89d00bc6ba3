// Checksums the send tokens append, against their published check values and wire orders.

#include "app/send/tokens/checksums.h"

#include <gtest/gtest.h>

namespace {

// The nine ASCII digits are the customary input for CRC check values, so the numbers expected here
// can be compared with any other implementation.
const QByteArray Check("123456789");
// A Modbus read request: unit 1, function 3, 10 registers from 0.
const QByteArray ModbusRead("\x01\x03\x00\x00\x00\x0A", 6);

} // namespace

TEST(Checksums, EachMatchesItsPublishedCheckValue)
{
    EXPECT_EQ(Crc16Modbus(Check), 0x4B37);
    EXPECT_EQ(Crc16CcittFalse(Check), 0x29B1);
    EXPECT_EQ(Crc8Smbus(Check), 0xF4);
    EXPECT_EQ(Crc32(Check), 0xCBF43926u);
    // Worked by hand for the digits 0x31 to 0x39: XOR leaves 0x31, and the plain sum is 477 or
    // 0x1DD, of which Sum8 keeps the low byte 0xDD.
    EXPECT_EQ(Xor8(Check), 0x31);
    EXPECT_EQ(Sum8(Check), 0xDD);
}

TEST(Checksums, EachGoesOnTheWireInItsProtocolsOrder)
{
    // The wire order differs by kind: 0x4B37 of the Modbus CRC goes out low byte first as 37 4B,
    // 0x29B1 of the CCITT one high byte first as 29 B1, and CRC-32 low byte first.
    const struct {
        TChecksum kind;
        const char* name;
        QByteArray onCheck;
        QByteArray onModbusRead;
    } rows[] = {
        { TChecksum::Crc16Modbus, "crc16modbus", "\x37\x4B", "\xC5\xCD" },
        { TChecksum::Crc16Ccitt, "crc16ccitt", "\x29\xB1", QByteArray("\x04\x28") },
        { TChecksum::Crc8, "crc8", "\xF4", "\xB9" },
        { TChecksum::Crc32, "crc32", "\x26\x39\xF4\xCB", "\xC8\xE1\xEB\xDD" },
        { TChecksum::Xor, "xor", "\x31", "\x08" },
        { TChecksum::Sum8, "sum8", "\xDD", "\x0E" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChecksumWireBytes(row.kind, Check), row.onCheck);
        EXPECT_EQ(ChecksumWireBytes(row.kind, ModbusRead), row.onModbusRead);
        EXPECT_EQ(ChecksumNamed(row.name), row.kind);
    }
}

TEST(Checksums, EmptyDataGivesTheInitialValuesAndUnknownNamesNothing)
{
    EXPECT_EQ(Crc16Modbus({}), 0xFFFF);
    EXPECT_EQ(Crc16CcittFalse({}), 0xFFFF);
    EXPECT_EQ(Crc32({}), 0u);
    // Names match exactly, case included: "crc8" is found above while "CRC8" is not.
    EXPECT_EQ(ChecksumNamed("CRC8"), std::nullopt);
    EXPECT_EQ(ChecksumNamed("crc"), std::nullopt);
    EXPECT_EQ(ChecksumNamed(""), std::nullopt);
}
