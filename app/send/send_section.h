#pragma once
// The side panel's "Send" section: the line end added to each typed send, escapes in typed text,
// the pace of a file send, and a file send's progress with its Cancel button. It only shows and
// reports choices; the send controller keeps them.

#include "app/send/line_end.h"
#include "app/send/send_source.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The send choices the section shows; the send controller owns them.
struct TSendChoices {
    TLineEnd LineEnd = TLineEnd::None;
    bool Escapes = false;
    // Backspace typed in terminal mode sends DEL (0x7F), else BS (0x08).
    bool BackspaceDel = true;
    TPacing Pacing;
};

class TSendSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TSendSection(QWidget* parent = nullptr);

    void ShowChoices(const TSendChoices& choices);

    // A file is going out: the bar and Cancel show, with `text` on the bar.
    void ShowProgress(int perMille, const QString& text);
    void HideProgress();

signals:
    // The user's choices, with the value chosen; none is sent for a change made from code.
    void LineEndChosen(TLineEnd end);
    void EscapesClicked(bool on);
    void BackspaceChosen(bool del);
    void PacingEdited(TPacing pacing);
    void CancelClicked();

private:
    QSpinBox* DelayBox(const char* name, const QString& toolTip);

    QComboBox* FLineEnd;
    QCheckBox* FEscapes;
    QComboBox* FBackspace;
    QSpinBox* FCharDelay;
    QSpinBox* FLineDelay;
    QProgressBar* FProgress;
    QPushButton* FCancel;
};
