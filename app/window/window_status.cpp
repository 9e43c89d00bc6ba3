#include "app/window/window_status.h"

#include "app/window/status_line.h"

#include <QLineEdit>

void TWindowStatus::Show(const QString& text)
{
    ShowStatusText(FLine, text);
}

QString TWindowStatus::Shown() const
{
    return FLine.toolTip();
}
