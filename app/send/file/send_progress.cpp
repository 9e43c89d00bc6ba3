/*
 * Turns byte counts and elapsed time into the progress text and a share of 1000.
 */
#include "app/send/file/send_progress.h"

#include <algorithm>
#include <cmath>

namespace {

QString Duration(qint64 seconds)
{
    // 3723 seconds give 1 hour, 62 % 60 = 2 minutes and a tail of "03": "1:02:03".
    const qint64 hours = seconds / 3600, minutes = seconds / 60 % 60;
    const QString tail = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(tail);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(tail);
}

} // namespace

QString SendProgressText(qint64 sent, qint64 total, qint64 elapsedMs)
{
    if (total < 0)
        return QStringLiteral("%1 bytes").arg(sent);
    QString text = QStringLiteral("%1 / %2 bytes").arg(sent).arg(total);
    if (sent > 0 && elapsedMs > 0 && total >= sent) {
        // In double: a 10 GB file times hours of milliseconds passes 64 bits.
        const double left = double(total - sent) * double(elapsedMs) / double(sent);
        // Rounded up: 1200 of 4800 bytes after 1000 ms leave 3600 * 1000 / 1200 = 3000 ms, "0:03",
        // while 3001 ms would read "0:04".
        text += QStringLiteral(", %1 left").arg(Duration(qint64(std::ceil(left / 1000))));
    }
    return text;
}

int SendProgressPerMille(qint64 sent, qint64 total)
{
    if (total <= 0)
        return 0;
    // More bytes sent than the total still give 1000.
    return int(std::clamp<qint64>(sent * 1000 / total, 0, 1000));
}
