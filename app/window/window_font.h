#pragma once

#include <QFont>

// The window's font: SimSun at 12 pixels, falling back to the CJK fonts Linux has. Characters
// none of them has (the control pictures) come from whatever font the system finds for them.
QFont WindowFont();
