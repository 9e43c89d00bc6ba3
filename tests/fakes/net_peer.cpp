/*
 * Plays the far end of a Telnet serial connection on loopback. A peer's thread accepts one client,
 * then loops: it reads bytes, lets the parser split them into data and events, records both and
 * sends back the replies its script allows. FLock guards what was recorded, which WaitFor watches;
 * FSendLock guards the connected descriptor and keeps the thread's replies and the test's own
 * bytes from mixing. The flooding peer is the same server with a slow script and a second sending
 * thread.
 */
#include "fakes/net_peer.h"

#include "serial/platform/net/net_com_port.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

using namespace Telnet;

TLoopbackListener::TLoopbackListener(int family, int backlog)
{
    FFd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage {};
    // The port stays zero from the initialisation, so bind picks a free one and getsockname reads
    // it back into the same storage.
    socklen_t size = 0;
    if (family == AF_INET6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        size = sizeof *address;
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof *address;
    }
    if (FFd < 0 || bind(FFd, reinterpret_cast<sockaddr*>(&storage), size) != 0
        || listen(FFd, backlog) != 0
        || getsockname(FFd, reinterpret_cast<sockaddr*>(&storage), &size) != 0) {
        // A constructor that throws gets no destructor call, so the descriptor is closed here.
        if (FFd >= 0)
            close(FFd);
        throw std::runtime_error("no loopback listener for this address family");
    }
    FPort = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

TLoopbackListener::~TLoopbackListener()
{
    close(FFd);
}

int TLoopbackListener::Accept(std::chrono::milliseconds limit)
{
    pollfd in { FFd, POLLIN, 0 };
    if (poll(&in, 1, static_cast<int>(limit.count())) <= 0)
        return -1;
    return accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // otherwise end the test process. A short write only moves `done` forward.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> ReceiveBytes(int fd, size_t n, std::chrono::milliseconds limit)
{
    std::vector<uint8_t> bytes;
    auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t buffer[4096];
    while (bytes.size() < n) {
        // Rounding up keeps the last fraction of a millisecond: 0.4 ms left polls for 1 ms, where
        // truncation would give 0 and stop early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd in { fd, POLLIN, 0 };
        if (left.count() <= 0 || poll(&in, 1, static_cast<int>(left.count())) <= 0)
            break;
        // Never asks for more than is still missing, so bytes past `n` stay in the socket for the
        // next call.
        ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

TComPortPeer::TComPortPeer(TComPortScript script)
    : FScript(std::move(script))
{
    if (pipe2(FWake, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    FThread = std::thread([this] { Run(); });
}

TComPortPeer::~TComPortPeer()
{
    (void)!write(FWake[1], "x", 1);
    // The wake-up byte is never read, so the pipe stays readable and whichever poll the thread
    // reaches next sees it. The pipe must stay open until the join is done.
    FThread.join();
    Close();
    close(FWake[0]);
    close(FWake[1]);
}

void TComPortPeer::Close()
{
    std::lock_guard lock(FSendLock);
    // Only shuts the socket down: Run still owns the descriptor, sees the end of the stream and
    // closes it.
    if (FFd >= 0)
        shutdown(FFd, SHUT_RDWR);
}

void TComPortPeer::Run()
{
    pollfd fds[2] = { { FWake[0], POLLIN, 0 }, { -1, POLLIN, 0 } };
    int fd = -1;
    // The listener is polled in steps so that the wake-up pipe is seen too.
    while (fd < 0) {
        if (poll(fds, 1, 0) > 0)
            return;
        fd = FListener.Accept(std::chrono::milliseconds(20));
    }
    if (FScript.ReceiveBufferSize > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &FScript.ReceiveBufferSize,
            sizeof FScript.ReceiveBufferSize);
    {
        // Until FFd is set here, Send drops its bytes silently.
        std::lock_guard lock(FSendLock);
        FFd = fd;
    }
    while (Serve(fd)) { }
    // Closing and resetting under the lock keeps Send and Close from using a number the kernel may
    // already have given to another file.
    std::lock_guard lock(FSendLock);
    close(FFd);
    FFd = -1;
}

// One read and what it calls for; false when the connection or the peer ends.
bool TComPortPeer::Serve(int fd)
{
    pollfd fds[2] = { { FWake[0], POLLIN, 0 }, { fd, POLLIN, 0 } };
    if (poll(fds, 2, -1) <= 0 || fds[0].revents != 0)
        return false;
    uint8_t buffer[4096];
    size_t want
        = FScript.BytesPerMs > 0 ? std::min(sizeof buffer, FScript.BytesPerMs) : sizeof buffer;
    ssize_t n = recv(fd, buffer, want, 0);
    if (n <= 0)
        return false;
    std::vector<TTelnetEvent> events;
    std::vector<uint8_t> answer;
    {
        std::lock_guard lock(FLock);
        // Decoded data overwrites the start of `buffer`, and `data` is its length. The parser is a
        // member because a command may span reads; at one byte per read it always does.
        size_t data = FParser.Feed(buffer, static_cast<size_t>(n), buffer, events);
        FData.insert(FData.end(), buffer, buffer + data);
        for (const TTelnetEvent& event : events)
            Handle(event, answer);
    }
    FChanged.notify_all();
    // Sent after recording and outside FLock, so a client that has the reply can count on its
    // command being recorded, and a blocked send does not hold up WaitFor.
    if (!answer.empty())
        Send(answer);
    if (FScript.BytesPerMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// A server that takes BINARY and COM-PORT-OPTION (as the script says) and nothing else.
void TComPortPeer::Handle(const TTelnetEvent& event, std::vector<uint8_t>& answer)
{
    if (event.Command == SB) {
        std::vector<uint8_t> payload(event.Payload.begin(), event.Payload.begin() + event.Length);
        FCommands.push_back(payload);
        Answer(payload, answer);
        return;
    }
    // Suppress-go-ahead is accepted too, whatever the script says. WONT and DONT get no answer.
    const bool wanted = event.Option == OptBinary || event.Option == OptSuppressGoAhead
        || (event.Option == OptComPort && FScript.AcceptComPort);
    switch (event.Command) {
    case WILL:
        answer.insert(
            answer.end(), { IAC, static_cast<uint8_t>(wanted ? DO : DONT), event.Option });
        break;
    case DO:
        answer.insert(
            answer.end(), { IAC, static_cast<uint8_t>(wanted ? WILL : WONT), event.Option });
        break;
    default:
        break;
    }
}

void TComPortPeer::Answer(const std::vector<uint8_t>& payload, std::vector<uint8_t>& answer)
{
    // Commands left unanswered here or below are still in FCommands, since Handle records them
    // first.
    if (payload.empty() || payload[0] > ComPort::PurgeData)
        return;
    const uint8_t command = payload[0];
    const uint8_t value = payload.size() > 1 ? payload[1] : 0;
    const bool modemLine = command == ComPort::SetControl && value >= 7 && value <= 12;
    const bool flow = command == ComPort::SetControl && value >= ComPort::FlowNone
        && value <= ComPort::FlowHardware;
    if (flow && !FScript.AnswerFlow)
        return;
    if (command == ComPort::SetLineStateMask || command == ComPort::SetModemStateMask
        || command == ComPort::PurgeData || (modemLine && !FScript.AnswerDtrRts)
        || (command == ComPort::SetBaudRate && !FScript.AnswerRate))
        return;
    // Goes into the same buffer ahead of the reply, so the client meets this data while still
    // waiting for its rate.
    if (command == ComPort::SetBaudRate && !FScript.DataBeforeRateReply.empty())
        TelnetEscape(
            FScript.DataBeforeRateReply.data(), FScript.DataBeforeRateReply.size(), true, answer);
    std::vector<uint8_t> reply = payload;
    reply[0] = static_cast<uint8_t>(command + ComPort::ServerOffset);
    // Five bytes are the command and a big-endian rate: 115200 (0x0001C200) becomes 00 01 C2 00.
    // Otherwise the client's own value is echoed.
    if (command == ComPort::SetBaudRate && FScript.RateReply != 0 && reply.size() == 5) {
        for (int i = 0; i < 4; ++i)
            reply[1 + i] = static_cast<uint8_t>(FScript.RateReply >> (24 - 8 * i));
    }
    TelnetSubnegotiation(OptComPort, reply.data(), reply.size(), answer);
}

void TComPortPeer::Send(const std::vector<uint8_t>& wire)
{
    std::lock_guard lock(FSendLock);
    if (FFd >= 0)
        SendAll(FFd, wire);
}

bool TComPortPeer::WaitFor(const std::function<bool(const TComPortPeer&)>& condition)
{
    // The condition runs with FLock held, so it must not call WaitFor itself.
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return condition(*this); });
}

// Takes no lock, because WaitFor's condition already holds FLock and a std::mutex cannot be locked
// twice by one thread.
size_t TComPortPeer::CountCommand(uint8_t command) const
{
    return static_cast<size_t>(std::count_if(FCommands.begin(), FCommands.end(),
        [command](const std::vector<uint8_t>& c) { return !c.empty() && c[0] == command; }));
}

namespace {

TComPortScript SlowReader()
{
    TComPortScript script;
    // One byte per read and a 1 ms sleep after it give at most about 1000 bytes a second.
    script.BytesPerMs = 1;
    script.ReceiveBufferSize = 4096;
    return script;
}

} // namespace

TFloodingPeer::TFloodingPeer()
    : FPeer(SlowReader())
{
}

TFloodingPeer::~TFloodingPeer()
{
    // Must come before the join: once the socket is shut down, the remaining sends fail at once
    // and the flood thread runs out.
    FPeer.Close();
    if (FFlood.joinable())
        FFlood.join();
}

TNetLimits TFloodingPeer::Limits()
{
    TNetLimits limits;
    limits.SendBuffer = 4096;
    limits.PendingLimit = 16 * 1024;
    return limits;
}

void TFloodingPeer::Flood()
{
    // Call once per object: assigning over a joinable std::thread terminates the process. The 4000
    // requests are built once and sent 50 times, 200,000 in all.
    FFlood = std::thread([this] {
        std::vector<uint8_t> ask;
        for (int i = 0; i < 4000; ++i)
            ComPortCommand(ComPort::Signature + ComPort::ServerOffset, nullptr, 0, ask);
        for (int i = 0; i < 50; ++i)
            FPeer.Send(ask);
    });
}
