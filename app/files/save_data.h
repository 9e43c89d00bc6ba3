#pragma once

#include <QDateTime>
#include <QString>

// "yymmddhhssnn": two-digit year, month, day, hour 00-23, then SECONDS before MINUTES.
QString SaveStamp(const QDateTime& now);

// Makes the folder when it is missing: one level only, its parent must exist. The result is not
// checked; a save into a folder that could not be made reports the failure itself.
void EnsureFolder(const QString& folder);

// Writes the receive pane's text ('\n' between lines) to folder + "Rec" + stamp + ".txt", or to
// "...-2.txt", "-3.txt" and so on when the name is taken: a save never replaces a file. UTF-8
// without a mark, lines separated by CR LF, nothing added at the end. Returns the file name
// written. Throws EFileError naming the file and the system's reason when it cannot be created or
// written; a file that could not be written whole is removed.
QString SaveReceivedData(const QString& folder, const QDateTime& now, const QString& paneText);
