#include "app/log/log_controller.h"

#include "app/dialogs/dialogs.h"
#include "app/dialogs/guard.h"
#include "app/dialogs/status_sink.h"
#include "app/files/error_text.h"
#include "app/files/save_data.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

#include <cerrno>

namespace {

// A failure the writer met shows within this time, even while nothing more arrives.
constexpr int CheckMs = 250;

} // namespace

TLogController::TLogController(TContext context, QObject* parent)
    : QObject(parent)
    , FContext(std::move(context))
{
    ShowPath(DefaultLogPath());
    FCheck.setInterval(CheckMs);
    connect(&FCheck, &QTimer::timeout, this, &TLogController::Check);
    connect(&FContext.Widgets.Logging, &QCheckBox::clicked, this, FContext.Guard([this] {
        LoggingClicked();
        emit LoggingChosen();
    }));
    connect(&FContext.Widgets.Pick, &QAbstractButton::clicked, this,
        FContext.Guard([this] { PickPath(); }));
}

TLogController::~TLogController() = default;

QString TLogController::DefaultLogPath() const
{
    QString folder = FContext.SaveFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder
        + QStringLiteral("Log-%1.txt")
              .arg(FContext.Clock().toString(QStringLiteral("yyMMdd-HHmmss")));
}

bool TLogController::Logging() const
{
    return FContext.Widgets.Logging.isChecked();
}

void TLogController::SetLogging(bool on)
{
    FContext.Widgets.Logging.setChecked(on);
    LoggingClicked();
}

QString TLogController::LogPath() const
{
    return FContext.Widgets.Path.text();
}

QString TLogController::ChosenLogPath() const
{
    return FPathChosen ? LogPath() : QString();
}

void TLogController::SetLogPath(const QString& path)
{
    FPathChosen = !path.isEmpty();
    ShowPath(FPathChosen ? path : DefaultLogPath());
    if (FLog.IsOpen()) {
        Stop();
        Start();
    }
}

void TLogController::LoggingClicked()
{
    if (!Logging()) {
        Stop();
        return;
    }
    if (!FPathChosen)
        ShowPath(DefaultLogPath());
    if (FContext.PortOpen() && !FLog.IsOpen())
        Start();
}

void TLogController::PickPath()
{
    const QString path = FContext.Dialogs.SaveFileName(FContext.DialogOwner,
        QStringLiteral("Log received data to"), FPathChosen ? LogPath() : DefaultLogPath());
    if (path.isEmpty())
        return;
    SetLogPath(path);
    emit LogPathChosen();
}

bool TLogController::Start(bool sayLater)
{
    const QString path = LogPath();
    EnsureFolder(QFileInfo(path).path());
    if (const int error = FLog.Open(path)) {
        Failed(error, sayLater);
        return false;
    }
    FCheck.start();
    return true;
}

// Writes what is buffered, closes the file and tells of a failure the writer met at the end.
void TLogController::Stop()
{
    FCheck.stop();
    if (!FLog.IsOpen())
        return;
    FLog.Close();
    if (const int error = FLog.Failure())
        Failed(error);
}

void TLogController::PortOpened()
{
    if (!Logging())
        return;
    if (FLog.IsOpen()) {
        FLog.StartStream(); // the last session's blocks were still being written
        return;
    }
    // The port's "Opened" is said when the handler that opened it ends; a failure to open the
    // log is said after it, so that it is not overwritten.
    Start(true);
}

void TLogController::SessionDrained()
{
    if (!FContext.PortOpen())
        Stop();
}

void TLogController::Check()
{
    if (const int error = FLog.Failure())
        Failed(error);
}

void TLogController::Received(
    QByteArrayView bytes, TStampClock::time_point at, TLogStamps stamps, int packetGapMs)
{
    if (!FLog.IsOpen())
        return;
    if (const int error = FLog.Failure()) {
        Failed(error);
        return;
    }
    FLog.SetStamps(stamps, packetGapMs);
    FLog.Append(bytes, at);
}

// Logging stops and the status line says why, once: the box is unticked, so nothing more is
// tried until the user ticks it again. What was written stays.
void TLogController::Failed(int error, bool sayLater)
{
    FCheck.stop();
    FLog.Close();
    FContext.Widgets.Logging.setChecked(false);
    if (sayLater)
        QTimer::singleShot(0, this, [this, error] { SayFailed(error); });
    else
        SayFailed(error);
}

void TLogController::ShowPath(const QString& path)
{
    FContext.Widgets.Path.setText(path);
    FContext.Widgets.Path.setToolTip(path);
    FContext.Widgets.Path.setCursorPosition(int(path.size())); // the file name shows
}

void TLogController::SayFailed(int error)
{
    FContext.Status.Show(TStatusText(QStringLiteral(" STATUS: Logging stopped: could not write "))
                             .AddName(LogPath())
                             .Add(QStringLiteral(": ") + FailureReason(error)));
}

QString TLogController::FailureReason(int error)
{
    switch (error) {
    case ENXIO:
        return QStringLiteral("no program is reading that pipe");
    case ENOBUFS:
        return QStringLiteral("it takes data more slowly than it arrives");
    case ETIMEDOUT:
        return QStringLiteral("it took nothing more while closing; the rest was dropped");
    default:
        return SystemReason(error);
    }
}
