/*
 * Records what a port component reports and gives tests ways to wait for it. TEventLog hooks the
 * component's events and stores them in order of arrival; its queries work out byte streams, sizes
 * and mark positions from that one list. Events arrive while messages are dispatched, so tests run
 * DispatchUntil and then question the log, while WaitFor suits conditions that need no
 * dispatching.
 */
#include "serial/comm_test_support.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <random>
#include <thread>

// The handlers keep the address of this log and replace those set before, so the log must stay in
// place while the component can still dispatch.
TEventLog::TEventLog(TComm& comm)
{
    auto sender = [this, &comm](TComm& s) {
        if (&s != &comm)
            SenderWasComm = false;
    };
    comm.OnReceiveData = [this, sender](TComm& s, const void* buffer, uint16_t length) {
        sender(s);
        auto bytes = static_cast<const uint8_t*>(buffer);
        // Reads one byte past the data: the component must keep a zero there, outside the reported
        // length.
        if (bytes[length] != 0)
            ZeroAfterData = false;
        Events.push_back(
            { TEventKind::Data, length, { bytes, bytes + length }, {}, s.ReceivedAt() });
    };
    comm.OnLineErrors = [this, sender](TComm& s, const TLineErrorMark* marks, size_t count) {
        sender(s);
        Events.push_back({ TEventKind::LineErrors, static_cast<uint32_t>(count), {},
            { marks, marks + count }, s.ReceivedAt() });
    };
    comm.OnReceiveError = [this, sender](TComm& s, uint32_t mask) {
        sender(s);
        Events.push_back({ TEventKind::Error, mask, {}, {}, {} });
    };
    comm.OnModemStateChange = [this, sender](TComm& s, uint32_t code) {
        sender(s);
        Events.push_back({ TEventKind::Modem, code, {}, {}, {} });
    };
    comm.OnRequestHangup = [this, sender](TComm& s) {
        sender(s);
        Events.push_back({ TEventKind::Hangup, 0, {}, {}, {} });
    };
    comm.OnSendDataEmpty = [this, sender](TComm& s) {
        sender(s);
        Events.push_back({ TEventKind::Empty, 0, {}, {}, {} });
    };
}

size_t TEventLog::Count(TEventKind kind) const
{
    return static_cast<size_t>(std::count_if(
        Events.begin(), Events.end(), [kind](const TCommEvent& e) { return e.Kind == kind; }));
}

std::vector<uint8_t> TEventLog::Received() const
{
    std::vector<uint8_t> all;
    for (const TCommEvent& e : Events) {
        if (e.Kind == TEventKind::Data)
            all.insert(all.end(), e.Bytes.begin(), e.Bytes.end());
    }
    return all;
}

std::vector<uint32_t> TEventLog::DataSizes() const
{
    std::vector<uint32_t> sizes;
    for (const TCommEvent& e : Events) {
        if (e.Kind == TEventKind::Data)
            sizes.push_back(e.Value);
    }
    return sizes;
}

std::vector<TEventKind> TEventLog::Kinds() const
{
    std::vector<TEventKind> kinds;
    for (const TCommEvent& e : Events)
        kinds.push_back(e.Kind);
    return kinds;
}

// Turns offsets counted from the data received so far into positions in the whole stream. After 5
// data bytes, a mark with offset 2 lands at 7.
std::vector<TStreamMark> TEventLog::StreamMarks() const
{
    std::vector<TStreamMark> marks;
    size_t position = 0;
    for (const TCommEvent& e : Events) {
        if (e.Kind == TEventKind::Data)
            position += e.Bytes.size();
        for (const TLineErrorMark& m : e.Marks)
            marks.push_back({ position + m.Offset, m.Kind });
    }
    return marks;
}

bool DispatchUntil(
    TComm& comm, const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        comm.DispatchMessages();
        if (condition())
            return true;
        // Rounded up, so that a remaining 0.3 ms becomes a wait of 1 ms and not an early time-out.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd queue { comm.Handle().EventFd(), POLLIN, 0 };
        // An interrupted poll just starts another round; other errors end the wait as a failure.
        if (poll(&queue, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same seed gives the same bytes, so a failing run can be repeated.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// With XON/XOFF on, the bytes 0x11 and 0x13 would be taken as flow control and not arrive as data.
void UseBinaryLine(TComm& comm)
{
    comm.SetOutx_XonXoffFlow(false);
    comm.SetInx_XonXoffFlow(false);
}
