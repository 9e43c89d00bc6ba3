#pragma once

// What each text send ends with: the button, Alt+S and the timer.

#include <QByteArray>

enum class TLineEnd : uint8_t { None, CR, LF, CRLF };

inline QByteArray LineEndBytes(TLineEnd end)
{
    switch (end) {
    case TLineEnd::CR:
        return QByteArrayLiteral("\r");
    case TLineEnd::LF:
        return QByteArrayLiteral("\n");
    case TLineEnd::CRLF:
        return QByteArrayLiteral("\r\n");
    case TLineEnd::None:
        break;
    }
    return {};
}
