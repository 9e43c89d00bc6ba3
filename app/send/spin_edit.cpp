/*
 * A number box that keeps its value only as the text of its line edit. Reading parses that text
 * anew, while steps and the loss of focus write it back through one clamping setter. Typing is
 * checked for digits and length alone.
 */
#include "app/send/spin_edit.h"

#include <QLineEdit>

#include <algorithm>

namespace {

constexpr qint64 kInitialValue = 1000;

bool AllDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    // Set before the connection, so the initial value raises no textChanged.
    lineEdit()->setText(QString::number(kInitialValue));
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::textChanged);
}

qint64 TSpinEdit::Value() const
{
    const QString t = text();
    // AllDigits is true for an empty text, hence the separate test.
    if (t.isEmpty() || !AllDigits(t))
        return -1;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    return ok ? value : -1;
}

void TSpinEdit::SetValue(qint64 value)
{
    lineEdit()->setText(QString::number(std::clamp(value, MinValue, MaxValue)));
}

void TSpinEdit::stepBy(int steps)
{
    if (steps == 0 || isReadOnly())
        return;
    // An emptied box has no value to step from; the first step shows the minimum. Every
    // step moves by one, whatever the key or the wheel asked for.
    const qint64 value = Value();
    // SetValue clamps the result, so a step down from 1 stays at 1.
    SetValue(value < 0 ? MinValue : value + (steps > 0 ? 1 : -1));
    selectAll();
}

QValidator::State TSpinEdit::validate(QString& input, int& /*pos*/) const
{
    // Out-of-range numbers are acceptable here; ten digits at most always fit in a qint64.
    return input.size() <= MaxDigits && AllDigits(input) ? QValidator::Acceptable
                                                         : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const qint64 value = Value();
    if (value < 0)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (value < MaxValue)
        enabled |= StepUpEnabled;
    if (value > MinValue)
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    const qint64 value = Value();
    // An emptied box reads as -1 and is left alone. The correction comes before the base handler,
    // which emits editingFinished, so listeners read the corrected value.
    if (value >= 0 && (value < MinValue || value > MaxValue))
        SetValue(value);
    QAbstractSpinBox::focusOutEvent(event);
}
