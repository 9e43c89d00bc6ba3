#include "app/panel/side_panel.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int IndexMargin = 4;
constexpr int LinkSpacing = 2;

// The width a row of the index has taken.
int RowWidth(const QHBoxLayout& row)
{
    int width = 0;
    for (int i = 0; i < row.count(); ++i)
        if (QWidget* link = row.itemAt(i)->widget())
            width += link->sizeHint().width() + LinkSpacing;
    return width;
}

} // namespace

TSidePanel::TSidePanel(QWidget& window)
    : QFrame(&window)
    , FWindow(window)
{
    setObjectName(QStringLiteral("SidePanel"));
    // The same raised panel as the window's own.
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    FIndex = new QVBoxLayout;
    FIndex->setContentsMargins(IndexMargin, 2, IndexMargin, 2);
    FIndex->setSpacing(0);
    outer->addLayout(FIndex);
    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setFocusPolicy(Qt::NoFocus); // its controls take the focus, and it follows them
    FScroll->setWidgetResizable(true);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's colour shows through, as behind its own panels.
    FScroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(FScroll);
    content->setAutoFillBackground(false);
    FSections = new QVBoxLayout(content);
    FSections->setContentsMargins(4, 2, 4, 4);
    FSections->setSpacing(6);
    FSections->addStretch(1);
    FScroll->setWidget(content);
    content->installEventFilter(this);
    outer->addWidget(FScroll, 1);
    connect(
        FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &TSidePanel::MarkCurrent);
    // The column follows the focus, however it came (Tab, a mnemonic, a click).
    connect(qApp, &QApplication::focusChanged, this, [this, content](QWidget*, QWidget* now) {
        if (now && content->isAncestorOf(now))
            FScroll->ensureWidgetVisible(now);
    });
    hide();
    FWindow.installEventFilter(this);
    Place();
}

void TSidePanel::AddSection(QGroupBox* section)
{
    FSections->insertWidget(FSections->count() - 1, section);
    AddLink(section);
}

void TSidePanel::AddLink(QGroupBox* section)
{
    auto* link = new QToolButton(this);
    link->setObjectName(QStringLiteral("link") + section->objectName());
    link->setText(section->title());
    link->setToolTip(QStringLiteral("Scroll to \"%1\"").arg(section->title()));
    link->setAutoRaise(true);
    link->setCheckable(true);
    // Keyboard users reach the sections' controls by Tab and their mnemonics, which scroll the
    // column to them; the links are for the mouse.
    link->setFocusPolicy(Qt::NoFocus);
    connect(link, &QToolButton::clicked, this, [this, section] { ShowSection(section); });
    auto* row = FIndex->count() > 0
        ? static_cast<QHBoxLayout*>(FIndex->itemAt(FIndex->count() - 1)->layout())
        : nullptr;
    const int room = Width - 2 * (lineWidth() + 1 + IndexMargin);
    if (!row || RowWidth(*row) + link->sizeHint().width() > room) {
        if (row)
            row->addStretch(1);
        row = new QHBoxLayout;
        row->setSpacing(LinkSpacing);
        FIndex->addLayout(row);
    }
    row->addWidget(link);
    FLinks.append({ section, link });
    MarkCurrent();
}

void TSidePanel::KeepAbove(QWidget& bottom)
{
    FBottom = &bottom;
    bottom.installEventFilter(this);
    Place();
}

void TSidePanel::ShowSection(QGroupBox* section)
{
    FAsked = section;
    FScroll->verticalScrollBar()->setValue(section->y() - FSections->contentsMargins().top());
    MarkCurrent();
}

QAbstractButton* TSidePanel::LinkTo(const QGroupBox* section) const
{
    for (const auto& [shown, link] : FLinks)
        if (shown == section)
            return link;
    return nullptr;
}

void TSidePanel::MarkCurrent()
{
    // The last section whose top has reached the column's top; the first before any has.
    const int top = FScroll->verticalScrollBar()->value() + FSections->contentsMargins().top();
    QAbstractButton* current = FLinks.isEmpty() ? nullptr : FLinks.constFirst().second;
    for (const auto& [section, link] : FLinks)
        if (section->y() <= top)
            current = link;
    // A section asked for that the column's end keeps below its top is still the one shown.
    if (FAsked && FAsked->y() > top && FAsked->y() < top + FScroll->viewport()->height())
        current = LinkTo(FAsked);
    for (const auto& [section, link] : FLinks)
        link->setChecked(link == current);
}

bool TSidePanel::eventFilter(QObject* watched, QEvent* event)
{
    const bool placed = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if ((watched == &FWindow || watched == FBottom) && placed)
        Place();
    // The sections have their places only once the column is laid out.
    if (watched == FScroll->widget() && event->type() == QEvent::Resize)
        MarkCurrent();
    return QFrame::eventFilter(watched, event);
}

void TSidePanel::Place()
{
    const int height = FBottom ? FBottom->y() : FWindow.height();
    setGeometry(FWindow.width() - Width, 0, Width, height);
}
