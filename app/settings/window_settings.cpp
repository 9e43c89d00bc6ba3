/*
 * Keeps one set of values, FRemembered, which the constructor fills from the INI file and Save
 * writes back whole. Apply makes a second set with the command line's values laid over it and
 * passes that to the controllers' setters. Only then does it connect to their signals and to the
 * window's close event. From there on a choice goes into FRemembered first and then to the file.
 * The order inside Apply matters, as some targets depend on what an earlier step has set.
 */
#include "app/settings/window_settings.h"

#include "app/base/screen_clamp.h"
#include "app/dialogs/status_sink.h"
#include "app/files/save_folder.h"
#include "app/highlight/highlight_controller.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/panel/line_controller.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_controller.h"
#include "app/receive/receive_controller.h"
#include "app/replies/reply_controller.h"
#include "app/send/history/history_controller.h"
#include "app/send/send_controller.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

// A bare path such as /dev/ttyS0 is all there is to know about a port without USB or by-id data,
// so a match in the list is enough. With more identity the path is not trusted even when listed,
// because another device may have taken that name since; `locate` then decides.
QString RememberedPortName(const QStringList& listed, const TPortIdentity& identity,
    const std::function<QString(const TPortIdentity&)>& locate)
{
    if (identity.Name.isEmpty())
        return {};
    const bool pathOnly = !identity.IsUsb() && identity.ById.isEmpty();
    if (pathOnly && listed.contains(identity.Name))
        return identity.Name;
    return locate(identity);
}

TWindowSettings::TWindowSettings(
    TSettingsTargets targets, QString file, QString sysfsRoot, QString byIdFolder)
    : FTargets(std::move(targets))
    , FFile(std::move(file))
    , FSysfsRoot(std::move(sysfsRoot))
    , FByIdFolder(std::move(byIdFolder))
{
    struct stat info { };
    // stat follows symbolic links, so a link to a regular file is accepted, while a folder, pipe
    // or device is not. For a missing file stat fails and the flag stays false: loading then gives
    // the defaults, and a later Save may create the file.
    FNotRegular = !FFile.isEmpty() && ::stat(QFile::encodeName(FFile).constData(), &info) == 0
        && !S_ISREG(info.st_mode);
    if (!FFile.isEmpty() && !FNotRegular)
        FRemembered.Load(QSettings(FFile, QSettings::IniFormat));
}

TWindowSettings::~TWindowSettings() = default;

// FRemembered itself is left without the overrides. With 9600 remembered and --baud 115200 given,
// the port is set to 115200, yet a later change of parity still writes 9600.
void TWindowSettings::Apply(const TCommandLine& commandLine)
{
    const TRememberedSettings start = WithOverrides(FRemembered, commandLine);
    ApplyPort(commandLine.Port);
    ApplyLine(start);
    ApplyChoices(start);
    ApplyWindow(start);
    ApplyToolFiles(start);
    // Connected after the setters above have run, so a signal they emit on the way cannot reach
    // Save and write an override into the file.
    FollowChoices();
    FTargets.Window.installEventFilter(this);
    if (FNotRegular)
        Say(TStatusText(QStringLiteral(" STATUS: Settings not read and not kept: "))
                .AddName(FFile)
                .Add(QStringLiteral(" is not a regular file")));
}

void TWindowSettings::ApplyPort(const std::optional<QString>& named)
{
    const TPortIdentity remembered { FRemembered.PortPath, FRemembered.PortSerialNumber,
        FRemembered.PortInterface, FRemembered.PortById };
    // A port named on the command line skips both the list and the search; the identity is used
    // only when none was named.
    const QString name = named
        ? *named
        : RememberedPortName(FTargets.Port.ListedPorts(), remembered,
            [this](const TPortIdentity& identity) { return LocatePort(identity, FSysfsRoot); });
    // Without a name the window keeps the first listed port it chose itself.
    if (!name.isEmpty())
        FTargets.Port.SetPortName(name);
}

void TWindowSettings::ApplyLine(const TRememberedSettings& start)
{
    TPortController& port = FTargets.Port;
    port.SetBaudRate(start.BaudRate);
    port.SetParity(start.Parity);
    port.SetByteSize(start.ByteSize);
    port.SetStopBits(start.StopBits);
    port.SetReconnect(start.Reconnect);
    FTargets.Line.SetFlowControl(start.Flow);
    FTargets.Line.SetDtr(start.Dtr);
    FTargets.Line.SetRts(start.Rts);
}

