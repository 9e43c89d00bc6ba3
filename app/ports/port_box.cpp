#include "app/ports/port_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

constexpr int DescriptionRole = Qt::UserRole + 1;

// Entries in the drop-down show the description after the path; the item's own text, which the
// box shows and the port is opened by, stays the path.
class TPortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = PortItemText(index);
    }
};

bool OpensDropDown(const QKeyEvent& key)
{
    const bool alt = key.modifiers() & Qt::AltModifier;
    return key.key() == Qt::Key_F4
        || (alt && (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up));
}

} // namespace

QString PortItemText(const QModelIndex& index)
{
    const QString path = index.data(Qt::DisplayRole).toString();
    const QString description = index.data(DescriptionRole).toString();
    return description.isEmpty() ? path : path + QStringLiteral(" \u2014 ") + description;
}

TPortBox::TPortBox(QComboBox& box, QString sysfsRoot, int watchMs, QObject* parent)
    : QObject(parent)
    , FBox(box)
    , FSysfsRoot(std::move(sysfsRoot))
{
    FBox.setEditable(true);
    // Typed paths are taken as they are: no completion into a listed name, no new items.
    FBox.setCompleter(nullptr);
    FBox.setInsertPolicy(QComboBox::NoInsert);
    FBox.setItemDelegate(new TPortItemDelegate(&FBox));
    FBox.installEventFilter(this);
    FBox.lineEdit()->installEventFilter(this);
    FTimer.setInterval(watchMs);
    connect(&FTimer, &QTimer::timeout, this, &TPortBox::Refresh);
}

void TPortBox::Fill()
{
    FPorts = ListPorts(FSysfsRoot);
    Rebuild(FPorts);
    FBox.setCurrentIndex(FBox.count() > 0 ? 0 : -1);
}

void TPortBox::Refresh()
{
    // The open drop-down keeps its rows; the next scan catches up.
    if (FBox.view()->isVisible())
        return;
    std::optional<std::vector<TPortEntry>> scanned = ScanPorts(FSysfsRoot);
    if (!scanned || *scanned == FPorts)
        return;
    FPorts = std::move(*scanned);
    const QString before = FBox.currentText();
    const int cursor = FBox.lineEdit()->cursorPosition();
    Rebuild(FPorts);
    const int index = FBox.findText(before, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        FBox.setCurrentIndex(index);
    } else if (KeepsText(before)) {
        FBox.setCurrentIndex(-1);
        FBox.setEditText(before);
    } else {
        FBox.setCurrentIndex(FBox.count() > 0 ? 0 : -1);
    }
    if (FBox.currentText() == before)
        FBox.lineEdit()->setCursorPosition(cursor);
    else
        emit CurrentChangedByList();
}

void TPortBox::SetWatching(bool on)
{
    if (on == FTimer.isActive())
        return;
    if (on)
        FTimer.start();
    else
        FTimer.stop();
}

QString TPortBox::DescriptionOf(const QString& name) const
{
    const QString device = QFileInfo(name).canonicalFilePath();
    for (const TPortEntry& port : FPorts)
        if (port.Path == name || port.Path == device)
            return port.Description();
    return {};
}

bool TPortBox::eventFilter(QObject* watched, QEvent* event)
{
    // Read the list again before the drop-down opens, so it shows what is there now.
    if (event->type() == QEvent::MouseButtonPress && watched == &FBox)
        Refresh();
    else if (event->type() == QEvent::KeyPress && OpensDropDown(*static_cast<QKeyEvent*>(event)))
        Refresh();
    return QObject::eventFilter(watched, event);
}

void TPortBox::Rebuild(const std::vector<TPortEntry>& ports)
{
    FBox.clear();
    for (const TPortEntry& port : ports) {
        FBox.addItem(port.Path);
        const int row = FBox.count() - 1;
        FBox.setItemData(row, port.Description(), DescriptionRole);
        FBox.setItemData(row, port.DisplayText(), Qt::ToolTipRole);
    }
    // The drop-down is as wide as its longest entry, not only as wide as the box.
    QAbstractItemView* view = FBox.view();
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth());
}

bool TPortBox::KeepsText(const QString& text) const
{
    if (text.isEmpty())
        return false;
    return FKeepCurrent || !text.startsWith(QLatin1Char('/')) || QFileInfo::exists(text);
}
