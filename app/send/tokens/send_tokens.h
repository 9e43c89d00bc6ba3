#pragma once

// Tokens in macro bodies, and in the send box when "Escapes" is ticked: checksums over the bytes
// since the body's start or the last {start}, pauses, waits for received text, line control and
// repetition. The text between tokens is data: in text mode with the escapes of escapes.h (and
// \{ for a literal brace), in hex mode hex digits as hex_convert.h reads them.
//
//   {crc16modbus} {crc16ccitt} {crc8} {crc32} {xor} {sum8}   append a checksum (checksums.h)
//   {start}                                                   checksums count from here
//   {delay N}            pause N ms
//   {wait /regex/ N}     wait at most N ms for received text to match; \/ for a slash in it
//   {dtr 0|1} {rts 0|1} {break}                               line control
//   {repeat N}           the whole body N times; 0: until stopped (once per body, anywhere)
//
// An unknown or malformed token refuses the whole text, naming its place; it is never data.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

struct TSendStep {
    enum class TKind : uint8_t { Bytes, Delay, Wait, Dtr, Rts, Break };
    TKind Kind = TKind::Bytes;
    QByteArray Bytes;
    int Ms = 0; // Delay: the pause; Wait: the time limit
    QString Pattern; // Wait: the regex
    bool On = false; // Dtr, Rts
    QString Token; // the token as typed, for messages ("{wait /OK/ 500}"); empty for bytes
};

struct TSendPlan {
    std::vector<TSendStep> Steps; // consecutive bytes are one step
    int Repeat = 1; // 0: until stopped
    // Escapes not understood, sent as typed (escapes.h); the first one's place from 1, or 0.
    int InvalidEscapes = 0;
    qsizetype FirstInvalidEscape = 0;

    // Only bytes, once: nothing to wait for between them.
    bool Plain() const;
    // All the bytes of one run of the body.
    QByteArray AllBytes() const;
    // Adds bytes at the end of the body (the line end), joining a last byte step.
    void AppendBytes(const QByteArray& bytes);
};

struct TTokenResult {
    TSendPlan Plan;
    QString Error; // empty on success, else e.g. "unknown token {foo} at 7"
    qsizetype ErrorAt = 0; // the refused token's place in the text, from 1
    bool Ok() const { return Error.isEmpty(); }
};

struct TTokenLimits {
    static constexpr int MaxMs = 3600000; // an hour, for {delay} and {wait}
    static constexpr int MaxRepeat = 1000000;
};

// Reads `text` into steps. In text mode a line break of the text is sent as CR LF.
TTokenResult ParseSendTokens(QStringView text, bool hex);
