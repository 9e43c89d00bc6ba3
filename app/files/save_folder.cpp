/*
 * Keeps the save folder as the text of the line edit itself, with no second copy, so the folder
 * shown is the folder used.
 */
#include "app/files/save_folder.h"

#include "app/files/select_folder.h"

#include <QLineEdit>

TSaveFolder::TSaveFolder(QLineEdit& shown, const QString& initial, QObject* parent)
    : QObject(parent)
    , FShown(shown)
{
    SetFolder(initial);
}

QString TSaveFolder::Folder() const
{
    return FShown.text();
}

void TSaveFolder::SetFolder(const QString& folder)
{
    FShown.setText(folder);
}

void TSaveFolder::Choose(TDialogs& dialogs, QWidget* owner)
{
    QString path;
    // Cancelling leaves the old folder in place and emits nothing.
    if (!SelectFolder(dialogs, owner, QStringLiteral("Select directory to save received data"),
            QStringLiteral(" "), path))
        return;
    SetFolder(path);
    emit FolderChosen();
}
