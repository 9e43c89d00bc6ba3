#pragma once
// The status line as controllers see it: they tell it something, and look at what it tells, so
// a notice of theirs gives way to the port's state only when it is still the one shown.

#include "app/dialogs/status_text.h"

#include <QString>

class TStatusSink {
public:
    virtual ~TStatusSink() = default;
    // Plain text converts; a status built with names lets them give way first.
    virtual void Show(const TStatusText& status) = 0;
    // The whole text shown now; the line itself may show it shortened.
    virtual QString Shown() const = 0;
    // What the line says of the port when nothing else is to be told.
    virtual TStatusText PortStatus() const = 0;
    QString PortText() const { return PortStatus().Text(); }
    void ShowPort() { Show(PortStatus()); }
};
