// Vandrel: a serial-port terminal.

#include "app/dialogs/dialogs.h"
#include "app/settings/command_line.h"
#include "app/settings/window_settings.h"
#include "app/window/application.h"
#include "app/window/frm_main.h"

#include <QCoreApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort with a message about plugins; say what to do instead.
bool HaveDisplay()
{
    // A platform named here counts as a display, since some, such as offscreen, need none; a
    // variable set but empty does not count.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Where the ports are listed; tests and checks point it at a fixture.
QString SysfsRoot()
{
    // Unset and empty are treated alike: both give the system's own list.
    const QString root = qEnvironmentVariable("VANDREL_SYSFS_ROOT");
    return root.isEmpty() ? QStringLiteral("/sys/class/tty") : root;
}

QStringList Arguments(int argc, char** argv)
{
    // Built from argv because parsing comes before any Qt application object exists. The program's
    // own name stays as the first item.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, version, the port list and a bad argument need no display.
int AnswerWithoutWindow(int argc, char** argv, const TCommandLine& commandLine)
{
    QCoreApplication core(argc, argv);
    // This is the two-argument overload, not a call of this function to itself.
    const TCommandOutput output = AnswerWithoutWindow(commandLine, SysfsRoot());
    std::fputs(output.Out.toLocal8Bit().constData(), stdout);
    std::fputs(output.Err.toLocal8Bit().constData(), stderr);
    return output.ExitCode;
}

void Centre(QWidget& window, const QScreen* screen)
{
    if (!screen)
        return;
    // move() places the frame's corner, so the frame is what gets centred: 800 by 600 in an
    // available 1920 by 1040 at the origin goes to 560, 220.
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace

int main(int argc, char** argv)
{
    // Parsed first, so that help or a bad argument is answered before the display check can refuse
    // to start.
    const TCommandLine commandLine = ParseCommandLine(Arguments(argc, argv));
    if (commandLine.Action != TCommandAction::Run)
        return AnswerWithoutWindow(argc, argv, commandLine);
    if (!HaveDisplay()) {
        std::fprintf(stderr,
            "vandrel: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
            "Start it from a desktop session, or on a machine without one under a virtual "
            "display:\n  xvfb-run -a %s\n",
            argv[0]);
        return 2;
    }
    // Declared before the application and the window that use it, so it is destroyed after them.
    TQtDialogs dialogs;
    TApplication app(argc, argv, dialogs);
    TFrmMainOptions options;
    options.SysfsRoot = SysfsRoot();
    TFrmMain FrmMain(dialogs, options);
    TWindowSettings settings(FrmMain.SettingsTargets(), DefaultSettingsFile(), options.SysfsRoot);
    settings.Apply(commandLine);
    // Asked only after Apply; a restored position must not be overridden by centring.
    if (!settings.GeometryRestored())
        Centre(FrmMain, app.primaryScreen());
    FrmMain.show();
    if (commandLine.Open)
        OpenOnceShown(FrmMain.Port());
    return app.exec();
}
