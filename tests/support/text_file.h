#pragma once
// A text file for send tests: lines of varying length with every kind of line end, and the bytes
// they are sent as (each line end made CR LF).

#include <QByteArray>
#include <QRandomGenerator>

struct TTextFile {
    QByteArray File;
    QByteArray Sent;
};

// Line bodies are "<number> " and up to `longest - 1` copies of a letter counted on from `first`.
inline TTextFile MakeTextFile(qsizetype size, quint32 seed, int longest, char first)
{
    static const char* const Ends[] = { "\n", "\r\n", "\r" };
    TTextFile text;
    QRandomGenerator random(seed);
    for (int line = 0; text.File.size() < size; ++line) {
        QByteArray body = QByteArray::number(line) + ' ';
        body += QByteArray(random.bounded(0, longest), char(first + line % 26));
        text.File += body + Ends[line % 3];
        text.Sent += body + "\r\n";
    }
    return text;
}
