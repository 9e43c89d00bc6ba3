// Feeds arbitrary bytes to the receive text decoder, cut into blocks at places the input chooses,
// and checks that the text does not depend on the cuts and holds no raw control characters.

#include "app/receive/receive_decoder.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool ShowsOnlyAllowedCharacters(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte seeds the block lengths; the rest is the received stream.
    unsigned seed = data[0];
    const QByteArrayView stream(data + 1, qsizetype(size - 1));

    TReceiveTextDecoder whole;
    QString expected = whole.Decode(stream);
    expected += whole.Flush();

    TReceiveTextDecoder pieces;
    QString text;
    for (qsizetype pos = 0; pos < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>((seed >> 16) % 8, stream.size() - pos);
        text += pieces.Decode(stream.sliced(pos, length));
        pos += length;
    }
    text += pieces.Flush();

    Check(text == expected);
    Check(text.size() <= stream.size());
    Check(ShowsOnlyAllowedCharacters(text));
    return 0;
}
