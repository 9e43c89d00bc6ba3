#pragma once
// Brings the remembered settings into the window at start and keeps the user's later choices:
// each choice is written when it is made, the window's place and size when it closes.

#include "app/settings/command_line.h"
#include "app/settings/remembered_settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TFrmMain;

// The index in `listed` of the remembered port, found by its identity when one is remembered,
// else by its path; the first port when it is gone; -1 when nothing is listed.
int ChooseRememberedPort(const QStringList& listed,
    const std::function<QString(const QString&)>& identityOf, const QString& path,
    const QString& identity);

class TWindowSettings : public QObject {
    Q_OBJECT
public:
    // Reads the remembered settings from the INI file `file`; a missing file gives the first
    // start's. An empty name remembers nothing. User-interface thread only.
    TWindowSettings(TFrmMain& window, QString file);
    ~TWindowSettings() override;

    // Puts the remembered settings, the command line's values over them, into the window as the
    // user would choose them, then starts following the user's choices. Call once, before the
    // window is first shown. Values from the command line are kept only if the user chooses them.
    void Apply(const TCommandLine& commandLine = {});
    // True when Apply gave the window its remembered place and size.
    bool GeometryRestored() const { return FGeometryRestored; }
    // What will be written: the file's values and the user's choices since.
    const TRememberedSettings& Remembered() const { return FRemembered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TControls;
    void ApplyPort(const std::optional<QString>& named);
    void ApplyLine(const TRememberedSettings& start);
    void ApplyChoices(const TRememberedSettings& start);
    void ApplyWindow(const TRememberedSettings& start);
    void TypeBaudRate(const QString& rate);
    void FollowChoices();
    template <typename Sender, typename Signal, typename Update>
    void Follow(Sender* sender, Signal signal, Update update);
    void RememberBaudRate();
    void Save();

    TFrmMain& FWindow;
    QString FFile;
    std::unique_ptr<TControls> FControls;
    TRememberedSettings FRemembered;
    bool FGeometryRestored = false;
};

// Opens the port once the window is up, as a click of "Open COM" would (a failure shows the
// usual error box).
void OpenOnceShown(TFrmMain& window);
