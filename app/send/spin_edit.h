#pragma once

#include <QAbstractSpinBox>
#include <QString>

// Number box with up and down arrows for a whole number of 1 to 100000000. Typing takes
// digits only and is not held to the range, so 0 or 200000000 can be typed; the range is
// applied when the focus leaves, and an emptied box stays empty. textChanged fires at every
// change of the text, whatever made it. User-interface thread only.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    static constexpr qint64 MinValue = 1;
    static constexpr qint64 MaxValue = 100000000;
    static constexpr int MaxDigits = 10;

    explicit TSpinEdit(QWidget* parent = nullptr);

    // The text as a number; -1 when the box is empty.
    qint64 Value() const;
    // Shows the value brought into the range.
    void SetValue(qint64 value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
};
