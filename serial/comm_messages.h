#pragma once
// What the port's threads tell the component: the message numbers of its queue and of the
// writer's queue, the component's own modem event codes, and the line-error marks a received
// block carries. Small on purpose, so the threads need not include comm.h.
//
// The device-level constants (EV_*, CE_*, MS_*) come along from comm_types.h.

#include "serial/platform/comm_types.h"

#include <cstdint>

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t CWM_RXDATA = WM_USER + 1;
constexpr uint32_t CWM_RXERROR = WM_USER + 2;
constexpr uint32_t CWM_HANGUP = WM_USER + 3;
constexpr uint32_t CWM_MODEMSTATE = WM_USER + 4;
constexpr uint32_t CWM_TXEMPTY = WM_USER + 5;
// A network open's worker finished (wParam: the attempt's number).
constexpr uint32_t CWM_OPENED = WM_USER + 6;
// The outcome of a settings change a server confirms later (wParam: SI_* bits left
// unconfirmed; lParam: 0 or ETIMEDOUT).
constexpr uint32_t CWM_SETTINGS = WM_USER + 7;
// The writer's own queue. CWM_TXPURGE marks where a purge was asked for: blocks before it are
// dropped.
constexpr uint32_t CWM_TXDATA = WM_USER + 1;
constexpr uint32_t CWM_TXPURGE = WM_USER + 2;

// Modem event codes of CWM_MODEMSTATE and OnModemStateChange: the component's own bits, neither
// the EV_* values nor the MS_* status bits. Both can come in one event (12).
constexpr uint32_t ME_RING = 4; // a ring indication came
constexpr uint32_t ME_RLSD = 8; // the receive-line-signal-detect (carrier) line changed

enum class TLineErrorKind : uint8_t { Framing, Parity, Overrun, Break };

// One line error in a received block. Offset indexes the block's data bytes: a framing or
// parity error marks the byte received with it; an overrun or a break, which has no byte of
// its own, points at the byte that follows it, or at the block's length when none follows.
struct TLineErrorMark {
    uint32_t Offset;
    TLineErrorKind Kind;
};
