#pragma once
// The log's row in the side panel, as the log controller drives it; the widgets belong to the
// section that lays them out.

class QAbstractButton;
class QCheckBox;
class QLineEdit;

struct TLogWidgets {
    QCheckBox& Logging; // "Log to file"
    QLineEdit& Path; // the log file, read-only
    QAbstractButton& Pick; // "…": choose the file
};
