/*
 * Shows the program's message boxes and file pickers through Qt. A message box is built, widened
 * by FitDetail to suit its detail text and only then run, while the pickers hand over to
 * QFileDialog's static functions.
 */
#include "app/dialogs/dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace {

QMessageBox::Icon QtIcon(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Information:
        return QMessageBox::Information;
    case TMessageIcon::Warning:
        return QMessageBox::Warning;
    case TMessageIcon::Error:
        return QMessageBox::Critical;
    case TMessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void TQtDialogs::MessageBox(QWidget* owner, const QString& caption, const QString& text,
    TMessageIcon icon, const QString& detail)
{
    QString shown = text;
    // Each "\r" turns into a "\n" of its own, so a "\r\n" pair shows as two breaks.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QtIcon(icon), caption, shown, QMessageBox::Ok, owner);
    // Left to itself Qt guesses the format, and a message with tags in it would be drawn as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    // Comes after the detail is set, since the label that FitDetail looks for has its text only
    // then.
    FitDetail(box);
    box.exec();
}

void FitDetail(QMessageBox& box)
{
    // The label is found by the name Qt gives it internally; if there is none, the box keeps Qt's
    // own width.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label || label->text().isEmpty())
        return;
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    const QScreen* screen = box.screen();
    // On a screen 1920 wide the limit is 1280, so a line of 1500 still wraps.
    const int limit = screen ? screen->availableGeometry().width() * 2 / 3 : 1000;
    // A little over the text's own advance: the label's frame and rounding take some.
    label->setMinimumWidth(std::min(widest + 4, limit));
}

QString TQtDialogs::OpenFileName(QWidget* owner)
{
    return QFileDialog::getOpenFileName(owner);
}

QString TQtDialogs::ExistingDirectory(QWidget* owner, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, title, start);
}

QString TQtDialogs::SaveFileName(QWidget* owner, const QString& title, const QString& start)
{
    return QFileDialog::getSaveFileName(
        owner, title, start, {}, nullptr, QFileDialog::DontConfirmOverwrite);
}
