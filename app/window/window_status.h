/*
 * Shows statuses in a line edit and gets the port's from a callback.
 */
#pragma once
// The window's status line behind the controllers' seam.

#include "app/dialogs/status_sink.h"

#include <functional>

class QLineEdit;

class TWindowStatus : public TStatusSink {
public:
    TWindowStatus(QLineEdit& line, std::function<TStatusText()> portText)
        : FLine(line)
        , FPortText(std::move(portText))
    {
    }
    void Show(const TStatusText& status) override;
    QString Shown() const override;
    TStatusText PortStatus() const override { return FPortText(); }

private:
    // Not owned; the edit must outlive this object.
    QLineEdit& FLine;
    // Called anew for each PortStatus(), so it must not be empty.
    std::function<TStatusText()> FPortText;
};
