#pragma once

// Turns received blocks into the receive pane's text display.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// Decoded text in the pane's one-byte form (receive_codes.h): one code per unit, and the unit of
// each Escape code, in order.
struct TDecodedText {
    std::vector<uint8_t> Codes;
    std::vector<char16_t> Escaped;
    QString ToString() const;
};

// UTF-8 decoded across block boundaries: a sequence split between blocks shows as one character
// once its last byte arrives, and each byte that fits no valid sequence shows as U+FFFD. The result
// never depends on where the blocks were cut. Control characters other than tab, CR and LF show as
// their control pictures (U+2400 + code, DEL as U+2421). CR LF, a lone CR and a lone LF each give
// one '\n', also when the CR ends one block and the LF starts the next.
class TReceiveTextDecoder {
public:
    // Replaces out's contents with the text of `bytes`.
    void Decode(QByteArrayView bytes, TDecodedText& out);
    QString Decode(QByteArrayView bytes);
    // The bytes of an unfinished sequence still held back, each shown as U+FFFD; clears them.
    QString Flush();
    // Forgets the held-back bytes and a trailing CR, as at the start of a new stream.
    void Reset();

private:
    uint8_t* EmitCodePoint(uint8_t* out, char32_t code, std::vector<char16_t>& escaped);
    static uint8_t* EmitOther(uint8_t* out, char32_t code, std::vector<char16_t>& escaped);
    uint8_t* DecodeHeld(const unsigned char*& p, const unsigned char* end, uint8_t* out,
        std::vector<char16_t>& escaped);
    uint8_t* DecodeRun(const unsigned char*& p, const unsigned char* end, uint8_t* out,
        std::vector<char16_t>& escaped);

    unsigned char FHeld[3] = {};
    int FHeldLength = 0;
    bool FAfterCR = false;
};
