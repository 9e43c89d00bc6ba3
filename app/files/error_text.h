#pragma once

#include <QString>

// The error box's text: a full stop is appended when the code of the message's last character is
// above 46 (the full stop's own code), so "Permission denied" ends with one and "Failed." keeps
// one.
QString ErrorBoxText(const QString& message);

// The system's text for an errno value ("Permission denied"); safe on any thread.
QString SystemReason(int error);
