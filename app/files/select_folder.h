#pragma once
// The modal folder picker, owned by `owner`, with `title` above it.

#include <QString>

class QWidget;
class TDialogs;

// True when the user confirmed a folder, which is then in `path` ending with "/" (the root "/"
// gains nothing); false when cancelled, `path` then empty. `root` is where the picker starts
// when it names a folder. Shows no message of its own.
bool SelectFolder(
    TDialogs& dialogs, QWidget* owner, const QString& title, const QString& root, QString& path);
