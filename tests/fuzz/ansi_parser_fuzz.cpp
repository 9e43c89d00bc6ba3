// Feeds arbitrary bytes to the terminal sequence parser, cut into blocks at places the input
// chooses, with the events driving a terminal line. Checks that the events do not depend on the
// cuts, that no sequence byte shows as text, and that the line stays within its bound.

#include "app/receive/terminal/ansi_parser.h"
#include "app/receive/terminal/terminal_line.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class TDriver : public TAnsiSink {
public:
    std::string Events;
    TTerminalLine Line;

    void Text(QByteArrayView bytes) override
    {
        Check(!bytes.isEmpty());
        for (const char b : bytes) {
            Check(b != '\x1b' && b != '\r' && b != '\n' && b != '\b');
            if (Line.Cursor() >= TTerminalLine::MaxColumns)
                Line.Clear();
            Line.Put(uint8_t(b), u' ', 0);
        }
        Events.append(bytes.data(), std::size_t(bytes.size()));
    }
    void Attributes(const TSgr& sgr) override
    {
        Events += '\x1b';
        Events.append(reinterpret_cast<const char*>(&sgr.Fg), sizeof sgr.Fg);
        Events.append(reinterpret_cast<const char*>(&sgr.Bg), sizeof sgr.Bg);
        Events += char(sgr.Flags);
    }
    void Edit(TLineEdit edit, int n) override
    {
        Check(n >= 0 && n <= TAnsiParser::MaxParameter);
        Events += '\r';
        Events += char(edit);
        Events.append(reinterpret_cast<const char*>(&n), sizeof n);
        if (edit == TLineEdit::LineFeed || edit == TLineEdit::ClearScreen)
            Line.Clear();
        else
            Line.Edit(edit, n);
        Check(Line.Cursor() >= 0 && Line.Cursor() <= TTerminalLine::MaxColumns);
        Check(Line.Size() <= TTerminalLine::MaxColumns);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    unsigned seed = data[0];
    const QByteArrayView stream(data + 1, qsizetype(size - 1));

    TAnsiParser whole;
    TDriver expected;
    whole.Feed(stream, expected);

    TAnsiParser pieces;
    TDriver driver;
    for (qsizetype pos = 0; pos < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>((seed >> 16) % 8, stream.size() - pos);
        pieces.Feed(stream.sliced(pos, length), driver);
        pos += length;
    }
    Check(driver.Events == expected.Events);
    Check(pieces.Dropped() == whole.Dropped());
    return 0;
}
