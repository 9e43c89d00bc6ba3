#pragma once
// The window's dialogs behind one seam, so tests can answer them without blocking.

#include <QString>

class QMessageBox;
class QWidget;

enum class TMessageIcon { None, Information, Warning, Error };

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A modal box with a single OK button. A "\r" in `text` is a line break on screen. `detail`,
    // when not empty, is shown beneath the text.
    virtual void MessageBox(QWidget* owner, const QString& caption, const QString& text,
        TMessageIcon icon, const QString& detail = {})
        = 0;
    // The file-open dialog with its defaults; the chosen file's full name, empty when cancelled.
    virtual QString OpenFileName(QWidget* owner) = 0;
    // The modal folder picker; the chosen folder, empty when cancelled.
    virtual QString ExistingDirectory(QWidget* owner, const QString& title, const QString& start)
        = 0;
    // The file-save dialog starting at `start`; the chosen name, empty when cancelled. An
    // existing file may be chosen without a question: it is appended to, never replaced.
    virtual QString SaveFileName(QWidget* owner, const QString& title, const QString& start) = 0;
};

// Widens `box` so that each line of its detail fits on one line, up to two thirds of the screen:
// a reason is not broken in the middle of a long word.
void FitDetail(QMessageBox& box);

// The real dialogs: QMessageBox and QFileDialog, modal, owned by `owner`.
class TQtDialogs : public TDialogs {
public:
    void MessageBox(QWidget* owner, const QString& caption, const QString& text, TMessageIcon icon,
        const QString& detail = {}) override;
    QString OpenFileName(QWidget* owner) override;
    QString ExistingDirectory(QWidget* owner, const QString& title, const QString& start) override;
    QString SaveFileName(QWidget* owner, const QString& title, const QString& start) override;
};
