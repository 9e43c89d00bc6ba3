#pragma once
// What the editors' dialogs share below their fields: the line that says why OK was refused,
// and OK and Cancel where OK closes only once `save` says yes.

#include <functional>

class QDialog;
class QDialogButtonBox;
class QLabel;

QLabel* MakeProblemLine(QDialog& dialog, const char* name);
QDialogButtonBox* MakeOkCancel(QDialog& dialog, std::function<bool()> save);
