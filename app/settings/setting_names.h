#pragma once
// The words that name line settings, shared by the settings file and the command line.

#include "app/panel/flow_control.h"
#include "app/send/line_end.h"
#include "serial/comm.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Words in the order of an enumeration's values, so a value's ordinal is its word's index.
template <typename E> class TWordList {
public:
    explicit TWordList(QStringList words)
        : FWords(std::move(words))
    {
    }
    // The value a word names, compared ignoring case; nothing for a word not in the list.
    std::optional<E> Find(const QString& word) const
    {
        for (qsizetype i = 0; i < FWords.size(); ++i)
            if (FWords[i].compare(word, Qt::CaseInsensitive) == 0)
                return static_cast<E>(i);
        return std::nullopt;
    }
    QString Word(E value) const { return FWords.value(static_cast<qsizetype>(value)); }
    // "a, b, c or d", for messages.
    QString Choices() const
    {
        return FWords.size() < 2 ? FWords.join(QString())
                                 : FWords.first(FWords.size() - 1).join(QStringLiteral(", "))
                + QStringLiteral(" or ") + FWords.last();
    }
    // "a|b|c|d", for the usage text.
    QString Alternatives() const { return FWords.join(QLatin1Char('|')); }

private:
    QStringList FWords;
};

const TWordList<TParity>& ParityWords(); // none odd even mark space
const TWordList<TByteSize>& DataBitsWords(); // 5 6 7 8
const TWordList<TStopBits>& StopBitsWords(); // 1 1.5 2
const TWordList<TFlowControl>& FlowWords(); // none xonxoff rtscts
const TWordList<TLineEnd>& LineEndWords(); // none cr lf crlf
