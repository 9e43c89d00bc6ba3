#pragma once

// Escapes in sent text: \r \n \t \\ and \xNN (two hex digits) become their bytes.

#include <QByteArray>
#include <QByteArrayView>

struct TEscaped {
    QByteArray Bytes;
    // Escapes that were not understood; each was sent as typed. -1/0 when there were none.
    qsizetype FirstInvalid = -1; // offset in the typed text
    int InvalidCount = 0;
};

// An unknown escape (\q), a \x without two hex digits or a lone trailing backslash stays as typed.
TEscaped ExpandEscapes(QByteArrayView typed);
