#pragma once

// Hex text: bytes as two upper-case digits each, single spaces between.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The bytes spelled by the hexadecimal digits in typed text. Digits pair from the left within each
// unbroken run; a run of odd length ends in a lone digit that is a byte of its own. Every other
// character (full-width digits, "x", line breaks...) only separates runs. Never fails.
QByteArray HexStrToByteStr(QStringView S);

// "41 42 0D": no space before the first byte or after the last; empty gives empty.
QString ByteStrToHexStr(QByteArrayView S);

// Appends ByteStrToHexStr(bytes) and one space, as the receive pane shows each block. Writes
// straight into out's buffer, so a fast line costs no temporaries.
void AppendHexText(QString& out, QByteArrayView bytes);
