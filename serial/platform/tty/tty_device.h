#pragma once
// The real device: a Linux tty opened by OpenTtyDevice (comm_device.h). Line settings go
// through termios2 (custom_speed.h); line events come from the driver's TIOCGICOUNT counters,
// sampled by the reader, where the driver keeps them.

#include "serial/platform/comm_device.h"
#include "serial/platform/shared_timeouts.h"
#include "serial/platform/tty/custom_speed.h"

#include <atomic>
#include <linux/serial.h>
#include <memory>
#include <string>

// Whether a tty marks line errors in-band (PARMRK, with INPCK so framing and parity errors are
// flagged at all). Auto: every tty but a pseudo-terminal, which has no line errors and whose
// fast raw input path the marking would give up.
enum class TLineMarking { Auto, On, Off };

// OpenTtyDevice (comm_device.h) with the marking chosen; tests force it on a pseudo-terminal.
std::unique_ptr<TCommDevice> OpenTtyDevice(
    const std::string& name, int& error, TLineMarking marking);

// The raw-mode settings for a line block, built from nothing (rates and line discipline are left
// to the caller). Exposed because a pseudo-terminal, the only tty the tests have, forces CS8 and
// drops PARENB whatever it is asked.
TTermSettings TermSettingsFor(const TDCB& dcb, bool markErrors = false);

// What the driver's counters tell between samples: error bits (CE_*) kept until ClearCommError
// takes them, line events (EV_*) kept until the next SampleLineEvents reports them.
class TLineEventState {
public:
    void Start(const serial_icounter_struct& counts) { FCounts = counts; }
    // Adds what changed since the last sample.
    void Update(const serial_icounter_struct& now);
    // The events of `mask` that happened; every pending event is cleared.
    uint32_t TakeEvents(uint32_t mask);
    // The accumulated error word, cleared; its EV_ERR is then reported already.
    uint32_t TakeErrors();
    // What one in-band marked byte was: CE_RXPARITY when only parity errors (or more of them)
    // are counted and not yet claimed by a mark, else CE_FRAME. Claims one count.
    uint32_t ClaimMark();

private:
    serial_icounter_struct FCounts {};
    uint32_t FErrors = 0;
    uint32_t FEvents = 0;
    // Errors counted and not yet matched to a mark; capped, so counts whose marks never come
    // (input flushed) cannot outweigh fresh ones for long.
    uint32_t FUnclaimedFrame = 0;
    uint32_t FUnclaimedParity = 0;
};

class TTtyDevice : public TCommDevice {
public:
    // Takes ownership of an open, locked tty descriptor; `markErrors`: mark line errors in-band
    // from the first SetCommState on.
    TTtyDevice(int fd, bool markErrors);
    // Flushes output, ends a break and drops flow control first, so close() cannot hang in the
    // kernel's closing wait on a line that flow control holds.
    ~TTtyDevice() override;
    TTtyDevice(const TTtyDevice&) = delete;
    TTtyDevice& operator=(const TTtyDevice&) = delete;

    int Fd() const override { return FFd; }
    int SetupComm(uint32_t inQueue, uint32_t outQueue) override;
    void Purge(uint32_t flags) override;
    int GetCommState(TDCB& dcb) override;
    int SetCommState(const TDCB& dcb) override;
    int SetCommTimeouts(const TCommTimeouts& timeouts) override;
    TCommTimeouts ReadTimeouts() const override { return FTimeouts.Get(); }
    uint32_t ReadTimeoutsChanges() const override { return FTimeouts.Changes(); }
    bool IgnoreNull() const override { return FIgnoreNull.load(std::memory_order_relaxed); }
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* data, size_t size) override;
    int LineEventPeriodMs() const override { return FLineEventPeriodMs; }
    int SampleLineEvents(uint32_t mask, uint32_t& fired) override;
    int ClearCommError(uint32_t& errors) override;
    int GetCommModemStatus(uint32_t& status) override;
    int SetBreak(bool on) override;
    bool MarksLineErrors() const override { return FMarking.load(std::memory_order_relaxed); }
    uint32_t MarkedErrorKind() override;

private:
    // Reads the counters into FLineEvents. 0, or errno.
    int Sample();
    void SetModemLine(int line, bool on);

    const int FFd;
    const bool FMarkErrors;
    int FLineEventPeriodMs = -1;

    // User-interface thread only.
    TDCB FLastDcb;

    // Reader thread only (SampleLineEvents, ClearCommError, MarkedErrorKind).
    TLineEventState FLineEvents;

    TSharedTimeouts FTimeouts;
    std::atomic<bool> FIgnoreNull = false;
    std::atomic<bool> FMarking = false; // the settings in force ask for the marking
};
