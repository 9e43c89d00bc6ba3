#include "app/ports/baud_box.h"

#include "app/base/line_limits.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

bool Allowed(QChar c)
{
    return c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString Kept(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (Allowed(c))
            kept += c;
    return kept;
}

} // namespace

bool ReadBaudRate(const QString& text, uint32_t& rate)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    rate = text.toUInt(&ok);
    return ok;
}

TBaudBox::TBaudBox(QComboBox& box, std::function<void(uint32_t)> chosen, QObject* parent)
    : QObject(parent)
    , FBox(box)
    , FChosen(std::move(chosen))
{
    // The user's choices only, never selections made from code.
    connect(&FBox, &QComboBox::activated, this, &TBaudBox::Activated);
    FBox.installEventFilter(this);
}

void TBaudBox::Activated()
{
    if (FBox.currentText() == QStringLiteral("Custom")) {
        MakeEditable();
        FBox.setFocus();
        FBox.lineEdit()->selectAll();
        return;
    }
    // Qt keeps the last pick as current index while the user types; typing selects no item.
    const int index = FTyping ? -1 : FBox.currentIndex();
    if (index > 0)
        FBox.setEditable(false);
    uint32_t rate = 0;
    if (ReadBaudRate(FBox.currentText(), rate))
        FChosen(rate);
}

void TBaudBox::MakeEditable()
{
    FBox.setEditable(true);
    FBox.setCompleter(nullptr);
    FBox.setInsertPolicy(QComboBox::NoInsert);
    FBox.lineEdit()->setMaxLength(BaudRateDigits);
    FBox.lineEdit()->installEventFilter(this);
    connect(FBox.lineEdit(), &QLineEdit::textEdited, this, &TBaudBox::Typed, Qt::UniqueConnection);
}

void TBaudBox::SetRate(uint32_t rate)
{
    const QString text = QString::number(rate);
    // Item 0 is "Custom", never a rate.
    const int listed = FBox.findText(text);
    if (listed > 0) {
        FBox.setEditable(false);
        FBox.setCurrentIndex(listed);
        return;
    }
    FBox.setCurrentIndex(0);
    MakeEditable();
    FBox.lineEdit()->setText(text);
}

void TBaudBox::Typed()
{
    // A paste from the context menu or a drop arrives whole; it is filtered here.
    QLineEdit* edit = FBox.lineEdit();
    const QString kept = Kept(edit->text());
    if (kept != edit->text()) {
        const int cursor = edit->cursorPosition() - (edit->text().size() - kept.size());
        edit->setText(kept);
        edit->setCursorPosition(std::max(0, cursor));
    }
    FTyping = true;
    Activated();
    FTyping = false;
}

bool TBaudBox::FilterKey(const QKeyEvent& key)
{
    // A paste is filtered as typing would have been, before the length limit cuts it.
    if (key.matches(QKeySequence::Paste) && FBox.isEditable()) {
        FBox.lineEdit()->insert(Kept(QApplication::clipboard()->text()));
        return true;
    }
    // Only typed characters are judged: editing keys and shortcuts (Delete is "\x7f", Ctrl+A
    // "\x01") keep their usual effect.
    const QString typed = key.text();
    const bool character = !typed.isEmpty() && typed.front().isPrint()
        && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return character && !Allowed(typed.front());
}

bool TBaudBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool inBox = watched == &FBox || (FBox.isEditable() && watched == FBox.lineEdit());
    if (event->type() == QEvent::KeyPress && inBox && FilterKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
