#pragma once
// Ctrl+R in the send box: a list of the history, newest first, that narrows to the entries
// holding what is typed above it. Enter recalls the chosen entry, Escape closes the list.

#include "app/send/history/send_history.h"

#include <QFrame>

#include <vector>

class QLineEdit;
class QListWidget;

class THistoryFilter : public QFrame {
    Q_OBJECT
public:
    // A popup over `anchor`, deleted when it closes.
    THistoryFilter(const TSendHistory& history, QWidget& anchor);

signals:
    void Recalled(const THistoryEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Narrow();
    void Recall();

    std::vector<THistoryEntry> FEntries; // newest first
    QLineEdit* FFilter;
    QListWidget* FList;
};
