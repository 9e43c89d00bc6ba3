#pragma once
// What a shell on a serial console sends: every line coloured, prompts, listings and a progress
// bar rewritten with CR; about a fifth of the bytes are escape sequences.

#include <QByteArray>

inline QByteArray AnsiFeed(qsizetype size)
{
    static const char* const colours[] = { "31", "32", "33", "34", "35", "36", "1;32", "1;34" };
    QByteArray data;
    data.reserve(size + 256);
    for (int line = 0; data.size() < size; ++line) {
        if (line % 10 == 9) {
            for (int step = 0; step <= 10; ++step)
                data += "\r\x1b[33m[" + QByteArray(step, '#') + QByteArray(10 - step, ' ')
                    + "]\x1b[0m " + QByteArray::number(step * 10) + "% of image.bin";
            data += "\r\n";
            continue;
        }
        const char* colour = colours[line % 8];
        data += "\x1b[1;32muart\x1b[0m:\x1b[1;34m~\x1b[0m$ ls -l \x1b[";
        data += colour;
        data += "mfile_";
        data += QByteArray::number(line);
        data += ".txt\x1b[0m 4096 bytes, the rest of the line in plain text\r\n";
    }
    data.truncate(size);
    return data;
}
