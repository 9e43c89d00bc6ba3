#pragma once

// What the send queue takes its bytes from, a piece at a time: a byte text, or a file.

#include <QByteArray>
#include <QString>

#include <utility>

// How fast a file goes out: after each character, and after each line end, a pause (ms). With
// both 0 it goes as fast as the line takes it.
struct TPacing {
    int CharDelayMs = 0;
    int LineDelayMs = 0;
    bool Paced() const { return CharDelayMs > 0 || LineDelayMs > 0; }
};

class TSendSource {
public:
    virtual ~TSendSource() = default;
    // Appends the next bytes to send to `out`; false once nothing more will come. Throws
    // EFileError when a file cannot be read.
    virtual bool Read(QByteArray& out) = 0;
    // The bytes this source gives in all; -1 while not known (yet).
    virtual qint64 Total() const = 0;
    // True when Total() will not change any more (it may stay -1).
    virtual bool TotalFinal() const = 0;
    // The file's name; empty for a byte text.
    virtual QString FileName() const { return {}; }

    TPacing Pacing;
};

// A byte text already in memory.
class TTextSource : public TSendSource {
public:
    explicit TTextSource(QByteArray text)
        : FText(std::move(text))
        , FTotal(FText.size())
    {
    }
    bool Read(QByteArray& out) override
    {
        out.append(std::exchange(FText, {}));
        return false;
    }
    qint64 Total() const override { return FTotal; }
    bool TotalFinal() const override { return true; }

private:
    QByteArray FText;
    qint64 FTotal;
};
