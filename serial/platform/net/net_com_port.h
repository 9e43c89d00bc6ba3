#pragma once
// RFC 2217 (Telnet COM-PORT-OPTION): the requests that carry a line block to the server, and
// what the server's replies and notifications tell about the line. No I/O and no locking here:
// the network device owns both.

#include "serial/platform/comm_types.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ComPort {
// Client command codes; the server answers with the same code plus ServerOffset.
constexpr uint8_t Signature = 0, SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4,
                  SetControl = 5, NotifyLineState = 6, NotifyModemState = 7, FlowControlSuspend = 8,
                  FlowControlResume = 9, SetLineStateMask = 10, SetModemStateMask = 11,
                  PurgeData = 12;
constexpr uint8_t ServerOffset = 100;

// SET-CONTROL values.
constexpr uint8_t FlowNone = 1, FlowXonXoff = 2, FlowHardware = 3, BreakOn = 5, BreakOff = 6,
                  DtrOn = 8, DtrOff = 9, RtsOn = 11, RtsOff = 12;
// NOTIFY-LINESTATE bits that are errors; NOTIFY-MODEMSTATE bits.
constexpr uint8_t LineOverrun = 0x02, LineParity = 0x04, LineFraming = 0x08, LineBreak = 0x10;
constexpr uint8_t ModemDeltaCd = 0x08, ModemRingEnd = 0x04, ModemCts = 0x10, ModemDsr = 0x20,
                  ModemRing = 0x40, ModemCd = 0x80;
// PURGE-DATA values: the server's buffer of data from the line, of data to the line, or both.
constexpr uint8_t PurgeReceived = 1, PurgeTransmit = 2;
} // namespace ComPort

// The settings a server reply confirms.
enum class TComPortItem : uint8_t { BaudRate, DataSize, Parity, StopSize, Flow, Break, Dtr, Rts };
constexpr size_t ComPortItemCount = 8;
using TComPortItems = std::bitset<ComPortItemCount>;

// Appends one COM-PORT-OPTION subnegotiation (command, value bytes) to `wire`.
void ComPortCommand(uint8_t command, const uint8_t* value, size_t n, std::vector<uint8_t>& wire);
void ComPortCommand(uint8_t command, uint8_t value, std::vector<uint8_t>& wire);

// Appends the requests that take the line from `last` (null: from unknown) to `dcb`.
// `required` gets the items every server answers; `optional` those some servers leave
// unanswered (DTR and RTS where the device has no modem lines, 1.5 stop bits).
void ComPortRequests(const TDCB& dcb, const TDCB* last, std::vector<uint8_t>& wire,
    TComPortItems& required, TComPortItems& optional);

// The line as the server reports it: confirmed settings, accumulated line errors and events,
// modem lines.
class TComPortState {
public:
    // Takes one COM-PORT-OPTION subnegotiation from the server (payload after the option
    // byte); appends our answer, if it wants one, to `wire`.
    void Receive(const uint8_t* payload, size_t n, std::vector<uint8_t>& wire);

    // How many replies confirmed `item` so far.
    uint64_t Replies(TComPortItem item) const { return FReplies[Index(item)]; }
    // `requested` with what the server confirmed put in; the rate is 0 until one is reported.
    TDCB Report(const TDCB& requested) const;

    // The line events of `mask` (EV_*) since the last call; all pending ones are cleared.
    uint32_t TakeEvents(uint32_t mask);
    // The accumulated error word (CE_*), cleared.
    uint32_t TakeErrors();
    uint32_t ModemStatus() const { return FModemStatus; }

private:
    static size_t Index(TComPortItem item) { return static_cast<size_t>(item); }
    void Confirm(TComPortItem item, uint32_t value);
    void ConfirmControl(uint8_t value);
    void NotifyLine(uint8_t state);
    void NotifyModem(uint8_t state);

    std::array<uint64_t, ComPortItemCount> FReplies {};
    std::array<uint32_t, ComPortItemCount> FConfirmed {};
    uint32_t FErrors = 0;
    uint32_t FEvents = 0;
    uint32_t FModemStatus = 0;
};
