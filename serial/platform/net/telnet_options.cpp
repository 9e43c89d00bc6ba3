/*
 * Settles which Telnet options are on at each end by keeping a state per option and side, and
 * appends whatever must be sent to the caller's buffer. Start marks the wanted options as asked;
 * Receive then routes WILL and WONT to the peer's side, DO and DONT to ours. Answers to Ping's
 * requests are counted instead and bypass those states.
 */
#include "serial/platform/net/telnet_options.h"

#include "serial/platform/net/telnet_parser.h"

using namespace Telnet;

TTelnetOptions::TTelnetOptions(std::vector<uint8_t> ours, std::vector<uint8_t> theirs)
{
    for (uint8_t option : ours)
        FWantOurs.set(option);
    for (uint8_t option : theirs)
        FWantTheirs.set(option);
}

void TTelnetOptions::Start(std::vector<uint8_t>& wire)
{
    for (unsigned option = 0; option < 256; ++option) {
        // Only a side at No is asked, so a second call skips options granted or still waiting but
        // asks again for refused ones.
        if (FWantOurs[option] && FOurs[option] == TSide::No) {
            FOurs[option] = TSide::Asked;
            Request(WILL, static_cast<uint8_t>(option), wire);
        }
        if (FWantTheirs[option] && FTheirs[option] == TSide::No) {
            FTheirs[option] = TSide::Asked;
            Request(DO, static_cast<uint8_t>(option), wire);
        }
    }
}

void TTelnetOptions::Ping(std::vector<uint8_t>& wire)
{
    ++FPings;
    Request(DO, OptTimingMark, wire);
}

void TTelnetOptions::Receive(uint8_t command, uint8_t option, std::vector<uint8_t>& wire)
{
    // The answer to a timing mark is no lasting state and needs no answer of its own.
    if (option == OptTimingMark && (command == WILL || command == WONT) && FPings > 0) {
        // With no ping outstanding, a WILL for the timing mark goes to Offered like any other
        // option.
        --FPings;
        return;
    }
    switch (command) {
    case WILL:
        Offered(FTheirs[option], FWantTheirs[option], option, DO, DONT, wire);
        break;
    case DO:
        Offered(FOurs[option], FWantOurs[option], option, WILL, WONT, wire);
        break;
    case WONT:
        Withdrawn(FTheirs[option], option, DONT, wire);
        break;
    case DONT:
        Withdrawn(FOurs[option], option, WONT, wire);
        break;
    default:
        break;
    }
}

void TTelnetOptions::Request(uint8_t command, uint8_t option, std::vector<uint8_t>& wire)
{
    wire.insert(wire.end(), { IAC, command, option });
}

void TTelnetOptions::Offered(
    TSide& side, bool wanted, uint8_t option, uint8_t yes, uint8_t no, std::vector<uint8_t>& wire)
{
    if (side == TSide::Yes)
        return;
    if (side == TSide::Asked) {
        side = TSide::Yes; // the answer to our own request
        return;
    }
    if (wanted)
        side = TSide::Yes;
    // A refusal leaves the side at No, so a repeated unwanted offer is refused again.
    Request(wanted ? yes : no, option, wire);
}

void TTelnetOptions::Withdrawn(TSide& side, uint8_t option, uint8_t no, std::vector<uint8_t>& wire)
{
    // A refusal of our request needs no answer; a withdrawal of a granted option does.
    if (side == TSide::Yes)
        Request(no, option, wire);
    side = TSide::No;
}
