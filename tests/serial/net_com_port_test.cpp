// RFC 2217 requests built from a line block, and what the server's replies and notifications
// make of the reported line, the error word, the line events and the modem lines.

#include "serial/platform/net/net_com_port.h"
#include "serial/platform/net/telnet_parser.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ComPort;

namespace {

using TBytes = std::vector<uint8_t>;

// The COM-PORT-OPTION payloads in `wire`, in order.
std::vector<TBytes> Commands(const TBytes& wire)
{
    TTelnetParser parser;
    std::vector<TTelnetEvent> events;
    TBytes copy = wire;
    // The parser writes plain data back over its input, so it works on a copy. A result of 0 says
    // that `wire` holds nothing outside Telnet sequences.
    EXPECT_EQ(parser.Feed(copy.data(), copy.size(), copy.data(), events), 0u);
    std::vector<TBytes> commands;
    for (const TTelnetEvent& event : events) {
        // A negotiation such as WILL or DO among the requests fails here, because only
        // subnegotiations of this option are expected.
        EXPECT_EQ(event.Command, Telnet::SB);
        EXPECT_EQ(event.Option, Telnet::OptComPort);
        // Only the first `Length` bytes of `Payload` belong to the event, so the rest must not
        // reach the comparison.
        commands.emplace_back(event.Payload.begin(), event.Payload.begin() + event.Length);
    }
    return commands;
}

// `parity` and `stopBits` take the DCB's codes, which differ from those on the wire. Parity goes
// out one higher (3 becomes 4), while stop bits 0, 1 and 2 go out as 1, 3 and 2.
TDCB Line(uint32_t rate, uint8_t parity, uint8_t stopBits, uint32_t flags)
{
    TDCB dcb;
    dcb.BaudRate = rate;
    dcb.ByteSize = 8;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    dcb.Flags = flags;
    return dcb;
}

// Both lines are held on with no flow control, so a test that adds one flow flag changes nothing
// else.
constexpr uint32_t DtrOnRtsOn = DcbFlag::fBinary | (DTR_CONTROL_ENABLE << DcbFlag::fDtrControlShift)
    | (RTS_CONTROL_ENABLE << DcbFlag::fRtsControlShift);

TComPortItems Items(std::initializer_list<TComPortItem> items)
{
    TComPortItems set;
    for (TComPortItem item : items)
        set.set(static_cast<size_t>(item));
    return set;
}

TEST(NetComPort, AFirstBlockSendsEverySettingAndMarksWhatGoesUnanswered)
{
    TBytes wire;
    TComPortItems required, optional;
    // The null pointer stands for no earlier block, so there is nothing to compare with and every
    // setting goes out.
    ComPortRequests(
        Line(115200, 3, 1, DtrOnRtsOn | DcbFlag::fOutX), nullptr, wire, required, optional);
    // The rate travels as four bytes, high byte first: 115200 is 0x0001C200, hence 0, 1, 0xC2, 0.
    EXPECT_EQ(Commands(wire),
        (std::vector<TBytes> { { SetBaudRate, 0, 1, 0xC2, 0 }, { SetDataSize, 8 }, { SetParity, 4 },
            { SetStopSize, 3 }, { SetControl, FlowXonXoff }, { SetControl, DtrOn },
            { SetControl, RtsOn } }));
    EXPECT_EQ(required,
        Items({ TComPortItem::BaudRate, TComPortItem::DataSize, TComPortItem::Parity,
            TComPortItem::Flow }));
    // Flow, DTR and RTS share the SetControl command but are tracked as separate items, so flow
    // can be required while the two lines stay optional.
    EXPECT_EQ(optional, Items({ TComPortItem::StopSize, TComPortItem::Dtr, TComPortItem::Rts }));
}

struct TChangeCase {
    const char* Name;
    TDCB Next;
    std::vector<TBytes> Sent;
};

TEST(NetComPort, ALaterBlockSendsOnlyWhatChanged)
{
    const TDCB last = Line(9600, 0, 0, DtrOnRtsOn);
    // RTS handshake alone, without `fOutxCtsFlow`, must already ask for hardware flow. No RTS
    // request goes with it, although the RTS mode changed too.
    const uint32_t rtsHandshake = DcbFlag::fBinary
        | (DTR_CONTROL_DISABLE << DcbFlag::fDtrControlShift)
        | (RTS_CONTROL_HANDSHAKE << DcbFlag::fRtsControlShift);
    // The sequence matters as well as the content, since whole lists are compared. 250000 is
    // 0x0003D090, which gives the bytes 0, 3, 0xD0, 0x90.
    const TChangeCase cases[] = {
        { "nothing", last, {} },
        { "the rate", Line(250000, 0, 0, DtrOnRtsOn), { { SetBaudRate, 0, 3, 0xD0, 0x90 } } },
        { "space parity, two stop bits", Line(9600, 4, 2, DtrOnRtsOn),
            { { SetParity, 5 }, { SetStopSize, 2 } } },
        { "cts flow", Line(9600, 0, 0, DtrOnRtsOn | DcbFlag::fOutxCtsFlow),
            { { SetControl, FlowHardware } } },
        { "rts handshake, dtr off", Line(9600, 0, 0, rtsHandshake),
            { { SetControl, FlowHardware }, { SetControl, DtrOff } } },
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytes wire;
        TComPortItems required, optional;
        ComPortRequests(c.Next, &last, wire, required, optional);
        EXPECT_EQ(Commands(wire), c.Sent);
    }
}

TEST(NetComPort, TheReportCarriesWhatTheServerConfirmed)
{
    TComPortState state;
    TBytes answer;
    // The replies below contradict this block on size, parity, stop bits, flow and DTR, so a
    // report that merely echoed the request would fail.
    const TDCB asked = Line(115200, 1, 2, DtrOnRtsOn | DcbFlag::fOutxCtsFlow);
    EXPECT_EQ(state.Report(asked).BaudRate, 0u) << "no rate until the server names one";
    // A reply carries the client's command number plus 100. Its values use the wire codes, so
    // parity 3 is reported as 2 and stop size 1 as 0.
    const TBytes replies[] = { { 101, 0, 1, 0xC2, 0 }, { 102, 7 }, { 103, 3 }, { 104, 1 },
        { 105, FlowNone }, { 105, DtrOff } };
    for (const TBytes& reply : replies)
        state.Receive(reply.data(), reply.size(), answer);
    TDCB report = state.Report(asked);
    EXPECT_EQ(report.BaudRate, 115200u);
    EXPECT_EQ(report.ByteSize, 7);
    EXPECT_EQ(report.Parity, 2);
    EXPECT_EQ(report.StopBits, 0);
    EXPECT_FALSE(report.Flags & DcbFlag::fOutxCtsFlow);
    EXPECT_EQ(DcbDtrControl(report), DTR_CONTROL_DISABLE);
    EXPECT_EQ(DcbRtsControl(report), RTS_CONTROL_ENABLE) << "no RTS reply: as asked";
    // Replies are counted by item, not by command: the two 105 replies count for flow and DTR and
    // leave RTS at 0.
    EXPECT_EQ(state.Replies(TComPortItem::Parity), 1u);
    EXPECT_EQ(state.Replies(TComPortItem::Rts), 0u);
    EXPECT_TRUE(answer.empty());
}

TEST(NetComPort, NotificationsFeedTheErrorWordEventsAndModemLines)
{
    TComPortState state;
    TBytes answer;
    auto receive = [&](TBytes payload) { state.Receive(payload.data(), payload.size(), answer); };
    // The extra bit 0x01 must leave no trace in the error word checked below.
    receive({ 106, LineOverrun | LineFraming | 0x01 });
    receive({ 106, LineBreak });
    // Two notifications merge into one event bit, and taking the events leaves the error word in
    // place for `TakeErrors`.
    EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), EV_ERR);
    // Errors add up over notifications until they are taken, and taking them clears the word.
    EXPECT_EQ(state.TakeErrors(), CE_OVERRUN | CE_FRAME | CE_BREAK);
    EXPECT_EQ(state.TakeErrors(), 0u);

    receive({ 107, ModemCd | ModemDeltaCd | ModemCts | ModemDsr });
    EXPECT_EQ(state.ModemStatus(), MS_RLSD_ON | MS_CTS_ON | MS_DSR_ON);
    EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), EV_RLSD);
    receive({ 107, ModemCd | ModemRing });
    EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), 0u) << "a ring starting is no event";
    // The end of the ring is found by comparing with the previous notification, as no delta or
    // ring-end bit is set here.
    receive({ 107, ModemCd });
    EXPECT_EQ(state.TakeEvents(EV_ERR | EV_RLSD | EV_RING), EV_RING);
    receive({ 107, 0 });
    EXPECT_EQ(state.TakeEvents(EV_RLSD), EV_RLSD) << "carrier lost without a delta bit";
    EXPECT_TRUE(answer.empty());
}

TEST(NetComPort, TheServerAskingOurSignatureGetsIt)
{
    TComPortState state;
    TBytes answer;
    const TBytes ask { 100 };
    state.Receive(ask.data(), ask.size(), answer);
    // `Receive` takes a bare payload, but what it puts in `answer` is framed for the wire, so it
    // has to be parsed before comparing.
    EXPECT_EQ(Commands(answer),
        (std::vector<TBytes> { { Signature, 'V', 'a', 'n', 'd', 'r', 'e', 'l' } }));
}

} // namespace
