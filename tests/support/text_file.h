#pragma once
// Files for send tests: lines of varying length with every kind of line end and the bytes they are
// sent as (each line end made CR LF), and any bytes written to a file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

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

// Writes `bytes` as `name` in `folder` and gives its path; a failure fails the test.
inline QString WriteTestFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}
