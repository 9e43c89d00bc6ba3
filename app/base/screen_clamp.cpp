#include "app/base/screen_clamp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

qint64 Overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// Where a span of `size` starting at `at` goes within [first, first + room): wholly inside when
// it fits; when it is larger (a least size over a small screen), its start stays where it is
// if that lies in the room's first half, and goes to the room's start if not.
int Fitted(int at, int size, int first, int room)
{
    if (size > room)
        return std::clamp(at, first, first + room / 2);
    return std::max(first, std::min(at, first + room - size));
}

} // namespace

QRect ClampedToScreens(QRect frame, QSize least, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame;
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect& s : screens)
        if (const qint64 overlap = Overlap(frame, s); overlap > best) {
            best = overlap;
            screen = s;
        }
    const int width = std::min(frame.width(), std::max(screen.width(), least.width()));
    const int height = std::min(frame.height(), std::max(screen.height(), least.height()));
    return QRect(Fitted(frame.x(), width, screen.x(), screen.width()),
        Fitted(frame.y(), height, screen.y(), screen.height()), width, height);
}

void ClampToScreens(QWidget& window, QSize least)
{
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    // The frame is what must be on a screen; the window's own size is the frame's less its
    // margins.
    const QRect frame = window.frameGeometry();
    const QSize margins = frame.size() - window.size();
    // A layout's least size holds as the window's own does: a resize below it would not take.
    const QSize own = window.minimumSize().expandedTo(window.minimumSizeHint());
    const QRect clamped = ClampedToScreens(frame, least.expandedTo(own) + margins, screens);
    if (clamped == frame)
        return;
    if (clamped.size() != frame.size())
        window.resize(clamped.size() - margins);
    if (clamped.topLeft() != frame.topLeft())
        window.move(clamped.topLeft());
}
