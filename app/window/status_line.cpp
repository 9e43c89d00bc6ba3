#include "app/window/status_line.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

void ShowStatusText(QLineEdit& edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth
        = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect contents
        = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    // QLineEdit keeps two pixels of its own on each side of the text.
    const int room = contents.width() - edit.textMargins().left() - edit.textMargins().right() - 4;
    edit.setText(edit.fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    edit.setToolTip(text);
}
