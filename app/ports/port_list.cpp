#include "app/ports/port_list.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>

#include <cerrno>
#include <dirent.h>

namespace {

struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The legacy 8250 driver registers a fixed number of slots whether or not a UART answers; an empty
// slot reads type 0 (PORT_UNKNOWN), and opening it fails with EIO.
bool IsEmptyUartSlot(const QString& entry)
{
    QFile type(entry + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed() == "0";
}

bool IsSerialPort(const QString& entry)
{
    // Virtual terminals, the console and ptmx have no device behind them.
    const QFileInfo device(entry + QStringLiteral("/device"));
    return (device.isSymLink() || device.isDir()) && !IsEmptyUartSlot(entry);
}

// The entry names of a directory; nothing when it cannot be read to the end.
std::optional<QStringList> ReadEntryNames(const QString& root)
{
    const std::unique_ptr<DIR, TDirCloser> dir(opendir(QFile::encodeName(root).constData()));
    if (!dir)
        return std::nullopt;
    QStringList names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
        errno = 0;
    }
    if (errno != 0)
        return std::nullopt;
    return names;
}

bool PortNameLess(const QString& a, const QString& b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

void EnumComPorts(QStringList& Ports, const QString& sysfsRoot)
{
    const std::optional<QStringList> names = ReadEntryNames(sysfsRoot);
    if (!names)
        return;
    QStringList found;
    for (const QString& name : *names) {
        // sysfs spells a "/" in a device name as "!" (a tty under /dev/serial/... and the like).
        if (IsSerialPort(sysfsRoot + QLatin1Char('/') + name))
            found.append(QStringLiteral("/dev/")
                + QString(name).replace(QLatin1Char('!'), QLatin1Char('/')));
    }
    std::sort(found.begin(), found.end(), PortNameLess);
    Ports = found;
}
