/*
 * Turns a line block into Telnet port requests and folds the server's answers back into a line
 * block. ComPortRequests compares the wanted settings with the last ones, appends a request for
 * what differs and notes which replies to expect. TComPortState::Receive stores confirmations with
 * a reply count and turns notifications into accumulated events, errors and modem lines; Report
 * then lays the confirmed values over the requested block. Nothing here locks, so the owner must
 * keep Receive apart from calls that read or clear the state.
 */
#include "serial/platform/net/net_com_port.h"

#include "serial/platform/net/telnet_parser.h"

using namespace ComPort;

namespace {

constexpr char OurSignature[] = "Vandrel";

uint8_t FlowValue(const TDCB& dcb)
{
    if ((dcb.Flags & DcbFlag::fOutxCtsFlow) || DcbRtsControl(dcb) == RTS_CONTROL_HANDSHAKE)
        return FlowHardware;
    // SET-CONTROL's flow values cover both directions at once.
    if (dcb.Flags & (DcbFlag::fOutX | DcbFlag::fInX))
        return FlowXonXoff;
    return FlowNone;
}

// 0 when the mode is not a fixed level the server can set (handshake, toggle).
uint8_t DtrValue(const TDCB& dcb)
{
    switch (DcbDtrControl(dcb)) {
    case DTR_CONTROL_ENABLE:
        return DtrOn;
    case DTR_CONTROL_DISABLE:
        return DtrOff;
    default:
        return 0;
    }
}

uint8_t RtsValue(const TDCB& dcb)
{
    switch (DcbRtsControl(dcb)) {
    case RTS_CONTROL_ENABLE:
        return RtsOn;
    case RTS_CONTROL_DISABLE:
        return RtsOff;
    default:
        return 0;
    }
}

// The two numberings differ: 0 (one stop bit) becomes 1, 1 (one and a half) becomes 3, and 2 (two)
// stays 2. Report holds the reverse mapping, so both must change together.
uint8_t StopSizeValue(uint8_t stopBits)
{
    return stopBits == 1 ? 3 : stopBits == 2 ? 2 : 1;
}

// Clears the old flow bits before setting the confirmed ones. An RTS handshake has to go too,
// because FlowValue would otherwise still read the flags as hardware flow control; RTS then
// becomes a fixed on level.
uint32_t FlagsForFlow(uint32_t flags, uint32_t flow)
{
    flags &= ~(DcbFlag::fOutxCtsFlow | DcbFlag::fOutX | DcbFlag::fInX);
    const uint32_t rtsField = 3u << DcbFlag::fRtsControlShift;
    if (((flags & rtsField) >> DcbFlag::fRtsControlShift) == RTS_CONTROL_HANDSHAKE)
        flags = (flags & ~rtsField) | (RTS_CONTROL_ENABLE << DcbFlag::fRtsControlShift);
    if (flow == FlowXonXoff)
        flags |= DcbFlag::fOutX | DcbFlag::fInX;
    else if (flow == FlowHardware)
        flags |= DcbFlag::fOutxCtsFlow;
    return flags;
}

uint32_t WithControl(uint32_t flags, unsigned shift, uint32_t value)
{
    return (flags & ~(3u << shift)) | (value << shift);
}

} // namespace

void ComPortCommand(uint8_t command, const uint8_t* value, size_t n, std::vector<uint8_t>& wire)
{
    std::vector<uint8_t> payload { command };
    payload.insert(payload.end(), value, value + n);
    TelnetSubnegotiation(Telnet::OptComPort, payload.data(), payload.size(), wire);
}

void ComPortCommand(uint8_t command, uint8_t value, std::vector<uint8_t>& wire)
{
    ComPortCommand(command, &value, 1, wire);
}

