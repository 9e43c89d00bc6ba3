#pragma once
// The folder that "Save Data" and the log's default names go to: shown in the window's
// read-only folder box, changed by the user only through the folder picker.

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;
class TDialogs;

class TSaveFolder : public QObject {
    Q_OBJECT
public:
    // Shows `initial` in `shown`, which outlives this.
    TSaveFolder(QLineEdit& shown, const QString& initial, QObject* parent = nullptr);

    QString Folder() const;
    // As the user's pick would, without the signal of a choice.
    void SetFolder(const QString& folder);
    // The folder picker over `owner`; a folder picked becomes the save folder.
    void Choose(TDialogs& dialogs, QWidget* owner);

signals:
    void FolderChosen();

private:
    QLineEdit& FShown;
};
