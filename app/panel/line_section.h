#pragma once
// The side panel's "Line" section: flow control, the DTR and RTS lines, a break, the modem-line
// lamps and the line-error counters. It only shows and reports choices; the window applies them
// to the port.

#include "app/panel/flow_control.h"

#include <QGroupBox>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TLamp;

// Framing, parity, overrun and break errors, in that order.
using TLineErrorCounts = std::array<quint64, 4>;

class TLineSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TLineSection(QWidget* parent = nullptr);

    TFlowControl FlowControl() const;
    void SetFlowControl(TFlowControl flow);
    bool Dtr() const;
    void SetDtr(bool on);
    bool Rts() const;
    void SetRts(bool on);

    // Closed: grey lamps and no break.
    void SetOpen(bool open);
    // Lamps from modem status bits (MS_*).
    void ShowModemState(uint32_t status);
    void ShowErrorCounts(const TLineErrorCounts& counts);
    // While a break is being sent the button waits.
    void SetBreaking(bool breaking);
    bool Breaking() const { return FBreaking; }

signals:
    // The user's choices; none of them is sent for a change made from code.
    void FlowControlChosen();
    void DtrClicked();
    void RtsClicked();
    void BreakClicked();

private:
    void UpdateRtsEnabled();

    QComboBox* FFlow;
    QCheckBox* FDtr;
    QCheckBox* FRts;
    QPushButton* FBreak;
    std::array<TLamp*, 4> FLamps {}; // CTS, DSR, DCD, RI
    std::array<QLabel*, 4> FCounts {};
    bool FOpen = false;
    bool FBreaking = false;
};