void ComPortRequests(const TDCB& dcb, const TDCB* last, std::vector<uint8_t>& wire,
    TComPortItems& required, TComPortItems& optional)
{
    if (!last || dcb.BaudRate != last->BaudRate) {
        const uint32_t rate = dcb.BaudRate;
        // The rate travels high byte first: 115200 is 0x0001C200 and goes out as 00 01 C2 00.
        const uint8_t bytes[4]
            = { static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
                  static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate) };
        ComPortCommand(SetBaudRate, bytes, 4, wire);
        required.set(static_cast<size_t>(TComPortItem::BaudRate));
    }
    // Value 0 means there is nothing to ask for. With no last block any other value is sent;
    // otherwise an unchanged one is skipped and its item stays out of both sets, so nobody waits
    // for a reply that was not requested.
    auto ask = [&](TComPortItem item, uint8_t command, uint8_t value, uint8_t before,
                   bool mayGoUnanswered) {
        if (value == 0 || (last && value == before))
            return;
        ComPortCommand(command, value, wire);
        (mayGoUnanswered ? optional : required).set(static_cast<size_t>(item));
    };
    ask(TComPortItem::DataSize, SetDataSize, dcb.ByteSize, last ? last->ByteSize : 0, false);
    // The wire's parity values start at 1, hence the shift: no parity (0) is sent as 1, even (2)
    // as 3.
    ask(TComPortItem::Parity, SetParity, static_cast<uint8_t>(dcb.Parity + 1),
        last ? static_cast<uint8_t>(last->Parity + 1) : 0, false);
    ask(TComPortItem::StopSize, SetStopSize, StopSizeValue(dcb.StopBits),
        last ? StopSizeValue(last->StopBits) : 0, dcb.StopBits == 1);
    ask(TComPortItem::Flow, SetControl, FlowValue(dcb), last ? FlowValue(*last) : 0, false);
    ask(TComPortItem::Dtr, SetControl, DtrValue(dcb), last ? DtrValue(*last) : 0, true);
    ask(TComPortItem::Rts, SetControl, RtsValue(dcb), last ? RtsValue(*last) : 0, true);
}

void TComPortState::Receive(const uint8_t* payload, size_t n, std::vector<uint8_t>& wire)
{
    // Codes below the offset are client commands, not replies; refusing them also keeps the
    // subtraction below from wrapping.
    if (n == 0 || payload[0] < ServerOffset)
        return;
    const uint8_t command = payload[0] - ServerOffset;
    const uint8_t value = n >= 2 ? payload[1] : 0;
    // An empty signature is the server asking for ours. One with text is the server's own and ends
    // in the default case, unanswered.
    if (command == Signature && n == 1) {
        ComPortCommand(Signature, reinterpret_cast<const uint8_t*>(OurSignature),
            sizeof OurSignature - 1, wire);
        return;
    }
    if (n < 2)
        return;
    switch (command) {
    case SetBaudRate:
        // A rate needs the command byte and four value bytes; a shorter one is dropped without
        // counting as a reply.
        if (n >= 5)
            Confirm(TComPortItem::BaudRate,
                uint32_t { payload[1] } << 24 | uint32_t { payload[2] } << 16
                    | uint32_t { payload[3] } << 8 | payload[4]);
        break;
    case SetDataSize:
        Confirm(TComPortItem::DataSize, value);
        break;
    case SetParity:
        Confirm(TComPortItem::Parity, value);
        break;
    case SetStopSize:
        Confirm(TComPortItem::StopSize, value);
        break;
    case SetControl:
        ConfirmControl(value);
        break;
    case NotifyLineState:
        NotifyLine(value);
        break;
    case NotifyModemState:
        NotifyModem(value);
        break;
    default:
        // Mask and purge acknowledgements, flow suspend/resume: TCP's own flow control
        // already holds the writer back.
        break;
    }
}

// The count goes up even when the value is the same as before, which is how a waiting caller tells
// a fresh reply from an old one.
void TComPortState::Confirm(TComPortItem item, uint32_t value)
{
    FConfirmed[Index(item)] = value;
    ++FReplies[Index(item)];
}

// Each item owns three consecutive values, so 8 (DTR on) confirms Dtr and 11 (RTS on) confirms
// Rts. 0 and anything above 12 is ignored.
void TComPortState::ConfirmControl(uint8_t value)
{
    if (value >= 1 && value <= 3)
        Confirm(TComPortItem::Flow, value);
    else if (value >= 4 && value <= 6)
        Confirm(TComPortItem::Break, value);
    else if (value >= 7 && value <= 9)
        Confirm(TComPortItem::Dtr, value);
    else if (value >= 10 && value <= 12)
        Confirm(TComPortItem::Rts, value);
}

