#pragma once
// The receiving half of a Telnet connection (RFC 854/855): separates the data bytes from
// commands and subnegotiations. A pure state machine over the byte stream, so a command cut
// anywhere by the network reads the same as one that arrived whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Telnet {
constexpr uint8_t SE = 240, NOP = 241, DM = 242, BRK = 243, GA = 249, SB = 250, WILL = 251,
                  WONT = 252, DO = 253, DONT = 254, IAC = 255;
constexpr uint8_t CR = 13, LF = 10, NUL = 0;
constexpr uint8_t OptBinary = 0, OptEcho = 1, OptSuppressGoAhead = 3, OptTimingMark = 6,
                  OptComPort = 44;
} // namespace Telnet

// One command taken out of the stream: WILL/WONT/DO/DONT with their option, SB with its
// option and payload (undoubled; cut at PayloadLimit), or any other two-byte command.
struct TTelnetEvent {
    static constexpr size_t PayloadLimit = 64;
    uint8_t Command = 0;
    uint8_t Option = 0;
    uint8_t Length = 0;
    std::array<uint8_t, PayloadLimit> Payload {};
};

class TTelnetParser {
public:
    // Decodes `n` bytes: data to `out` (which may be `in` itself: the data never runs ahead of
    // the input), commands appended to `events`. Returns the count of data bytes.
    size_t Feed(const uint8_t* in, size_t n, uint8_t* out, std::vector<TTelnetEvent>& events);

private:
    enum class TState : uint8_t { Data, AfterCr, Iac, Option, SbOption, SbData, SbIac };

    size_t FeedData(const uint8_t* in, size_t n, uint8_t* out, size_t& used);
    void FeedCommand(uint8_t byte, std::vector<TTelnetEvent>& events);
    void FeedSubnegotiation(uint8_t byte, std::vector<TTelnetEvent>& events);
    void EndSubnegotiation(std::vector<TTelnetEvent>& events);

    TState FState = TState::Data;
    // Whether the peer sends in BINARY mode (RFC 856), as its WILL/WONT BINARY said; outside
    // it, CR NUL stands for a bare CR.
    bool FPeerBinary = false;
    TTelnetEvent FPending;
};

// Appends `n` data bytes encoded for the wire: IAC doubled, and outside BINARY mode a CR
// followed by NUL (RFC 854), so that the peer reads exactly these bytes back.
void TelnetEscape(const uint8_t* data, size_t n, bool binary, std::vector<uint8_t>& wire);
// Appends IAC SB option payload IAC SE, with IAC doubled inside the payload.
void TelnetSubnegotiation(
    uint8_t option, const uint8_t* payload, size_t n, std::vector<uint8_t>& wire);
