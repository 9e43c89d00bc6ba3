// The Telnet layer: the receiving state machine, cut at every place a network could cut it, the
// sending escapes, and option negotiation between two ends.

#include "serial/platform/net/telnet_options.h"
#include "serial/platform/net/telnet_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Telnet;

namespace {

using TBytes = std::vector<uint8_t>;

// What a decoding produced. Data and events are gathered apart, so a comparison does not show
// where in the data an event came.
struct TDecoded {
    TBytes Data;
    std::vector<TBytes> Events; // command, option, payload...

    bool operator==(const TDecoded&) const = default;
};

// Flattens an event so that it can be compared with a plain byte list. Only the first Length bytes
// of Payload belong to the event.
TBytes EventBytes(const TTelnetEvent& event)
{
    TBytes bytes { event.Command, event.Option };
    bytes.insert(bytes.end(), event.Payload.begin(), event.Payload.begin() + event.Length);
    return bytes;
}

// Decodes `input` in pieces that end at each of `cuts`; data decoded in place, as the device
// does.
TDecoded Decode(const TBytes& input, const std::vector<size_t>& cuts = {})
{
    // One parser serves all the pieces, since what it remembers between calls to Feed is the thing
    // under test. The cuts must ascend and stay within the input; equal neighbours make an empty
    // piece.
    TTelnetParser parser;
    TDecoded decoded;
    std::vector<TTelnetEvent> events;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(input.size());
    for (size_t to : ends) {
        // A copy, because Feed writes the decoded bytes over the ones it reads. That works only as
        // long as the output never runs ahead of the input; n is how many data bytes are left at
        // the front.
        TBytes piece(input.begin() + from, input.begin() + to);
        size_t n = parser.Feed(piece.data(), piece.size(), piece.data(), events);
        decoded.Data.insert(decoded.Data.end(), piece.begin(), piece.begin() + n);
        from = to;
    }
    for (const TTelnetEvent& event : events)
        decoded.Events.push_back(EventBytes(event));
    return decoded;
}

struct TParseCase {
    const char* Name;
    TBytes Input;
    TDecoded Expected;
};

// The less obvious rows: a command inside a subnegotiation ends it, and both are reported. WILL
// BINARY makes the parser keep CR NUL as two bytes, and WONT makes the next pair a bare CR again,
// which gives CR NUL CR in all. A command between CR and NUL parts them, so that NUL is data.
const TParseCase ParseCases[] = {
    { "plain data", { 'a', 'b', 'c' }, { { 'a', 'b', 'c' }, {} } },
    { "a doubled IAC is one data byte", { 'a', IAC, IAC, 'b' }, { { 'a', 0xFF, 'b' }, {} } },
    { "a run of doubled IACs", { IAC, IAC, IAC, IAC, IAC, IAC }, { { 0xFF, 0xFF, 0xFF }, {} } },
    { "negotiation between data", { 'a', IAC, DO, OptSuppressGoAhead, 'b' },
        { { 'a', 'b' }, { { DO, OptSuppressGoAhead } } } },
    { "two-byte commands vanish", { 'a', IAC, NOP, 'b', IAC, GA, IAC, DM, 'c' },
        { { 'a', 'b', 'c' }, {} } },
    { "a subnegotiation", { 'x', IAC, SB, OptComPort, 101, 0, 1, 0xC2, 0, IAC, SE, 'y' },
        { { 'x', 'y' }, { { SB, OptComPort, 101, 0, 1, 0xC2, 0 } } } },
    { "IAC doubled inside a subnegotiation", { IAC, SB, OptComPort, 101, IAC, IAC, 0, IAC, SE },
        { {}, { { SB, OptComPort, 101, 0xFF, 0 } } } },
    { "a subnegotiation cut short by a command", { IAC, SB, OptComPort, 7, IAC, WILL, 3, 'z' },
        { { 'z' }, { { SB, OptComPort, 7 }, { WILL, 3 } } } },
    { "CR NUL is a bare CR outside BINARY", { 'a', CR, NUL, 'b', CR, LF, CR, 'c' },
        { { 'a', CR, 'b', CR, LF, CR, 'c' }, {} } },
    { "CR NUL stays two bytes in BINARY", { IAC, WILL, OptBinary, CR, NUL, 'a' },
        { { CR, NUL, 'a' }, { { WILL, OptBinary } } } },
    { "BINARY ends with WONT", { IAC, WILL, OptBinary, CR, NUL, IAC, WONT, OptBinary, CR, NUL },
        { { CR, NUL, CR }, { { WILL, OptBinary }, { WONT, OptBinary } } } },
    { "a command right after CR", { CR, IAC, DO, 1, NUL }, { { CR, NUL }, { { DO, 1 } } } },
};

TEST(NetTelnetParser, EveryCaseDecodesAlikeWhereverTheInputIsCut)
{
    for (const TParseCase& c : ParseCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Decode(c.Input), c.Expected);
        // Cuts at 0 and at the full size are included, so an empty first or last piece must change
        // nothing.
        for (size_t cut = 0; cut <= c.Input.size(); ++cut)
            EXPECT_EQ(Decode(c.Input, { cut }), c.Expected) << "cut at " << cut;
        std::vector<size_t> everyByte;
        // Cuts at 1 up to size - 1 leave one byte in each piece: three bytes are cut at 1 and 2.
        for (size_t cut = 1; cut < c.Input.size(); ++cut)
            everyByte.push_back(cut);
        EXPECT_EQ(Decode(c.Input, everyByte), c.Expected) << "one byte at a time";
    }
}

