/*
 * Catches standard exceptions where Qt delivers an event and shows them in an error box, so they
 * do not unwind through the event loop. The notify override hands the exception to ShowException,
 * which takes the caption from the executable's path. For a port error it also derives a detail
 * text from the system error and the port's name, adding a group hint when permission was refused.
 */
#include "app/window/application.h"

#include "app/dialogs/dialogs.h"
#include "app/files/error_text.h"
#include "serial/comm.h"
#include "serial/platform/open_device.h"

#include <QFileInfo>
#include <QWidget>

#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace {

QString DeviceGroup(const std::string& path)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return {};
    std::vector<char> buffer(4096);
    group entry {};
    group* found = nullptr;
    // A failed lookup, or a group id without an entry, gives the bare number, so the hint can
    // still name the group.
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString::number(info.st_gid);
    return QString::fromLocal8Bit(found->gr_name);
}

QString CommsErrorDetail(const ECommsError& error, const std::string& portName)
{
    if (error.SystemError() == 0)
        return {};
    // A reason found for opening this port replaces both the system's text and the group hint
    // below.
    if (const char* reason = OpenFailureReason(portName, error.SystemError()))
        return QString::fromUtf8(reason);
    QString detail = SystemReason(error.SystemError());
    if (error.SystemError() == EACCES || error.SystemError() == EPERM) {
        const QString group = DeviceGroup(portName);
        if (!group.isEmpty())
            detail
                += QStringLiteral("\nThe device belongs to the group \"%1\"; you may need to join "
                                  "that group (then log in again).")
                       .arg(group);
    }
    return detail;
}

} // namespace

QString ApplicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    // Cuts at the first full stop: "vandrel.bin.1" gives "vandrel", while ".vandrel" gives an
    // empty name.
    name = name.left(
        name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

void ShowException(TDialogs& dialogs, QWidget* owner, const std::exception& error)
{
    QString detail;
    if (const auto* comms = dynamic_cast<const ECommsError*>(&error))
        detail = CommsErrorDetail(*comms, comms->PortName());
    dialogs.MessageBox(owner, ApplicationTitle(QCoreApplication::applicationFilePath()),
        ErrorBoxText(QString::fromUtf8(error.what())), TMessageIcon::Error, detail);
}

TApplication::TApplication(int& argc, char** argv, TDialogs& dialogs)
    : QApplication(argc, argv)
    , FDialogs(dialogs)
{
    setApplicationName(ApplicationTitle(applicationFilePath()));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(FDialogs, activeWindow(), error);
    }
    // Reached only after a caught exception; the event then counts as not handled.
    return false;
}
