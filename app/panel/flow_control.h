#pragma once
// Flow control and the DTR and RTS lines, as the side panel offers them, onto the port
// component's properties. Linux termios has no DTR/DSR handshake, so none is offered.

#include <cstdint>

class TComm;

enum class TFlowControl : uint8_t { None, XonXoff, RtsCts };

// The port's properties for a choice: XON/XOFF both ways, or CTS output flow with the RTS
// handshake (the driver then owns RTS, so `rts` counts only without it); DTR and RTS asserted or
// cleared. Each property that changes reaches an open port at once. Returns the errno of the
// first live apply that failed, 0 when all succeeded or the port is closed.
int ApplyLineControl(TComm& comm, TFlowControl flow, bool dtr, bool rts);
