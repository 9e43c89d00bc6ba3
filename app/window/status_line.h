#pragma once

#include <QString>

class QLineEdit;

// Shows `text` in the status line, elided in the middle when it does not fit (a long
// /dev/serial/by-id/... path), with the whole text as its tooltip.
void ShowStatusText(QLineEdit& edit, const QString& text);
