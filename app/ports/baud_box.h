#pragma once
// The baud-rate box: a list of the usual rates whose item "Custom" makes it editable for a typed
// rate. Only digits go in, whether typed, pasted or dropped, up to the rate's digits.

#include <QObject>

#include <cstdint>
#include <functional>

class QComboBox;
class QKeyEvent;

// A whole decimal number as the box holds it: digits only.
bool ReadBaudRate(const QString& text, uint32_t& rate);

class TBaudBox : public QObject {
    Q_OBJECT
public:
    // `chosen` takes each rate the user picks or types.
    TBaudBox(QComboBox& box, std::function<void(uint32_t)> chosen, QObject* parent = nullptr);

    // Shows `rate` as the user would choose it: a listed rate picked, any other typed after
    // "Custom". `chosen` is not told.
    void SetRate(uint32_t rate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activated();
    void MakeEditable();
    void Typed();
    // True when the key must not reach the box.
    bool FilterKey(const QKeyEvent& key);

    QComboBox& FBox;
    std::function<void(uint32_t)> FChosen;
    bool FTyping = false;
};
