#pragma once
// The window's size rules beyond what the form file holds. Control places and the base client
// size live in app/forms/frm_main.ui only; the window and its tests read them from there.

#include <QSize>

namespace FormGeometry {
// The outer window never shrinks below this.
constexpr QSize LeastOuter(627, 444);
// Assumed until the window manager reports the real frame.
constexpr QSize UsualFrame(16, 39);
} // namespace FormGeometry

// The least client size that keeps the outer window at LeastOuter or more, given the frame's
// size (empty while the window is not framed yet), but never more than the base client size.
QSize LeastClientSize(QSize frame, QSize baseClient);
