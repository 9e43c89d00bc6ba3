#pragma once
// A small lamp for a modem line, drawn in the spirit of the window's port lamp: grey while the
// port is closed, dark while the line is low, red while it is high.

#include <QLabel>

enum class TLampState { Closed, Off, On };

class TLamp : public QLabel {
    Q_OBJECT
public:
    static constexpr int Size = 12;

    explicit TLamp(QWidget* parent = nullptr);
    void SetState(TLampState state);
    TLampState State() const { return FState; }

private:
    TLampState FState = TLampState::Closed;
};
