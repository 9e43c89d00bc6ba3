#pragma once
// The side panel's "Macros" section: a button per macro, pressed while it runs; Ctrl+1 ... Ctrl+9
// and Ctrl+0 run the first ten, Escape stops the one running; "Edit..." opens the macro editor,
// "Import..." takes another file into use, "Export..." writes a copy.

#include <QGroupBox>

#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QShortcut;
class TDialogs;
class TMacroController;

class TMacroSection : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int KeyedMacros = 10;

    // The keys work anywhere in `window`.
    TMacroSection(
        TMacroController& macros, TDialogs& dialogs, QWidget& window, QWidget* parent = nullptr);

    void Edit();
    void Import();
    void Export();

private:
    void Rebuild();
    void ShowRunning();

    TMacroController& FMacros;
    TDialogs& FDialogs;
    QWidget& FWindow;
    QGridLayout* FGrid;
    QLabel* FNone;
    std::vector<QPushButton*> FButtons;
    QShortcut* FEscape;
};
