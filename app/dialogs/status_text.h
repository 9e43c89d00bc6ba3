#pragma once
// A status line's text with the names in it (a port, a file) that may be shortened to fit; the
// status line itself fits it (app/window/status_line.h).

#include <QList>
#include <QString>

// A status and the names in it that may give way, in the order they give way.
class TStatusText {
public:
    struct TName {
        qsizetype Start = 0;
        qsizetype Length = 0;
    };

    TStatusText() = default;
    // Plain text: only its end gives way.
    TStatusText(const QString& text); // NOLINT(google-explicit-constructor): plain text works

    // Appends words that stay whole while they fit.
    TStatusText& Add(const QString& words);
    // Appends a name (a port, a file) that gives way before the words, after the names added
    // before it.
    TStatusText& AddName(const QString& name);

    const QString& Text() const { return FText; }
    const QList<TName>& Names() const { return FNames; }

private:
    QString FText;
    QList<TName> FNames;
};
