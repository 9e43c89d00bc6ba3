#pragma once
// Shared by the port component's tests: an event recorder and a dispatch loop that waits the
// way the window does, on the queue's eventfd, with a generous bound.

#include "serial/comm.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TEventKind { Data, Error, Modem, Hangup, Empty, LineErrors };

struct TCommEvent {
    TEventKind Kind;
    uint32_t Value = 0; // byte count, error word, modem event code or mark count
    std::vector<uint8_t> Bytes;
    std::vector<TLineErrorMark> Marks;
    std::chrono::system_clock::time_point ReceivedAt {}; // Data and LineErrors
};

// A line-error mark at its place in the whole received stream.
struct TStreamMark {
    size_t Position;
    TLineErrorKind Kind;
    bool operator==(const TStreamMark&) const = default;
};

// Attaches handlers for all events of `comm` and records them in order.
class TEventLog {
public:
    explicit TEventLog(TComm& comm);

    size_t Count(TEventKind kind) const;
    // All received bytes, in order.
    std::vector<uint8_t> Received() const;
    // The size of each data block, in order.
    std::vector<uint32_t> DataSizes() const;
    std::vector<TEventKind> Kinds() const;
    // Every mark, placed in the stream of all received bytes.
    std::vector<TStreamMark> StreamMarks() const;

    std::vector<TCommEvent> Events;
    bool SenderWasComm = true; // every handler got the component as Sender
    bool ZeroAfterData = true; // every data block was followed by a zero byte
};

// Dispatches `comm`'s messages until `condition` holds; false when `limit` ran out first.
bool DispatchUntil(TComm& comm, const std::function<bool()>& condition,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

// Re-tests `condition` every millisecond until it holds; false when `limit` ran out first. For
// states nothing signals (a producer waiting for room).
bool WaitFor(const std::function<bool()>& condition,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

// Pseudo-random bytes, the same for the same seed.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);

// Settings that keep binary data intact on a real line: no XON/XOFF in either direction.
void UseBinaryLine(TComm& comm);
