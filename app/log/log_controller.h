#pragma once
// The receive log as the window drives it: the "Log to file" box and its file, opened with the
// port and closed when the closed session's last blocks are written. A failure stops logging,
// unticks the box and is said once in the status line.

#include "app/log/log_widgets.h"
#include "app/log/receive_log.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;
class TDialogs;
class TGuard;
class TStatusSink;

class TLogController : public QObject {
    Q_OBJECT
public:
    struct TContext {
        TLogWidgets Widgets;
        // Whether the port is open: the log is opened with it.
        std::function<bool()> PortOpen;
        TStatusSink& Status;
        TDialogs& Dialogs;
        TGuard& Guard;
        QWidget* DialogOwner;
        std::function<QString()> SaveFolder;
        std::function<QDateTime()> Clock;
    };
    explicit TLogController(TContext context, QObject* parent = nullptr);
    ~TLogController() override;

    // Setters act as the user's change would. A path set here is kept when the box is ticked;
    // otherwise each tick takes a fresh default name in the save folder.
    bool Logging() const;
    void SetLogging(bool on);
    QString LogPath() const;
    // The path the user chose, empty while the default name is used.
    QString ChosenLogPath() const;
    void SetLogPath(const QString& path);

    void Received(
        QByteArrayView bytes, TStampClock::time_point at, TLogStamps stamps, int packetGapMs);
    void PortOpened();
    // The closed session's last blocks are in the log: it is flushed and closed.
    void SessionDrained();

    // Why logging stopped, in words for the status line.
    static QString FailureReason(int error);

signals:
    // The user's choices, once the log has them (a log that fails at once unticks its box).
    void LoggingChosen();
    void LogPathChosen();

private:
    QString DefaultLogPath() const;
    void LoggingClicked();
    void PickPath();
    // Opens the log; a failure is said at once, or once the current handler ends.
    bool Start(bool sayLater = false);
    void Stop();
    void Check();
    void Failed(int error, bool sayLater = false);
    void SayFailed(int error);
    void ShowPath(const QString& path);

    TContext FContext;
    TReceiveLog FLog;
    QTimer FCheck;
    bool FPathChosen = false;
};
