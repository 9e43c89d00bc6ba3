#pragma once

// The receive pane as a terminal: received text goes through the terminal feed, and while the
// pane has the focus, keys go straight to the port. The window's shortcuts for the pane move to
// Ctrl+Shift (copy, paste into the port, find), and a mark on the pane says where typing goes.

#include "app/receive/terminal/terminal_feed.h"
#include "app/receive/terminal/terminal_keys.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QLabel;
class TReceiveView;

struct TTerminalCommands {
    std::function<void(const QByteArray&)> Send; // to the port, through the send queue
    std::function<TTerminalKeyOptions()> KeyOptions;
    std::function<void()> Find;
    std::function<void()> FocusBack; // the keys go back to the window
    std::function<void(const QByteArray&)> Paste; // as Send, paced by the Send section's delays
};

class TTerminalMode : public QObject {
    Q_OBJECT
public:
    // The key that hands the keys back to the window; shells have no use for it.
    static constexpr int FocusBackKey = Qt::Key_BracketRight; // with Ctrl

    TTerminalMode(TReceiveView& pane, TTerminalCommands commands, QObject* parent = nullptr);

    bool On() const { return FOn; }
    void SetOn(bool on);
    TTerminalFeed& Feed() { return FFeed; }
    // The mark that typing goes to the port; shown while on and the pane has the focus.
    QLabel& Mark() { return *FMark; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key is taken: sent, or one of the Ctrl+Shift commands.
    bool TakeKey(const QKeyEvent& key, bool act);
    void Paste();
    void ShowMark();

    TReceiveView& FPane;
    TTerminalCommands FCommands;
    TTerminalFeed FFeed;
    QLabel* FMark; // owned by the pane
    bool FOn = false;
};
