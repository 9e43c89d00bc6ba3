#pragma once
// Brings the remembered settings into the window at start and keeps the user's later choices:
// each choice is written when it is made, the window's place and size when it closes. It works
// on the controllers' typed values, never on the window's controls.

#include "app/ports/port_identity.h"
#include "app/settings/command_line.h"
#include "app/settings/remembered_settings.h"
#include "app/settings/settings_targets.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TStatusText;

// The name to start with for the remembered port: a listed path without more identity as it is,
// else where `locate` (LocatePort) finds its device now. Empty when the port is gone or none
// was remembered.
QString RememberedPortName(const QStringList& listed, const TPortIdentity& identity,
    const std::function<QString(const TPortIdentity&)>& locate);

class TWindowSettings : public QObject {
    Q_OBJECT
public:
    // The send box's history, in the settings file's folder.
    static constexpr QLatin1StringView HistoryFileName { "send-history.txt" };
    // The macros in use at first.
    static constexpr QLatin1StringView MacroFileName { "macros.txt" };
    static constexpr QLatin1StringView ReplyFileName { "reply-rules.txt" };

    // Reads the remembered settings from the INI file `file`; a missing file gives the first
    // start's. An empty name, or a file that is not a regular one, remembers nothing. Ports are
    // listed and identified from sysfsRoot and byIdFolder. User-interface thread only.
    TWindowSettings(TSettingsTargets targets, QString file, QString sysfsRoot,
        QString byIdFolder = QString::fromLatin1(DefaultByIdFolder));
    ~TWindowSettings() override;

    // Puts the remembered settings, the command line's values over them, into the window as the
    // user would choose them, then starts following the user's choices. Call once, before the
    // window is first shown. Values from the command line are kept only if the user chooses them.
    void Apply(const TCommandLine& commandLine = {});
    // True when Apply gave the window its remembered place and size.
    bool GeometryRestored() const { return FGeometryRestored; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyPort(const std::optional<QString>& named);
    void ApplyLine(const TRememberedSettings& start);
    void ApplyChoices(const TRememberedSettings& start);
    void ApplyWindow(const TRememberedSettings& start);
    void ApplyReceive(const TRememberedSettings& start);
    void ApplyToolFiles(const TRememberedSettings& start);
    // window_settings_follow.cpp
    void FollowChoices();
    void FollowPort();
    void FollowReceive();
    void FollowSend();
    template <typename Sender, typename Signal, typename Update>
    void Follow(Sender* sender, Signal signal, Update update);
    void RememberPort();
    void Save();
    void Say(const TStatusText& status);

    TSettingsTargets FTargets;
    QString FFile;
    // A settings file that is not a regular file (a pipe, a device) is neither read nor
    // written: reading a pipe would wait for a writer before the window could start.
    bool FNotRegular = false;
    bool FSaveFailureSaid = false;
    QString FSysfsRoot;
    QString FByIdFolder;
    TRememberedSettings FRemembered;
    bool FGeometryRestored = false;
};

// Opens the port once the window is up, as a click of "Open COM" would (a failure shows the
// usual error box).
void OpenOnceShown(TPortController& port);