void TWindowSettings::ApplyChoices(const TRememberedSettings& start)
{
    TSendController& send = FTargets.Send;
    send.SetHex(start.SendHex);
    send.SetAutoSendInterval(start.AutoSendInterval);
    send.SetLineEnd(start.LineEnd);
    send.SetEscapes(start.Escapes);
    // Filled by position, the character delay first. Both are plain integers, so swapping them
    // would still compile.
    send.SetPacing({ start.CharDelay, start.LineDelay });
    send.SetBackspaceDel(start.BackspaceDel);
    // Empty stands for the default folder, so the setter is left alone. This has to stay ahead of
    // ApplyReceive, which sets the log path.
    if (!start.SaveFolder.isEmpty())
        FTargets.SaveFolder.SetFolder(start.SaveFolder);
    ApplyReceive(start);
}

void TWindowSettings::ApplyReceive(const TRememberedSettings& start)
{
    TReceiveController& receive = FTargets.Receive;
    receive.SetHex(start.ReceiveHex);
    receive.SetAutoClear(start.AutoClear);
    // After the save folder, where a default log name goes.
    FTargets.Log.SetLogPath(start.LogFile);
    receive.SetTimestamps(start.Timestamps);
    receive.SetPacketGapMs(start.PacketGapMs);
    receive.SetShowSent(start.ShowSent);
    receive.SetAutoClearRows(start.AutoClearRows);
    receive.SetTerminal(start.Terminal);
    receive.SetHexRows({ start.HexRows, start.HexOffsets });
    FTargets.Highlights.SetText(start.HighlightRules);
    // Comes after SetLogPath, so the remembered path is in place by the time logging is switched
    // on.
    FTargets.Log.SetLogging(start.Logging);
}

// Runs in three steps: the panel, the remembered geometry, then the clamp to the screens. The
// clamp is skipped when no geometry is stored or restoreGeometry rejects the bytes, and
// FGeometryRestored then stays false.
void TWindowSettings::ApplyWindow(const TRememberedSettings& start)
{
    QWidget& window = FTargets.Window;
    // The panel widens the window, so the remembered size comes after it.
    FTargets.SetPanelShown(start.PanelShown);
    // Never narrowed below the size the window starts with, whatever the screen.
    const QSize initial = window.size();
    if (!start.Geometry.isEmpty())
        FGeometryRestored = window.restoreGeometry(start.Geometry);
    if (FGeometryRestored)
        ClampToScreens(window, initial);
    FTargets.Plot.SetGeometry(start.PlotGeometry);
}

// The send tools keep their files beside the settings.
void TWindowSettings::ApplyToolFiles(const TRememberedSettings& start)
{
    // Without a settings file there is no folder to put the tools' files in. No macro file can be
    // lost here, since nothing was loaded either.
    if (FFile.isEmpty())
        return;
    const QString folder = QFileInfo(FFile).absolutePath() + QLatin1Char('/');
    FTargets.History.UseFile(folder + HistoryFileName);
    const QString macros = start.MacroFile.isEmpty() ? folder + MacroFileName : start.MacroFile;
    FTargets.Macros.Load(macros);
    FTargets.Replies.UseFile(folder + ReplyFileName);
}

// All four parts are replaced together, so the file never mixes one device's path with another's
// serial number.
void TWindowSettings::RememberPort()
{
    // Identified while the user sees it listed, so it can be found again under another name.
    const TPortIdentity identity = IdentifyPort(FTargets.Port.PortName(), FSysfsRoot, FByIdFolder);
    FRemembered.PortPath = identity.Name;
    FRemembered.PortSerialNumber = identity.SerialNumber;
    FRemembered.PortInterface = identity.Interface;
    FRemembered.PortById = identity.ById;
    Save();
}

// Writes the full set each time, not just the value that changed. The sync comes before the status
// check because a write error shows only once the file is really written. FSaveFailureSaid is
// never reset, so the message appears at most once in this object's life.
void TWindowSettings::Save()
{
    if (FFile.isEmpty() || FNotRegular)
        return;
    QSettings settings(FFile, QSettings::IniFormat);
    FRemembered.Save(settings);
    settings.sync();
    // Said once: each later choice would fail the same way.
    if (settings.status() != QSettings::NoError && !FSaveFailureSaid) {
        FSaveFailureSaid = true;
        Say(TStatusText(QStringLiteral(" STATUS: Settings could not be saved to ")).AddName(FFile));
    }
}

void TWindowSettings::Say(const TStatusText& status)
{
    FTargets.Status.Show(status);
}

// Takes the panel's state and the geometry while the window still exists, before it handles the
// close itself. The base class returns false, so the event goes on to the window.
bool TWindowSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FTargets.Window && event->type() == QEvent::Close) {
        FRemembered.PanelShown = FTargets.PanelShown();
        FRemembered.Geometry = FTargets.Window.saveGeometry();
        Save();
    }
    return QObject::eventFilter(watched, event);
}

// A zero timer fires only once control is back in the event loop. With the port as context object,
// the call is dropped if the port is destroyed first.
void OpenOnceShown(TPortController& port)
{
    QTimer::singleShot(0, &port, [&port] { port.Open(); });
}
