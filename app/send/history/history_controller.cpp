/*
 * Connects the send box with its stored history. A sent text arrives through PaneSent, is added to
 * FHistory and starts a single-shot timer whose end writes the file. Keys and the context menu are
 * caught in the event filter before the box handles them, and a recalled entry reaches the box
 * through Show. FCursor holds the stepping position, which edits, sends, filter picks, clearing
 * and a change of file reset; FShowing tells a recall from an edit.
 */
#include "app/send/history/history_controller.h"

#include "app/dialogs/status_sink.h"
#include "app/send/history/history_filter.h"
#include "app/send/send_controller.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>

THistoryController::THistoryController(QPlainTextEdit& pane, QCheckBox& hex, TSendController& send,
    TStatusSink& status, QObject* parent)
    : QObject(parent)
    , FPane(pane)
    , FHex(hex)
    , FStatus(status)
{
    FSave.setSingleShot(true);
    FSave.setInterval(SaveDelayMs);
    connect(&FSave, &QTimer::timeout, this, &THistoryController::Save);
    connect(&send, &TSendController::PaneSent, this, &THistoryController::Add);
    // An edit starts the next Ctrl+Up from the newest entry again.
    connect(&FPane, &QPlainTextEdit::textChanged, this, [this] {
        if (!FShowing)
            FCursor.Reset();
    });
    FPane.installEventFilter(this);
    // The viewport takes the context menu's event.
    FPane.viewport()->installEventFilter(this);
}

THistoryController::~THistoryController()
{
    // A save still waiting for its delay is done now, or the last changes would not reach the
    // file.
    if (FSave.isActive())
        Save();
}

void THistoryController::UseFile(const QString& path)
{
    FFile = path;
    FHistory.Clear();
    FCursor.Reset();
    if (path.isEmpty())
        return;
    QFile file(path);
    // A missing file is a history not begun; a short read keeps what it got.
    if (file.open(QIODevice::ReadOnly))
        FHistory = TSendHistory::FromFileText(file.read(TSendHistory::MaxFileBytes));
}

void THistoryController::Add(const QString& text, bool hex)
{
    FCursor.Reset();
    // Starting a running timer restarts it, so sends closer together than SaveDelayMs put the
    // write off until they pause.
    if (FHistory.Add({ text, hex }))
        FSave.start();
}

void THistoryController::Clear()
{
    FHistory.Clear();
    FCursor.Reset();
    FSave.start();
}

void THistoryController::Show(const THistoryEntry& entry)
{
    // setPlainText emits textChanged; without the flag that would reset FCursor, and each Ctrl+Up
    // would show the newest entry again.
    FShowing = true;
    FPane.setPlainText(entry.Text);
    FPane.moveCursor(QTextCursor::End);
    FShowing = false;
    // As a click would, so the Hex choice is remembered with the others.
    if (FHex.isChecked() != entry.Hex)
        FHex.click();
}

void THistoryController::OpenFilter()
{
    if (FHistory.Entries().empty()) {
        FStatus.Show(QStringLiteral(" STATUS: The send history is empty"));
        return;
    }
    auto* filter = new THistoryFilter(FHistory, FPane);
    connect(filter, &THistoryFilter::Recalled, this, [this](const THistoryEntry& entry) {
        // Show leaves the cursor alone, so it is reset here: the next Ctrl+Up starts from the
        // newest entry, not from where earlier stepping stood.
        FCursor.Reset();
        Show(entry);
    });
    filter->show();
}

// True means the key is used up and the box does not get it. Ctrl+Up and Ctrl+Down are used up
// even when there is no entry to step to.
bool THistoryController::Key(int key)
{
    if (key == Qt::Key_R) {
        OpenFilter();
        return true;
    }
    std::optional<THistoryEntry> entry;
    if (key == Qt::Key_Up)
        entry = FCursor.Older(FHistory, { FPane.toPlainText(), FHex.isChecked() });
    else if (key == Qt::Key_Down)
        entry = FCursor.Newer(FHistory);
    else
        return false;
    if (entry)
        Show(*entry);
    return true;
}

void THistoryController::ShowMenu(const QPoint& at)
{
    QMenu* menu = FPane.createStandardContextMenu(at);
    // The caller owns the standard menu, and popup returns at once, so the menu has to delete
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear &history"), this, [this] { Clear(); });
    clear->setObjectName(QStringLiteral("actClearHistory"));
    clear->setEnabled(!FHistory.Entries().empty());
    menu->popup(FPane.viewport()->mapToGlobal(at));
}

bool THistoryController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FPane && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other modifiers are masked out, so an arrow key that carries the keypad flag still
        // counts as plain Ctrl.
        const auto held
            = key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
        if (held == Qt::ControlModifier && Key(key->key()))
            return true;
    } else if (watched == FPane.viewport() && event->type() == QEvent::ContextMenu) {
        ShowMenu(
            FPane.viewport()->mapFromGlobal(static_cast<QContextMenuEvent*>(event)->globalPos()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// A history that cannot be written is still kept for this run; the status line says so once.
void THistoryController::Save()
{
    if (FFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(FFile).absolutePath());
    // QSaveFile replaces the old file only at commit, so a failed write leaves the previous
    // history in place. A directory that could not be made shows up as open failing.
    QSaveFile file(FFile);
    if (file.open(QIODevice::WriteOnly) && file.write(FHistory.FileText()) >= 0 && file.commit())
        return;
    FStatus.Show(QStringLiteral(" STATUS: The send history could not be written to %1: %2")
                     .arg(FFile, file.errorString()));
}