TEST(NetTelnetParser, ALongSubnegotiationIsCutToThePayloadLimit)
{
    TBytes input { IAC, SB, OptComPort };
    input.insert(input.end(), 200, 'p');
    input.insert(input.end(), { IAC, SE, 'd' });
    // Both cuts fall inside the payload: 47 of its bytes come in the first piece, 70 in the second
    // and 83 in the third. What exceeds the limit must be dropped without turning into data, and
    // the 'd' after SE shows that the parser found the end.
    TDecoded decoded = Decode(input, { 50, 120 });
    EXPECT_EQ(decoded.Data, TBytes { 'd' });
    ASSERT_EQ(decoded.Events.size(), 1u);
    // The 2 are the command and option bytes that EventBytes puts before the payload.
    EXPECT_EQ(decoded.Events[0].size(), 2 + TTelnetEvent::PayloadLimit);
}

// Every two-byte input, escaped and decoded again, in and out of BINARY mode.
TEST(NetTelnetParser, EscapedBytesDecodeToThemselves)
{
    for (bool binary : { false, true }) {
        SCOPED_TRACE(binary ? "binary" : "not binary");
        TBytes all;
        // Writes each pair high byte first, 131072 bytes in all, so IAC, CR and NUL meet each
        // other and every other value in both orders.
        for (unsigned pair = 0; pair < 65536; ++pair) {
            all.push_back(static_cast<uint8_t>(pair >> 8));
            all.push_back(static_cast<uint8_t>(pair));
        }
        TBytes wire;
        // The decoder has to be told of BINARY on the wire, or it would shorten CR NUL.
        // TelnetEscape appends after this command, and the cut at 1 splits the command itself.
        if (binary)
            wire = { IAC, WILL, OptBinary };
        TelnetEscape(all.data(), all.size(), binary, wire);
        EXPECT_EQ(Decode(wire, { 1, 7, 1000, 1001 }).Data, all);
    }
}

TEST(NetTelnetParser, EscapingDoublesIacAndPadsCrOutsideBinary)
{
    const TBytes data { 'a', IAC, CR, 'b' };
    TBytes binary, text;
    TelnetEscape(data.data(), data.size(), true, binary);
    TelnetEscape(data.data(), data.size(), false, text);
    EXPECT_EQ(binary, (TBytes { 'a', IAC, IAC, CR, 'b' }));
    EXPECT_EQ(text, (TBytes { 'a', IAC, IAC, CR, NUL, 'b' }));
    TBytes sb;
    // A 0xFF in the payload is doubled as in data; left single, it would be read with the next
    // byte as a command.
    const TBytes payload { 1, IAC, 2 };
    TelnetSubnegotiation(OptComPort, payload.data(), payload.size(), sb);
    EXPECT_EQ(sb, (TBytes { IAC, SB, OptComPort, 1, IAC, IAC, 2, IAC, SE }));
}

// ---- Option negotiation ----

TTelnetOptions Client()
{
    // The first list holds the options we are willing to perform, the second those we want from
    // the other end. OptComPort is only in the first, so Start sends WILL for it and no DO.
    return TTelnetOptions(
        { OptBinary, OptSuppressGoAhead, OptComPort }, { OptBinary, OptSuppressGoAhead });
}

// Feeds the commands in `wire` (IAC command option triples) to `options`; returns its answers.
TBytes Answer(TTelnetOptions& options, const TBytes& wire)
{
    TBytes answers;
    // Steps over whole triples and ignores an incomplete one at the end. The first byte of each is
    // taken to be IAC without a check.
    for (size_t i = 0; i + 2 < wire.size(); i += 3)
        options.Receive(wire[i + 1], wire[i + 2], answers);
    return answers;
}

struct TOptionCase {
    const char* Name;
    TBytes Received;
    TBytes Answers;
};

