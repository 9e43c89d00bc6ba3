#pragma once

// Turns received blocks into the receive pane's text display.

#include <QByteArrayView>
#include <QString>

// UTF-8 decoded across block boundaries: a sequence split between blocks shows as one character
// once its last byte arrives, and each byte that fits no valid sequence shows as U+FFFD. The result
// never depends on where the blocks were cut. Control characters other than tab, CR and LF show as
// their control pictures (U+2400 + code, DEL as U+2421). CR LF, a lone CR and a lone LF each give
// one '\n', also when the CR ends one block and the LF starts the next.
class TReceiveTextDecoder {
public:
    QString Decode(QByteArrayView bytes);
    // The bytes of an unfinished sequence still held back, each shown as U+FFFD; clears them.
    QString Flush();
    // Forgets the held-back bytes and a trailing CR, as at the start of a new stream.
    void Reset();

private:
    char16_t* Emit(char16_t* out, char32_t code);
    char16_t* DecodeHeld(const unsigned char*& p, const unsigned char* end, char16_t* out);
    char16_t* DecodeRun(const unsigned char*& p, const unsigned char* end, char16_t* out);

    unsigned char FHeld[3] = {};
    int FHeldLength = 0;
    bool FAfterCR = false;
};
