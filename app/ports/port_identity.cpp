#include "app/ports/port_identity.h"

#include "app/ports/port_list.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

QString FindByIdLink(const QString& byIdFolder, const QString& device)
{
    const QDir folder(byIdFolder);
    for (const QFileInfo& link :
        folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.absoluteFilePath();
    return {};
}

bool IsPath(const QString& name)
{
    return name.startsWith(QLatin1Char('/'));
}

// The sysfs name of the character device at `device`, found by its device number through
// <sysfs>/dev/char/MAJ:MIN, so a node whose own name is not the kernel's still finds its entry.
QString SysfsNameByNumber(const QString& device, const QString& sysfsRoot)
{
    struct stat node { };
    if (::stat(QFile::encodeName(device).constData(), &node) != 0 || !S_ISCHR(node.st_mode))
        return {};
    // sysfsRoot is <sysfs>/class/tty.
    const QFileInfo entry(QStringLiteral("%1/../../dev/char/%2:%3")
                              .arg(sysfsRoot)
                              .arg(major(node.st_rdev))
                              .arg(minor(node.st_rdev)));
    if (!entry.exists())
        return {};
    return QFileInfo(entry.canonicalFilePath()).fileName();
}

// The sysfs name of the device opened as `device` (a canonical path): by its device number,
// else by its name under /dev.
QString SysfsNameOf(const QString& device, const QString& sysfsRoot)
{
    const QString byNumber = SysfsNameByNumber(device, sysfsRoot);
    if (!byNumber.isEmpty())
        return byNumber;
    if (device.startsWith(QLatin1String("/dev/")))
        return device.mid(5).replace(QLatin1Char('/'), QLatin1Char('!'));
    return {};
}

} // namespace

TPortIdentity IdentifyPort(const QString& name, const QString& sysfsRoot, const QString& byIdFolder)
{
    TPortIdentity identity;
    identity.Name = name;
    if (!IsPath(name))
        return identity;
    const QFileInfo info(name);
    const QString device = info.exists() ? info.canonicalFilePath() : name;
    identity.ById = info.absolutePath() == QDir(byIdFolder).absolutePath()
        ? name
        : FindByIdLink(byIdFolder, device);
    if (const QString sysfsName = SysfsNameOf(device, sysfsRoot); !sysfsName.isEmpty()) {
        const TPortEntry entry = DescribePort(sysfsRoot, sysfsName);
        if (!entry.SerialNumber.isEmpty()) {
            identity.SerialNumber = entry.SerialNumber;
            identity.Interface = entry.Interface;
        }
    }
    return identity;
}

QString LocatePort(const TPortIdentity& identity, const QString& sysfsRoot)
{
    if (!IsPath(identity.Name))
        return identity.Name;
    if (identity.IsUsb()) {
        for (const TPortEntry& entry : ListPorts(sysfsRoot)) {
            if (entry.SerialNumber != identity.SerialNumber
                || entry.Interface != identity.Interface)
                continue;
            // A link the user chose (by-id, a symlink of their own) is kept while it leads there.
            const bool nameLeadsThere = QFileInfo(identity.Name).canonicalFilePath() == entry.Path;
            return nameLeadsThere ? identity.Name : entry.Path;
        }
        return {};
    }
    if (!identity.ById.isEmpty()) {
        const QFileInfo link(identity.ById);
        if (!link.exists())
            return {};
        return identity.ById == identity.Name ? identity.Name : link.canonicalFilePath();
    }
    return QFileInfo::exists(identity.Name) ? identity.Name : QString();
}
