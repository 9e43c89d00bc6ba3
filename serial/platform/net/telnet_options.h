#pragma once
// Telnet option negotiation (RFC 854/855) for a client that wants a fixed set of options on
// each side and refuses every other. Each side of each option is No, Yes, or asked for and
// not yet answered; a request is answered once and an answer is never answered, so the two
// ends cannot loop.

#include <bitset>
#include <cstdint>
#include <vector>

class TTelnetOptions {
public:
    // `ours`: options we offer to perform (WILL); `theirs`: options we ask the peer to perform
    // (DO).
    TTelnetOptions(std::vector<uint8_t> ours, std::vector<uint8_t> theirs);

    // Appends the opening requests (IAC WILL/DO for each wanted option) to `wire`.
    void Start(std::vector<uint8_t>& wire);
    // Appends DO TIMING-MARK (RFC 860): the peer answers it, WILL or WONT, once it has read
    // everything before it, so the answer makes the connection readable.
    void Ping(std::vector<uint8_t>& wire);
    // Takes one WILL/WONT/DO/DONT from the peer; appends the reply, if any, to `wire`.
    void Receive(uint8_t command, uint8_t option, std::vector<uint8_t>& wire);

    bool Ours(uint8_t option) const { return FOurs[option] == TSide::Yes; }
    bool Theirs(uint8_t option) const { return FTheirs[option] == TSide::Yes; }
    // True once the peer has answered our offer of `option`, either way.
    bool OursSettled(uint8_t option) const { return FOurs[option] != TSide::Asked; }

private:
    enum class TSide : uint8_t { No, Yes, Asked };

    void Request(uint8_t command, uint8_t option, std::vector<uint8_t>& wire);
    // `sides`: our side for DO/DONT, theirs for WILL/WONT. `yes`/`no`: the replies.
    void Offered(TSide& side, bool wanted, uint8_t option, uint8_t yes, uint8_t no,
        std::vector<uint8_t>& wire);
    void Withdrawn(TSide& side, uint8_t option, uint8_t no, std::vector<uint8_t>& wire);

    std::bitset<256> FWantOurs;
    std::bitset<256> FWantTheirs;
    TSide FOurs[256] {};
    TSide FTheirs[256] {};
    unsigned FPings = 0; // timing marks not yet answered
};
