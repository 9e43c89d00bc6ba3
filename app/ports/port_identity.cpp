#include "app/ports/port_identity.h"

#include "app/ports/port_list.h"

#include <QDir>
#include <QFileInfo>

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
    if (device.startsWith(QLatin1String("/dev/"))) {
        const TPortEntry entry
            = DescribePort(sysfsRoot, device.mid(5).replace(QLatin1Char('/'), QLatin1Char('!')));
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
