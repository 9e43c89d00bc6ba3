#pragma once
// The table of device operations the port engine runs over: a real tty (tty_device.h) or a
// scripted fake in the tests. Every call that can fail returns its reason as a positive
// errno value (0 on success) or, for Read/Write, a negative errno; nothing touches a global
// error variable. EBADF plays the part of an invalid handle: a thread that meets it ends
// silently.
//
// Threads: Read, SampleLineEvents, ClearCommError and MarkedErrorKind are called by the reader
// thread, Write by the writer thread or, while the writer is idle, by the user-interface thread
// (never both at once: the writer's write lock), Purge by any of the three (each thread purges its
// own side as it ends), everything else by the user-interface thread; ReadTimeouts,
// ReadTimeoutsChanges, IgnoreNull and MarksLineErrors by the reader while the user-interface
// thread may change them.
// Implementations make exactly those overlaps safe.

#include "serial/platform/comm_types.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

// The invalid-handle error: a thread that meets it ends without reporting a hang-up.
inline bool EndsSilently(int error)
{
    return error == EBADF;
}

class TCommDevice {
public:
    virtual ~TCommDevice() = default;

    // A descriptor that poll() reports readable (POLLIN) when Read has bytes or a hang-up to
    // report, and writable (POLLOUT) when Write can take bytes. POLLHUP/POLLERR on it mean
    // the device vanished.
    virtual int Fd() const = 0;

    // Succeeds when the device is a terminal; there are no buffer sizes to set here.
    virtual int SetupComm(uint32_t inQueue, uint32_t outQueue) = 0;
    virtual void Purge(uint32_t flags) = 0;
    virtual int GetCommState(TDCB& dcb) = 0;
    virtual int SetCommState(const TDCB& dcb) = 0;
    virtual int SetCommTimeouts(const TCommTimeouts& timeouts) = 0;
    virtual TCommTimeouts ReadTimeouts() const = 0;
    // Goes up with every SetCommTimeouts; lock-free, so the reader can ask after every read.
    virtual uint32_t ReadTimeoutsChanges() const = 0;
    // True when the last line settings asked for received zero bytes to be dropped.
    virtual bool IgnoreNull() const = 0;

    // Non-blocking: bytes read (0 means the other side hung up), or -errno (-EAGAIN when
    // nothing waits).
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    // Non-blocking: bytes written, or -errno (-EAGAIN when the device takes nothing now).
    virtual ssize_t Write(const void* data, size_t size) = 0;

    // How often the reader should sample line events, in ms; -1 when the device has none
    // (then the reader never wakes up for them).
    virtual int LineEventPeriodMs() const = 0;
    // Samples the line events of `mask` (EV_*) that happened since the last sample. Returns 0
    // with `fired` set when a line-event wait completed (fired may be 0: a wait that reports
    // none of the asked events), -1 when nothing happened yet, or a positive errno.
    virtual int SampleLineEvents(uint32_t mask, uint32_t& fired) = 0;
    // Reads and clears the accumulated error word (CE_*).
    virtual int ClearCommError(uint32_t& errors) = 0;
    // Modem input lines as MS_* bits.
    virtual int GetCommModemStatus(uint32_t& status) = 0;
    // Starts (true) or ends (false) a break on the transmit line.
    virtual int SetBreak(bool on) = 0;

    // True while the bytes Read returns carry in-band line-error marks (PARMRK style: 0xFF 0xFF
    // for a data byte 0xFF, 0xFF 0x00 X for a byte X with a framing or parity error, 0xFF 0x00
    // 0x00 for a break); the reader decodes them.
    virtual bool MarksLineErrors() const { return false; }
    // For each marked byte, in the order read: CE_RXPARITY when it was a parity error, else
    // CE_FRAME (also when the device cannot tell).
    virtual uint32_t MarkedErrorKind() { return CE_FRAME; }

    // User-interface thread, once the reader and writer run. A device whose settings a server
    // confirms (a network port) then stops waiting for the confirmation in SetCommState.
    virtual void ThreadsRunning() { }
    // Reader thread, at each line-event sample: true once the settings changes since the last
    // outcome are confirmed (`error` 0) or some went unconfirmed in their time (ETIMEDOUT, with
    // their SI_* bits in `unconfirmed`). Never true for a device that confirms at once.
    virtual bool TakeSettingsOutcome(int& /*error*/, uint32_t& /*unconfirmed*/) { return false; }
};

// Opens `name` unchanged as a tty: exclusive (flock and TIOCEXCL), non-blocking, no
// controlling terminal. Returns null with `error` set (errno) when the path is missing, not
// accessible, locked by another process or not a terminal.
std::unique_ptr<TCommDevice> OpenTtyDevice(const std::string& name, int& error);
