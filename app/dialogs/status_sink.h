#pragma once
// The status line as controllers see it: they tell it something, and look at what it tells, so
// a notice of theirs gives way to the port's state only when it is still the one shown.

#include <QString>

class TStatusSink {
public:
    virtual ~TStatusSink() = default;
    virtual void Show(const QString& text) = 0;
    // The whole text shown now; the line itself may show it shortened.
    virtual QString Shown() const = 0;
    // What the line says of the port when nothing else is to be told.
    virtual QString PortText() const = 0;
    void ShowPort() { Show(PortText()); }
};
