/*
 * Asks for a folder and returns it in a form that a file name can be appended to directly.
 */
#include "app/files/select_folder.h"

#include "app/dialogs/dialogs.h"

#include <QFileInfo>

bool SelectFolder(
    TDialogs& dialogs, QWidget* owner, const QString& title, const QString& root, QString& path)
{
    path.clear();
    // A root that is missing or is a file is dropped.
    const QString start = QFileInfo(root).isDir() ? root : QString();
    const QString chosen = dialogs.ExistingDirectory(owner, title, start);
    if (chosen.isEmpty())
        return false;
    path = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    return true;
}
