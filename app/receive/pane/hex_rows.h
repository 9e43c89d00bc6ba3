#pragma once

// Hex beside text: the hex display in rows of a set number of bytes, each row the bytes in hex,
// then the same bytes as text as `hexdump -C` shows them (printable ASCII as itself, others as
// '.'), with an optional offset column. The open (last) row shows its text at once; when more
// bytes come, its text is cut off and written again after them.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

// Where the rows go: the pane's text.
class THexRowSink {
public:
    virtual ~THexRowSink() = default;
    virtual qsizetype Length() const = 0;
    virtual void TruncateTo(qsizetype pos) = 0;
    // Each byte as "XY ".
    virtual void AppendHex(QByteArrayView bytes) = 0;
    virtual void AppendText(QStringView text) = 0;
};

// The choice of the Receive section: 0 keeps the base hex display, wrapped at the pane's width.
struct THexRowsChoice {
    static constexpr int Fit = -1; // as many bytes as fit the pane's width
    static constexpr int MostBytes = 256;
    int Bytes = 0;
    bool Offsets = false;
    bool On() const { return Bytes != 0; }
    bool operator==(const THexRowsChoice&) const = default;
};

class THexRows {
public:
    // Characters a row of `bytes` bytes takes.
    static int RowColumns(int bytes, bool offsets);
    // The most bytes whose row takes at most `columns` characters (at least 1).
    static int BytesFitting(int columns, bool offsets);

    // Appends bytes in rows of rowBytes (1 .. MostBytes). The open row is continued only when
    // nothing else was appended to the sink since; otherwise a new row starts where the sink ends.
    void Append(THexRowSink& sink, QByteArrayView bytes, int rowBytes, bool offsets);
    // The offset column counts again from 0, and the next bytes start a new row.
    void Restart();
    // Where the last Append began writing bytes: the open row's text was cut off there.
    qsizetype LastAppendFrom() const { return FAppendFrom; }

private:
    void StartRow(THexRowSink& sink, bool offsets);
    void AppendTail(THexRowSink& sink, bool complete);

    std::array<uint8_t, THexRowsChoice::MostBytes> FRow {};
    int FRowCount = 0; // bytes in the open row
    int FRowBytes = 0; // the open row's width in bytes
    qsizetype FTail = -1; // where the open row's text starts
    bool FLineOpen = false; // a row left open at a restart, to be ended
    qsizetype FEnd = -1; // the sink's length after the last Append
    qsizetype FAppendFrom = 0;
    quint64 FOffset = 0; // of the next byte
    QString FText; // reused
};
