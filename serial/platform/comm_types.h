#pragma once
// The line and time-out records the port component builds, and the constants that travel
// with them. Members and values keep the classic serial API's meaning, so that a flag word
// such as 0x1391 reads the same here as anywhere else.

#include <cstdint>

struct TDCB {
    uint32_t DCBlength = sizeof(TDCB);
    uint32_t BaudRate = 0;
    uint32_t Flags = 0; // bit fields below
    uint16_t wReserved = 0;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t ByteSize = 8; // 5..8
    uint8_t Parity = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t StopBits = 0; // 0 one, 1 one and a half, 2 two
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    uint16_t wReserved1 = 0;
};

// Bit positions and masks of TDCB::Flags.
namespace DcbFlag {
constexpr uint32_t fBinary = 1u << 0;
constexpr uint32_t fParity = 1u << 1;
constexpr uint32_t fOutxCtsFlow = 1u << 2;
constexpr uint32_t fOutxDsrFlow = 1u << 3;
constexpr unsigned fDtrControlShift = 4; // 2 bits
constexpr uint32_t fDsrSensitivity = 1u << 6;
constexpr uint32_t fTXContinueOnXoff = 1u << 7;
constexpr uint32_t fOutX = 1u << 8;
constexpr uint32_t fInX = 1u << 9;
constexpr uint32_t fErrorChar = 1u << 10;
constexpr uint32_t fNull = 1u << 11;
constexpr unsigned fRtsControlShift = 12; // 2 bits
constexpr uint32_t fAbortOnError = 1u << 14;
} // namespace DcbFlag

// Values of the two-bit DTR and RTS control fields.
constexpr uint32_t DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr uint32_t RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                   RTS_CONTROL_TOGGLE = 3;

inline uint32_t DcbDtrControl(const TDCB& dcb)
{
    return (dcb.Flags >> DcbFlag::fDtrControlShift) & 3u;
}
inline uint32_t DcbRtsControl(const TDCB& dcb)
{
    return (dcb.Flags >> DcbFlag::fRtsControlShift) & 3u;
}

struct TCommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
    bool operator==(const TCommTimeouts&) const = default;
};
constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

// Purge flags.
constexpr uint32_t PURGE_TXABORT = 0x0001, PURGE_RXABORT = 0x0002, PURGE_TXCLEAR = 0x0004,
                   PURGE_RXCLEAR = 0x0008;

// Line events asked for by the reader.
constexpr uint32_t EV_RLSD = 0x0020, EV_ERR = 0x0080, EV_RING = 0x0100;

// Error word of ClearCommError.
constexpr uint32_t CE_RXOVER = 0x0001, CE_OVERRUN = 0x0002, CE_RXPARITY = 0x0004, CE_FRAME = 0x0008,
                   CE_BREAK = 0x0010;

// The settings a network server confirms, one bit each (TakeSettingsOutcome).
constexpr uint32_t SI_BAUDRATE = 1, SI_DATASIZE = 2, SI_PARITY = 4, SI_STOPSIZE = 8, SI_FLOW = 16,
                   SI_BREAK = 32, SI_DTR = 64, SI_RTS = 128;

// Modem status bits of GetCommModemStatus.
constexpr uint32_t MS_CTS_ON = 0x0010, MS_DSR_ON = 0x0020, MS_RING_ON = 0x0040, MS_RLSD_ON = 0x0080;
