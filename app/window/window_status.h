#pragma once
// The window's status line behind the controllers' seam.

#include "app/dialogs/status_sink.h"

#include <functional>

class QLineEdit;

class TWindowStatus : public TStatusSink {
public:
    TWindowStatus(QLineEdit& line, std::function<QString()> portText)
        : FLine(line)
        , FPortText(std::move(portText))
    {
    }
    void Show(const QString& text) override;
    QString Shown() const override;
    QString PortText() const override { return FPortText(); }

private:
    QLineEdit& FLine;
    std::function<QString()> FPortText;
};
