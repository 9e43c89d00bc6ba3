/*
 * Paints a round lamp into a pixmap and shows it through a label. The constructor paints the
 * starting Closed state, and later calls repaint only when the state differs.
 */
#include "app/panel/lamp.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawLamp(TLampState state, qreal ratio)
{
    // Allocated in device pixels and then given the ratio, so the painting below stays in 12 by 12
    // units: at ratio 2 the pixmap holds 24 by 24 pixels.
    QPixmap pixmap(QSize(TLamp::Size, TLamp::Size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = state == TLampState::On ? QColor(0xE0, 0x10, 0x10)
        : state == TLampState::Off              ? QColor(0x20, 0x20, 0x20)
                                                : QColor(0xA8, 0xA8, 0xA8);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1, 1, TLamp::Size - 2, TLamp::Size - 2));
    if (state == TLampState::On) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 170));
        painter.drawEllipse(QRectF(3.5, 3, 3, 2.5));
    }
    return pixmap;
}

} // namespace

TLamp::TLamp(QWidget* parent)
    : QLabel(parent)
{
    setFixedSize(Size, Size);
    setPixmap(DrawLamp(FState, devicePixelRatioF()));
}

void TLamp::SetState(TLampState state)
{
    // A poll that finds the line unchanged costs no redraw.
    if (state == FState)
        return;
    FState = state;
    setPixmap(DrawLamp(FState, devicePixelRatioF()));
}
