#include "app/dialogs/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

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
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QtIcon(icon), caption, shown, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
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
