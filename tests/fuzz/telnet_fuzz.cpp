// Feeds arbitrary bytes to the Telnet/RFC 2217 receiving state machine, whole and cut into
// pieces the input's first byte chooses, and checks it against a decoder written apart from it:
// the data never holds an IAC that was not doubled, and every cut gives the same data and
// commands. Received subnegotiations also go through the RFC 2217 reply handling.

#include "serial/platform/net/net_com_port.h"
#include "serial/platform/net/telnet_parser.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Telnet;

namespace {

using TBytes = std::vector<uint8_t>;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct TDecoded {
    TBytes Data;
    TBytes Commands; // each event as command, option, length, payload
    bool operator==(const TDecoded&) const = default;
};

void AddEvent(TDecoded& decoded, uint8_t command, uint8_t option, const TBytes& payload)
{
    decoded.Commands.insert(
        decoded.Commands.end(), { command, option, static_cast<uint8_t>(payload.size()) });
    decoded.Commands.insert(decoded.Commands.end(), payload.begin(), payload.end());
}

// The whole input at once, looking ahead instead of keeping a state between bytes. Returns the
// index after the subnegotiation starting at `i` (just after IAC SB), or `n` when it is cut off.
size_t Subnegotiation(const TBytes& in, size_t i, TDecoded& out)
{
    const size_t n = in.size();
    if (i >= n)
        return n;
    const uint8_t option = in[i++];
    TBytes payload;
    for (; i < n; ++i) {
        if (in[i] != IAC) {
            if (payload.size() < TTelnetEvent::PayloadLimit)
                payload.push_back(in[i]);
            continue;
        }
        if (i + 1 >= n)
            return n;
        if (in[i + 1] == IAC) {
            if (payload.size() < TTelnetEvent::PayloadLimit)
                payload.push_back(IAC);
            ++i;
            continue;
        }
        AddEvent(out, SB, option, payload);
        // SE ends it; any other command ends it and is read as a command after IAC.
        return in[i + 1] == SE ? i + 2 : i;
    }
    return n;
}

TDecoded Reference(const TBytes& in)
{
    TDecoded out;
    bool binary = false;
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t byte = in[i];
        if (byte == CR && !binary) {
            out.Data.push_back(CR);
            i += (i + 1 < n && in[i + 1] == NUL) ? 2 : 1;
            continue;
        }
        if (byte != IAC) {
            out.Data.push_back(byte);
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;
        const uint8_t command = in[i + 1];
        if (command == IAC) {
            out.Data.push_back(IAC);
            i += 2;
        } else if (command >= WILL && command <= DONT) {
            if (i + 2 >= n)
                break;
            AddEvent(out, command, in[i + 2], {});
            if (in[i + 2] == OptBinary && (command == WILL || command == WONT))
                binary = command == WILL;
            i += 3;
        } else if (command == SB) {
            i = Subnegotiation(in, i + 2, out);
        } else {
            i += 2;
        }
    }
    return out;
}

TDecoded Streamed(const TBytes& in, size_t step)
{
    TTelnetParser parser;
    TDecoded out;
    std::vector<TTelnetEvent> events;
    for (size_t from = 0; from < in.size(); step = step * 5 % 61 + 1) {
        const size_t to = std::min(in.size(), from + step);
        TBytes piece(in.begin() + from, in.begin() + to);
        const size_t n = parser.Feed(piece.data(), piece.size(), piece.data(), events);
        Check(n <= piece.size());
        out.Data.insert(out.Data.end(), piece.begin(), piece.begin() + n);
        from = to;
    }
    TComPortState state;
    TBytes answers;
    for (const TTelnetEvent& event : events) {
        AddEvent(out, event.Command, event.Option,
            TBytes(event.Payload.begin(), event.Payload.begin() + event.Length));
        if (event.Command == SB && event.Option == OptComPort)
            state.Receive(event.Payload.data(), event.Length, answers);
    }
    (void)state.Report(TDCB {});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const TBytes input(data + 1, data + size);
    const TDecoded expected = Reference(input);
    Check(Streamed(input, input.size() + 1) == expected);
    Check(Streamed(input, 1) == expected);
    Check(Streamed(input, data[0] % 61 + 1) == expected);

    // Escaping the data and decoding it again, in BINARY mode, gives the data back.
    TBytes wire { IAC, WILL, OptBinary };
    TelnetEscape(expected.Data.data(), expected.Data.size(), true, wire);
    TDecoded again = Reference(wire);
    Check(again.Data == expected.Data);
    return 0;
}
