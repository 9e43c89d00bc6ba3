/*
 * Shows a status and reads it back whole.
 */
#include "app/window/window_status.h"

#include "app/window/status_line.h"

#include <QLineEdit>

void TWindowStatus::Show(const TStatusText& status)
{
    ShowStatusText(FLine, status);
}

QString TWindowStatus::Shown() const
{
    // The edit's text may be shortened, its tooltip is not.
    return FLine.toolTip();
}