TEST(NetTelnetOptions, ClientAnswersEachRequestOnceAndNeverAnswersAnAnswer)
{
    // Start has already asked for the wanted options, so a DO or WILL for one of them is a grant
    // and gets no reply. In the withdrawn row the WILL is such a grant, but the WONT after it
    // changes a settled state and must be confirmed with DONT.
    const TOptionCase cases[] = {
        { "our requests granted", { IAC, DO, OptComPort, IAC, WILL, OptBinary }, {} },
        { "a granted option asked again", { IAC, DO, OptBinary, IAC, DO, OptBinary }, {} },
        { "an unwanted option refused", { IAC, WILL, OptEcho, IAC, DO, 24 },
            { IAC, DONT, OptEcho, IAC, WONT, 24 } },
        { "a refusal of our request", { IAC, DONT, OptComPort, IAC, WONT, OptBinary }, {} },
        { "a granted option withdrawn",
            { IAC, WILL, OptSuppressGoAhead, IAC, WONT, OptSuppressGoAhead },
            { IAC, DONT, OptSuppressGoAhead } },
        { "timing mark asked of us", { IAC, DO, OptTimingMark }, { IAC, WONT, OptTimingMark } },
    };
    for (const TOptionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTelnetOptions options = Client();
        TBytes start;
        // The bytes are not looked at, but the call matters: without it the same DO would be a new
        // request and draw a WILL.
        options.Start(start);
        EXPECT_EQ(Answer(options, c.Received), c.Answers);
    }
}

TEST(NetTelnetOptions, StartOffersAndAsksForTheWantedOptionsAndTracksTheAnswers)
{
    TTelnetOptions options = Client();
    TBytes start;
    options.Start(start);
    EXPECT_EQ(start,
        (TBytes { IAC, WILL, OptBinary, IAC, DO, OptBinary, IAC, WILL, OptSuppressGoAhead, IAC, DO,
            OptSuppressGoAhead, IAC, WILL, OptComPort }));
    // Settled means answered, either way. After the replies below, OptComPort is settled and on,
    // while OptBinary is settled and off.
    EXPECT_FALSE(options.OursSettled(OptComPort));
    Answer(options, { IAC, DO, OptComPort, IAC, DONT, OptBinary });
    EXPECT_TRUE(options.OursSettled(OptComPort));
    EXPECT_TRUE(options.Ours(OptComPort));
    EXPECT_FALSE(options.Ours(OptBinary));
    EXPECT_TRUE(options.OursSettled(OptBinary));
}

TEST(NetTelnetOptions, AnOptionOfferedBeforeWeAskIsTakenWithOneAnswer)
{
    // Start is deliberately not called, so these commands are requests, and each is accepted with
    // the matching command.
    TTelnetOptions options = Client();
    EXPECT_EQ(Answer(options, { IAC, DO, OptComPort, IAC, WILL, OptBinary }),
        (TBytes { IAC, WILL, OptComPort, IAC, DO, OptBinary }));
    EXPECT_TRUE(options.Ours(OptComPort));
    EXPECT_TRUE(options.Theirs(OptBinary));
}

TEST(NetTelnetOptions, APingsAnswerNeedsNoReplyButAnUnaskedOfferDoes)
{
    TTelnetOptions options = Client();
    TBytes ping;
    options.Ping(ping);
    options.Ping(ping);
    EXPECT_EQ(ping, (TBytes { IAC, DO, OptTimingMark, IAC, DO, OptTimingMark }));
    // Two pings are outstanding, and WILL and WONT each use up one of them. The next WILL finds
    // none left and is refused like an unasked offer.
    EXPECT_EQ(Answer(options, { IAC, WILL, OptTimingMark, IAC, WONT, OptTimingMark }), TBytes {});
    EXPECT_EQ(Answer(options, { IAC, WILL, OptTimingMark }), (TBytes { IAC, DONT, OptTimingMark }));
}

// Two ends that each want something of the other settle, and then fall silent.
TEST(NetTelnetOptions, TwoEndsSettleAndFallSilent)
{
    TTelnetOptions client = Client();
    TTelnetOptions server(
        { OptBinary, OptSuppressGoAhead, OptEcho }, { OptBinary, OptSuppressGoAhead, OptComPort });
    TBytes toServer, toClient;
    client.Start(toServer);
    server.Start(toClient);
    // Trace: the opening requests match except for the server's WILL OptEcho. In round one the
    // client answers that with DONT, in round two the server takes the refusal silently, and both
    // queues are empty.
    int rounds = 0;
    while ((!toServer.empty() || !toClient.empty()) && rounds < 10) {
        // Both answers are worked out before either queue is replaced, so the requests of the two
        // ends cross on the way.
        TBytes fromServer = Answer(server, toServer);
        TBytes fromClient = Answer(client, toClient);
        toServer = fromClient;
        toClient = fromServer;
        ++rounds;
    }
    EXPECT_LT(rounds, 10) << "the negotiation loops";
    EXPECT_TRUE(client.Ours(OptComPort) && server.Theirs(OptComPort));
    EXPECT_TRUE(client.Ours(OptBinary) && client.Theirs(OptBinary));
    EXPECT_FALSE(client.Theirs(OptEcho) || server.Ours(OptEcho));
}

} // namespace
