#pragma once
// Remembered geometry comes from a file that may be old or hand-made: a place on a screen that
// is gone, or a size no screen holds. What is restored is brought onto the screens there are.

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// `frame` moved onto the screen it overlaps most (the first when none), and no larger than that
// screen; but never smaller than `least`, the window's own least size, which wins over a small
// screen. `screens` are the screens' available areas, the primary first.
QRect ClampedToScreens(QRect frame, QSize least, const QList<QRect>& screens);

// The same for a top-level window, from the screens of its application; `least` adds to the
// window's least size and its layout's (the size it starts with, which a small screen does not
// shrink).
void ClampToScreens(QWidget& window, QSize least = {});
