#pragma once

// The plot's place in the main window: it takes every received block from the port's events
// (so what the pane shows, in hex or not at all, changes nothing here; sent bytes never come
// this way), keeps the points from the plot's first opening on, and makes and shows the plot
// window. The lines are read on the plot's reader thread; their points are stored here, on the
// window's thread, as they come back. Saved files open in windows of their own.

#include "app/log/time_stamp.h"
#include "app/plot/plot_feed.h"
#include "app/plot/plot_reader_thread.h"
#include "app/plot/plot_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
class TDialogs;
class TPlotWindow;
class TPortSession;
enum class TPortState;

class TPlotController : public QObject {
    Q_OBJECT
public:
    // Listens to `session`; adds the shortcut to `window`, which owns the plot windows.
    // User-interface thread only.
    TPlotController(TPortSession& session, TDialogs& dialogs, QWidget& window);
    ~TPlotController() override;

    static QKeySequence Shortcut();
    // Makes the window on first use, shows it where it was last, and raises it.
    void Open();
    // Asks for a file and plots it in a new window.
    void OpenFileClicked();
    // Plots `path` in a new window; nullptr (after an error box) when it cannot be opened.
    TPlotWindow* OpenFile(const QString& path);
    // A block the port read (TPortEvents::Received): its lines, while the live window collects.
    void Received(QByteArrayView bytes, TStampClock::time_point at);
    // The live window, null before the first Open.
    TPlotWindow* Window() const;
    const TPlotStore& Store() const { return FStore; }
    const TPlotFeed& Feed() const { return FFeed; }

    // The window's place and size: the remembered one until the window is made.
    QByteArray Geometry() const;
    void SetGeometry(const QByteArray& geometry);

signals:
    // The live window was closed (by the user, or with the main window).
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SessionChanged(TPortState state);
    void RestoreGeometry();
    // Stores what the reader thread has read.
    void TakeRead();

    TDialogs& FDialogs;
    QWidget& FMainWindow;
    TPlotStore FStore;
    TPlotFeed FFeed { FStore };
    QPointer<TPlotWindow> FWindow;
    QByteArray FGeometry;
    // Made at the first Open: from then on the plot collects. Gone (joined) first of all at the
    // end, so nothing is posted to this object while it goes.
    std::unique_ptr<TPlotReaderThread> FReader;
};