void TComPortState::NotifyLine(uint8_t state)
{
    uint32_t errors = 0;
    errors |= (state & LineOverrun) ? CE_OVERRUN : 0;
    errors |= (state & LineParity) ? CE_RXPARITY : 0;
    errors |= (state & LineFraming) ? CE_FRAME : 0;
    errors |= (state & LineBreak) ? CE_BREAK : 0;
    FErrors |= errors;
    FEvents |= errors != 0 ? EV_ERR : 0;
}

void TComPortState::NotifyModem(uint8_t state)
{
    uint32_t status = 0;
    status |= (state & ModemCts) ? MS_CTS_ON : 0;
    status |= (state & ModemDsr) ? MS_DSR_ON : 0;
    status |= (state & ModemRing) ? MS_RING_ON : 0;
    status |= (state & ModemCd) ? MS_RLSD_ON : 0;
    // Compared with the last status so that a change shows even when the server leaves the delta
    // bits unset.
    const uint32_t changed = status ^ FModemStatus;
    if ((state & ModemDeltaCd) || (changed & MS_RLSD_ON))
        FEvents |= EV_RLSD;
    // A ring ends on the falling edge, as the tty's ring counter counts it.
    if ((state & ModemRingEnd) || ((changed & MS_RING_ON) && !(status & MS_RING_ON)))
        FEvents |= EV_RING;
    FModemStatus = status;
}

TDCB TComPortState::Report(const TDCB& requested) const
{
    auto known = [&](TComPortItem item) { return FReplies[Index(item)] > 0; };
    auto confirmed = [&](TComPortItem item) { return FConfirmed[Index(item)]; };
    TDCB dcb = requested;
    dcb.BaudRate = known(TComPortItem::BaudRate) ? confirmed(TComPortItem::BaudRate) : 0;
    if (known(TComPortItem::DataSize) && confirmed(TComPortItem::DataSize) >= 5
        && confirmed(TComPortItem::DataSize) <= 8)
        dcb.ByteSize = static_cast<uint8_t>(confirmed(TComPortItem::DataSize));
    if (known(TComPortItem::Parity) && confirmed(TComPortItem::Parity) >= 1
        && confirmed(TComPortItem::Parity) <= 5)
        dcb.Parity = static_cast<uint8_t>(confirmed(TComPortItem::Parity) - 1);
    if (known(TComPortItem::StopSize)) {
        const uint32_t stop = confirmed(TComPortItem::StopSize);
        dcb.StopBits = stop == 3 ? 1 : stop == 2 ? 2 : stop == 1 ? 0 : dcb.StopBits;
    }
    if (known(TComPortItem::Flow) && confirmed(TComPortItem::Flow) != FlowValue(requested))
        dcb.Flags = FlagsForFlow(dcb.Flags, confirmed(TComPortItem::Flow));
    // A DTR handshake in the block is kept, since a plain on/off reply cannot express it.
    if (known(TComPortItem::Dtr) && DtrValue(dcb) != 0)
        dcb.Flags = WithControl(dcb.Flags, DcbFlag::fDtrControlShift,
            confirmed(TComPortItem::Dtr) == DtrOn ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE);
    // Looks at `dcb`, not `requested`: the flow step above may just have turned an RTS handshake
    // into a fixed level, which the RTS reply may then set.
    if (known(TComPortItem::Rts) && RtsValue(dcb) != 0)
        dcb.Flags = WithControl(dcb.Flags, DcbFlag::fRtsControlShift,
            confirmed(TComPortItem::Rts) == RtsOn ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
    return dcb;
}

uint32_t TComPortState::TakeEvents(uint32_t mask)
{
    const uint32_t fired = FEvents & mask;
    FEvents = 0;
    return fired;
}

uint32_t TComPortState::TakeErrors()
{
    const uint32_t errors = FErrors;
    FErrors = 0;
    // The error word is gone, so the event announcing it is dropped as well.
    FEvents &= ~EV_ERR;
    return errors;
}
