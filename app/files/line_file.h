#pragma once
// Files of one item a line that people write and share by hand (macros, reply rules): lines end
// in LF or CR LF, blank lines and `#` comments are skipped, and every line left out is named by
// its number, so one bad line costs only itself.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// `readLine` gives an item or the reason its line is refused; past `max` items, lines are
// refused as "more than `max` `noun`".
template <typename T, typename TReadLine>
void ReadLineFile(QByteArrayView text, TReadLine readLine, qsizetype max, const char* noun,
    std::vector<T>& items, QStringList& problems)
{
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArrayView line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        std::variant<T, QString> item = readLine(line);
        if (const QString* problem = std::get_if<QString>(&item))
            problems << QStringLiteral("line %1: %2").arg(i + 1).arg(*problem);
        else if (static_cast<qsizetype>(items.size()) >= max)
            problems << QStringLiteral("line %1: more than %2 %3")
                            .arg(i + 1)
                            .arg(max)
                            .arg(QString::fromLatin1(noun));
        else
            items.push_back(std::get<T>(std::move(item)));
    }
}
