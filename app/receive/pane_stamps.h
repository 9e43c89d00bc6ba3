#pragma once
// The receive pane's stamps: in text display before the first character of each line, in hex
// display at the start of each packet. A block's stamps all carry the time it was read.

#include "app/log/time_stamp.h"
#include "app/receive/receive_decoder.h"

#include <QByteArrayView>

#include <vector>

class TReceiveView;

class TPaneStamps {
public:
    // Appends decoded text, stamped when `on`. May take `text`'s escaped units.
    void AppendText(TReceiveView& pane, TDecodedText& text, TStampClock::time_point at, bool on);
    // Appends a hex block; `packetGapMs` starts a stamped row after a pause longer than it.
    void AppendHex(TReceiveView& pane, QByteArrayView bytes, TStampClock::time_point at, bool on,
        int packetGapMs);
    // The next hex block starts a packet.
    void ResetPackets() { FPackets.Reset(); }
    // Where the last text block's stamps went, in units of its text before stamping.
    const std::vector<qsizetype>& Positions() const { return FPositions; }

private:
    TStampFormatter FFormatter;
    TPacketGap FPackets;
    TDecodedText FStamped;
    std::vector<qsizetype> FPositions;
};
