#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>

// "yymmddhhssnn": two-digit year, month, day, hour 00-23, then SECONDS before MINUTES.
QString SaveStamp(const QDateTime& now);

// Makes the folder when it is missing: one level only, its parent must exist. The result is not
// checked; a save into a folder that could not be made reports the failure itself.
void EnsureFolder(const QString& folder);

// The pane's text ('\n' between lines), handed to `put` in consecutive pieces that do not split
// a surrogate pair, until put returns false.
using TPaneText = std::function<void(const std::function<bool(QStringView)>& put)>;

// Writes the receive pane's text to folder + "Rec" + stamp + ".txt", or to "...-2.txt", "-3.txt"
// and so on when the name is taken: a save never replaces a file. UTF-8 without a mark, lines
// separated by CR LF, nothing added at the end. The text goes out piece by piece, so a save costs
// little memory whatever the pane holds. Returns the file name written. Throws EFileError naming
// the file and the system's reason when it cannot be created or written; a file that could not be
// written whole is removed.
QString SaveReceivedData(const QString& folder, const QDateTime& now, const TPaneText& paneText);
