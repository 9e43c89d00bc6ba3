/*
 * A popup that works on its own reversed copy of the history, so entries added while it is open do
 * not appear. Typing rebuilds the list, and each row carries the index of its entry in that copy.
 * Enter or an activated row emits the entry and closes the popup, which also deletes it. The focus
 * stays in the line edit, whose event filter handles the keys meant for the list.
 */
#include "app/send/history/history_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// One row an entry: its line breaks shown as a mark, hex entries marked as such.
QString RowText(const THistoryEntry& entry)
{
    QString text = entry.Text;
    text.replace(QLatin1Char('\n'), QChar(0x21B5));
    return entry.Hex ? QStringLiteral("[hex] ") + text : text;
}

} // namespace

THistoryFilter::THistoryFilter(const TSendHistory& history, QWidget& anchor)
    : QFrame(&anchor, Qt::Popup)
    , FEntries(history.Entries().rbegin(), history.Entries().rend())
{
    setObjectName(QStringLiteral("HistoryFilter"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    FFilter = new QLineEdit(this);
    FFilter->setObjectName(QStringLiteral("edHistoryFilter"));
    FFilter->setPlaceholderText(QStringLiteral("Type to narrow; Enter recalls, Escape closes"));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbHistory"));
    // A click on a row must not take the focus from the line edit, or the keys would bypass the
    // event filter.
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    layout->addWidget(FFilter);
    layout->addWidget(FList, 1);
    connect(FFilter, &QLineEdit::textChanged, this, &THistoryFilter::Narrow);
    connect(FList, &QListWidget::itemActivated, this, &THistoryFilter::Recall);
    FFilter->installEventFilter(this);
    // Over the send box, as wide as it and tall enough for a few rows.
    const QRect box(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const int height = std::max(box.height(), 160);
    // Lines up the bottom edges; bottom() is the last row inside the box, hence the + 1. A box at
    // y 500, 60 high, has bottom() 559, so a popup 160 high starts at 400.
    setGeometry(box.x(), box.bottom() + 1 - height, box.width(), height);
    // With nothing typed yet each entry matches, so this fills the whole list.
    Narrow();
    FFilter->setFocus();
}

void THistoryFilter::Narrow()
{
    FList->clear();
    const QString typed = FFilter->text();
    for (size_t i = 0; i < FEntries.size(); ++i) {
        if (!FEntries[i].Text.contains(typed, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(RowText(FEntries[i]), FList);
        // Row numbers and entry indexes part as soon as one entry is filtered out, so the row
        // keeps the index.
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
    }
    // Enter can then recall the newest match at once. With no match there is no current item, and
    // Recall only closes.
    FList->setCurrentRow(0);
}

void THistoryFilter::Recall()
{
    if (QListWidgetItem* item = FList->currentItem())
        emit Recalled(FEntries[item->data(Qt::UserRole).toULongLong()]);
    close();
}

bool THistoryFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FFilter || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Recall();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The list takes the moves while the focus stays in the box.
        QCoreApplication::sendEvent(FList, event);
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}
