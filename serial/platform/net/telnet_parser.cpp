/*
 * Splits a received Telnet stream into data bytes and command events, and encodes outgoing data
 * the opposite way. Feed copies plain runs through FeedData and hands command bytes one at a time
 * to FeedCommand, which passes subnegotiations on. State and the half-built event live in the
 * parser between calls, so buffers must be fed in stream order.
 */
#include "serial/platform/net/telnet_parser.h"

#include <cstring>

using namespace Telnet;

namespace {

// The first byte that needs the state machine: IAC, and outside BINARY mode also CR.
size_t PlainRun(const uint8_t* in, size_t n, bool binary)
{
    if (binary) {
        const void* found = std::memchr(in, IAC, n);
        return found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - in) : n;
    }
    size_t i = 0;
    while (i < n && in[i] != IAC && in[i] != CR)
        ++i;
    return i;
}

} // namespace

size_t TTelnetParser::Feed(
    const uint8_t* in, size_t n, uint8_t* out, std::vector<TTelnetEvent>& events)
{
    size_t produced = 0;
    size_t i = 0;
    while (i < n) {
        if (FState == TState::Data) {
            size_t used = 0;
            produced += FeedData(in + i, n - i, out + produced, used);
            i += used;
            continue;
        }
        const uint8_t byte = in[i++];
        if (FState == TState::AfterCr) {
            FState = TState::Data;
            // The CR was already delivered, so only a NUL is dropped. Any other byte is read again
            // as data: CR CR NUL yields two CRs, and an IAC here still opens a command.
            if (byte != NUL)
                --i; // not the NUL of a CR NUL pair: an ordinary byte after a CR
            continue;
        }
        if (FState == TState::Iac && byte == IAC) {
            out[produced++] = IAC;
            FState = TState::Data;
            continue;
        }
        FeedCommand(byte, events);
    }
    return produced;
}

size_t TTelnetParser::FeedData(const uint8_t* in, size_t n, uint8_t* out, size_t& used)
{
    size_t run = PlainRun(in, n, FPeerBinary);
    // Once a command has been removed, the output lags behind the input in the same buffer, so the
    // ranges may overlap and memcpy would not do.
    if (out != in && run > 0)
        std::memmove(out, in, run);
    used = run;
    if (run == n)
        return run;
    used = run + 1;
    if (in[run] == IAC) {
        FState = TState::Iac;
        return run;
    }
    out[run] = CR;
    FState = TState::AfterCr;
    return run + 1;
}

void TTelnetParser::FeedCommand(uint8_t byte, std::vector<TTelnetEvent>& events)
{
    switch (FState) {
    case TState::Iac:
        if (byte >= WILL && byte <= DONT) {
            FPending.Command = byte;
            FState = TState::Option;
        } else if (byte == SB) {
            FState = TState::SbOption;
        } else {
            // NOP, GA, DM and the other two-byte commands mean nothing to a serial line.
            FState = TState::Data;
        }
        return;
    case TState::Option:
        FPending.Option = byte;
        FPending.Length = 0;
        events.push_back(FPending);
        // The switch applies from the next byte, even within the same buffer.
        if (byte == OptBinary && (FPending.Command == WILL || FPending.Command == WONT))
            FPeerBinary = FPending.Command == WILL;
        FState = TState::Data;
        return;
    default:
        FeedSubnegotiation(byte, events);
        return;
    }
}

void TTelnetParser::FeedSubnegotiation(uint8_t byte, std::vector<TTelnetEvent>& events)
{
    switch (FState) {
    case TState::SbOption:
        FPending.Command = SB;
        FPending.Option = byte;
        FPending.Length = 0;
        FState = TState::SbData;
        return;
    case TState::SbData:
        // Bytes past the limit are dropped but still scanned, so the closing IAC SE is found and
        // the shortened event is delivered.
        if (byte == IAC)
            FState = TState::SbIac;
        else if (FPending.Length < TTelnetEvent::PayloadLimit)
            FPending.Payload[FPending.Length++] = byte;
        return;
    case TState::SbIac:
        if (byte == IAC) {
            if (FPending.Length < TTelnetEvent::PayloadLimit)
                FPending.Payload[FPending.Length++] = IAC;
            FState = TState::SbData;
            return;
        }
        EndSubnegotiation(events);
        // A command other than SE ends the subnegotiation early and is itself obeyed.
        if (byte != SE) {
            // FeedCommand dispatches on the state, so it must be Iac again: IAC SB 44 1 IAC WILL 0
            // gives an SB event, then WILL for option 0.
            FState = TState::Iac;
            FeedCommand(byte, events);
        }
        return;
    default:
        return;
    }
}

void TTelnetParser::EndSubnegotiation(std::vector<TTelnetEvent>& events)
{
    events.push_back(FPending);
    FState = TState::Data;
}

void TelnetEscape(const uint8_t* data, size_t n, bool binary, std::vector<uint8_t>& wire)
{
    for (size_t i = 0; i < n;) {
        size_t run = PlainRun(data + i, n - i, binary);
        wire.insert(wire.end(), data + i, data + i + run);
        i += run;
        if (i == n)
            break;
        // Outside BINARY mode 65 13 255 becomes 65 13 0 255 255; in it, 65 13 255 255.
        wire.push_back(data[i]);
        wire.push_back(data[i] == IAC ? IAC : NUL);
        ++i;
    }
}

void TelnetSubnegotiation(
    uint8_t option, const uint8_t* payload, size_t n, std::vector<uint8_t>& wire)
{
    wire.insert(wire.end(), { IAC, SB, option });
    // Passing true keeps a CR in the payload single, because the subnegotiation states undouble
    // IAC but would keep an added NUL as payload.
    TelnetEscape(payload, n, true, wire);
    wire.insert(wire.end(), { IAC, SE });
}
