#pragma once
// The send box's history: what the box sent (send_controller.h's PaneSent) is kept with its Hex
// mode, in a file when one is given. Ctrl+Up and Ctrl+Down step through it, Ctrl+R opens the
// filter list, and the box's context menu gets "Clear history".

#include "app/send/history/send_history.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QCheckBox;
class QPlainTextEdit;
class TSendController;
class TStatusSink;

class THistoryController : public QObject {
    Q_OBJECT
public:
    // How soon after a change the file is written; changes in between are written together.
    static constexpr int SaveDelayMs = 300;

    THistoryController(QPlainTextEdit& pane, QCheckBox& hex, TSendController& send,
        TStatusSink& status, QObject* parent = nullptr);
    ~THistoryController() override;

    // Reads the history from `path` and keeps it there from now on; empty keeps it nowhere.
    void UseFile(const QString& path);
    const TSendHistory& History() const { return FHistory; }
    void Clear();
    // Ctrl+R.
    void OpenFilter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Add(const QString& text, bool hex);
    void Show(const THistoryEntry& entry);
    bool Key(int key);
    void ShowMenu(const QPoint& at);
    void Save();

    QPlainTextEdit& FPane;
    QCheckBox& FHex;
    TStatusSink& FStatus;
    TSendHistory FHistory;
    TSendHistoryCursor FCursor;
    QString FFile;
    QTimer FSave;
    bool FShowing = false; // the box's text is being set from the history
};
