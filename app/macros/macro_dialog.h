#pragma once
// The macro editor: the list with Add, Delete, Up and Down, and the chosen macro's name, body,
// mode and line end. OK keeps the list only when every macro can be kept; otherwise it shows
// the first that cannot, and why ("unknown token {x} at 5").

#include "app/macros/macro.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TMacroDialog : public QDialog {
    Q_OBJECT
public:
    // Deleted when closed.
    TMacroDialog(std::vector<TMacro> macros, QWidget* parent);

    // Checks every macro; true, and Saved is emitted, when all can be kept.
    bool Save();

signals:
    void Saved(std::vector<TMacro> macros);

private:
    void BuildFields();
    void BuildButtons();
    void Choose(int row);
    void FieldEdited();
    void Add();
    void Delete();
    void Move(int by);
    void Fill();
    TMacro* Current();

    std::vector<TMacro> FMacros;
    QListWidget* FList;
    QLineEdit* FName;
    QLineEdit* FBody;
    QComboBox* FMode;
    QComboBox* FLineEnd;
    QLabel* FProblem;
    QPushButton* FDelete;
    QPushButton* FUp;
    QPushButton* FDown;
    bool FFilling = false;
};
