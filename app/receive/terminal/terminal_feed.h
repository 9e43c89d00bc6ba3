#pragma once

// Terminal mode's way of feeding the receive pane: received bytes go through the sequence
// parser, colours become the pane's styles, and the line being received is kept apart and
// written to the pane again from its first changed column, so CR, BS, ESC[K and the cursor
// moves act on it. Ended lines go to the pane as they are. Each block reaches the pane in one
// append, so a fast line costs one append per block, as in plain text display.

#include "app/log/time_stamp.h"
#include "app/receive/receive_decoder.h"
#include "app/receive/terminal/ansi_parser.h"
#include "app/receive/terminal/terminal_line.h"

#include <QByteArrayView>

#include <utility>
#include <vector>

class TReceiveView;

class TTerminalFeed : private TAnsiSink {
public:
    explicit TTerminalFeed(TReceiveView& pane);

    // Shows a received block. With stamps, each line starts with the time its first byte came
    // in, once: a rewrite keeps the stamp the line began with.
    void Receive(QByteArrayView bytes, TStampClock::time_point at, bool stamps);
    // Shows text we sent, decoded by the sender's own decoder, at the cursor in the sent colour,
    // with no sequence acted on.
    void EchoSent(const TDecodedText& sent);
    // A new stream: default attributes, no sequence or character half read.
    // The line on the pane stays, and the next bytes go on after it.
    void Reset();
    // Sequences dropped for their length, since the feed was made.
    uint64_t Dropped() const { return FParser.Dropped(); }

private:
    void Text(QByteArrayView bytes) override;
    void Attributes(const TSgr& sgr) override;
    void Edit(TLineEdit edit, int n) override;

    void Begin();
    void PutDecoded(const TDecodedText& text, uint16_t style);
    void StartLine();
    void EndLine();
    void ClearPane();
    void TakeLine();
    void AppendOut(const uint8_t* codes, qsizetype n, const char16_t* escaped, uint16_t style);
    void Flush();

    TReceiveView& FPane;
    TAnsiParser FParser;
    TReceiveTextDecoder FDecoder;
    TDecodedText FDecoded;
    std::vector<char16_t> FTakenUnits;
    TTerminalLine FLine;
    TStampFormatter FStampFormatter;
    TStampClock::time_point FAt;
    bool FStamps = false;
    uint16_t FStyle = 0;
    uint16_t FSentStyle = 0;

    // Where the line's column 0 is in the pane's text, how many of its columns the pane shows
    // now (only for a line that was open when the block began), and whether it has its stamp.
    qsizetype FLineStart = 0;
    qsizetype FShown = 0;
    bool FLineStamped = false;
    // What the block adds: it replaces the pane's text from FCut on.
    qsizetype FCut = 0;
    TDecodedText FOut;
    std::vector<std::pair<qsizetype, uint16_t>> FOutStyles; // offset in FOut, style from there
};
