#pragma once

// What a key pressed in the receive pane sends to the port in terminal mode: printable text as
// UTF-8, control bytes for Ctrl+letter, and the sequences xterm sends for the editing and
// function keys.

#include <QByteArray>
#include <QString>
#include <Qt>

struct TTerminalKeyOptions {
    QByteArray Enter = QByteArrayLiteral("\r"); // the chosen line end; CR when none is
    bool BackspaceDel = true; // Backspace sends DEL (0x7F), else BS (0x08)
};

// The bytes of the key; empty when the key sends nothing (a lone modifier, a key with no
// sequence).
QByteArray TerminalKeyBytes(int key, Qt::KeyboardModifiers modifiers, const QString& text,
    const TTerminalKeyOptions& options);
