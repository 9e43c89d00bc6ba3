#include "app/panel/side_panel.h"

#include <QEvent>
#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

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
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // its controls take the focus, and it follows them
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's colour shows through, as behind its own panels.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    FSections = new QVBoxLayout(content);
    FSections->setContentsMargins(4, 2, 4, 4);
    FSections->setSpacing(6);
    FSections->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    hide();
    FWindow.installEventFilter(this);
    Place();
}

void TSidePanel::AddSection(QGroupBox* section)
{
    FSections->insertWidget(FSections->count() - 1, section);
}

bool TSidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FWindow && event->type() == QEvent::Resize)
        Place();
    return QFrame::eventFilter(watched, event);
}

void TSidePanel::Place()
{
    setGeometry(FWindow.width() - Width, 0, Width, FWindow.height());
}
