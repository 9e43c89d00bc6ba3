#pragma once

// Bounds-checked big-endian reads of an OpenType table (QRawFont::fontTable): a broken or cut
// font file reads as missing values, never past the table's end.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <optional>
#include <utility>

class TFontTable {
public:
    explicit TFontTable(QByteArray bytes)
        : FBytes(std::move(bytes))
    {
    }
    bool Fits(qsizetype at, qsizetype size) const
    {
        return at >= 0 && size >= 0 && at <= FBytes.size() - size;
    }
    std::optional<uint16_t> U16(qsizetype at) const
    {
        if (!Fits(at, 2))
            return std::nullopt;
        return qFromBigEndian<quint16>(FBytes.constData() + at);
    }
    std::optional<uint32_t> U32(qsizetype at) const
    {
        if (!Fits(at, 4))
            return std::nullopt;
        return qFromBigEndian<quint32>(FBytes.constData() + at);
    }
    // The `size` bytes at `at`; call only where Fits(at, size).
    QByteArrayView Bytes(qsizetype at, qsizetype size) const
    {
        return QByteArrayView(FBytes.constData() + at, size);
    }

private:
    QByteArray FBytes;
};
