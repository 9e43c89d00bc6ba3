#pragma once
// The status line: a one-line text that is shortened, when it does not fit, in its names first
// (a port, a file) so that the words after them stay whole.

#include "app/dialogs/status_text.h"

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// `status` as it fits in `room` by `width` (the advance of a text): the names shortened in
// their order down to their ends (`/dev/…USB0`, `rfc2217://…:2000`), then the end of the text
// cut.
QString FitStatus(
    const TStatusText& status, int room, const std::function<int(const QString&)>& width);

// Shows `status` in `edit`, fitted to its width, with the whole text as its tooltip. From the
// first call on the edit refits as it resizes, and Ctrl+C or its menu's Copy copies the whole.
void ShowStatusText(QLineEdit& edit, const TStatusText& status);

// Widens `edit` by `extra` pixels beyond its place in the form and moves `followers` (the
// widgets to its right) along by as much.
void WidenStatusLine(QLineEdit& edit, int extra, const QList<QWidget*>& followers);
