#pragma once
// The side panel's "Send" section: the line end added to each typed send, escapes in typed text,
// the pace of a file send, and a file send's progress with its Cancel button. It only shows and
// reports choices; the window applies them.

#include "app/send/line_end.h"
#include "app/send/send_source.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TSendSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TSendSection(QWidget* parent = nullptr);

    TLineEnd LineEnd() const;
    void SetLineEnd(TLineEnd end);
    bool Escapes() const;
    void SetEscapes(bool on);
    // Backspace typed in terminal mode sends DEL (0x7F), else BS (0x08).
    bool BackspaceDel() const;
    void SetBackspaceDel(bool del);
    TPacing Pacing() const;
    // Delays beyond the boxes' range are brought into it.
    void SetPacing(TPacing pacing);

    // A file is going out: the bar and Cancel show, with `text` on the bar.
    void ShowProgress(int perMille, const QString& text);
    void HideProgress();

signals:
    // The user's choices; none of them is sent for a change made from code.
    void LineEndChosen();
    void EscapesClicked();
    void BackspaceChosen();
    void PacingEdited();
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
