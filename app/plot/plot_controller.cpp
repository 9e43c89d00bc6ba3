/*
 * Carries received blocks to the live plot and manages its window and those of opened files.
 * Received pushes each block to the reader thread, whose callback queues TakeRead back here;
 * TakeRead applies the finished batches to the feed and tells the window. Nothing is collected
 * until the first Open makes the reader, which then stays until the destructor.
 */
#include "app/plot/plot_controller.h"

#include "app/base/screen_clamp.h"
#include "app/dialogs/dialogs.h"
#include "app/plot/plot_file.h"
#include "app/plot/plot_window.h"
#include "app/ports/port_session.h"

#include <QEvent>
#include <QShortcut>
#include <QWidget>

#include <chrono>

TPlotController::TPlotController(TPortSession& session, TDialogs& dialogs, QWidget& window)
    : FDialogs(dialogs)
    , FMainWindow(window)
{
    connect(&session, &TPortSession::StateChanged, this, &TPlotController::SessionChanged);
    auto* shortcut = new QShortcut(Shortcut(), &window);
    shortcut->setObjectName(QStringLiteral("scPlot"));
    connect(shortcut, &QShortcut::activated, this, &TPlotController::Open);
    window.installEventFilter(this);
}

TPlotController::~TPlotController()
{
    FReader.reset();
    // The main window may have deleted the plot window already; the QPointer is then null and the
    // delete does nothing. Otherwise the window goes here, before FStore and FFeed, which it was
    // given.
    delete FWindow.data();
}

TPlotWindow* TPlotController::Window() const
{
    return FWindow;
}

QKeySequence TPlotController::Shortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
}

void TPlotController::Open()
{
    if (!FWindow) {
        FWindow = new TPlotWindow(FStore, FFeed, FDialogs, &FMainWindow);
        RestoreGeometry();
        connect(FWindow, &TPlotWindow::Closed, this, &TPlotController::Closed);
        connect(FWindow, &TPlotWindow::OpenFileClicked, this, &TPlotController::OpenFileClicked);
    }
    // Checked apart from the window, since the reader stays when the window is gone and has to be
    // made anew.
    if (!FReader) {
        FReader = std::make_unique<TPlotReaderThread>([this] {
            // The callback comes from the reader's side; the queued call moves the work to this
            // object's thread.
            QMetaObject::invokeMethod(this, &TPlotController::TakeRead, Qt::QueuedConnection);
        });
    }
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void TPlotController::OpenFileClicked()
{
    const QString path
        = FDialogs.OpenFileName(FWindow ? static_cast<QWidget*>(FWindow) : &FMainWindow);
    if (!path.isEmpty())
        OpenFile(path);
}

TPlotWindow* TPlotController::OpenFile(const QString& path)
{
    TPlotFile* file = TPlotFile::Show(path, FDialogs, FMainWindow);
    if (!file)
        return nullptr;
    // As a direct child, the file is found by eventFilter when the main window closes.
    file->setParent(this);
    connect(file, &TPlotFile::OpenFileClicked, this, &TPlotController::OpenFileClicked);
    return &file->Window();
}

QByteArray TPlotController::Geometry() const
{
    return FWindow ? FWindow->saveGeometry() : FGeometry;
}

void TPlotController::SetGeometry(const QByteArray& geometry)
{
    FGeometry = geometry;
    if (FWindow)
        RestoreGeometry();
}

// Remembered on another desktop perhaps: brought onto the screens there are, as the main
// window's is.
void TPlotController::RestoreGeometry()
{
    // restoreGeometry returns false for data it cannot read, and there is then nothing to clamp.
    if (!FGeometry.isEmpty() && FWindow->restoreGeometry(FGeometry))
        ClampToScreens(*FWindow);
}

void TPlotController::Received(QByteArrayView bytes, TStampClock::time_point at)
{
    if (!FReader)
        return;
    const int64_t us
        = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    if (FReader->Push({ bytes.data(), size_t(bytes.size()) }, us, FFeed.Generation()))
        return;
    // A refused block is counted as lost, and the window is told here rather than through
    // TakeRead.
    FFeed.CountLost(uint64_t(bytes.size()));
    if (FWindow)
        FWindow->DataArrived();
}

void TPlotController::TakeRead()
{
    // Only the reader's callback queues this call, and the reader is reset only in the destructor,
    // so FReader is not null here.
    FReader->Take([this](TPlotBatch& batch) { FFeed.Apply(batch); });
    if (FWindow)
        FWindow->DataArrived();
}

// A new port session starts a new stream: a line cut off by the last close is dropped.
void TPlotController::SessionChanged(TPortState state)
{
    if (state == TPortState::Open && FReader)
        FReader->StartStream();
}

bool TPlotController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &FMainWindow || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (FWindow && FWindow->isVisible())
        FWindow->close();
    for (TPlotFile* file : findChildren<TPlotFile*>(Qt::FindDirectChildrenOnly))
        file->Window().close();
    // The close event is passed on, so the main window still handles it.
    return QObject::eventFilter(watched, event);
}
