// Vandrel: a serial-port terminal.

#include "app/window/application.h"
#include "app/window/dialogs.h"
#include "app/window/frm_main.h"

#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort with a message about plugins; say what to do instead.
bool HaveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    if (!HaveDisplay()) {
        std::fprintf(stderr,
            "vandrel: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
            "Start it from a desktop session, or on a machine without one under a virtual "
            "display:\n  xvfb-run -a %s\n",
            argv[0]);
        return 2;
    }
    TQtDialogs dialogs;
    TApplication app(argc, argv, dialogs);
    TFrmMain FrmMain(dialogs);
    if (const QScreen* screen = app.primaryScreen()) {
        QRect frame = FrmMain.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        FrmMain.move(frame.topLeft());
    }
    FrmMain.show();
    return app.exec();
}
