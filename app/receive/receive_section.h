#pragma once
// The side panel's "Receive" section: the continuous log and its file, timestamps with the hex
// display's packet gap, the echo of sent bytes, the pane's row bound, the plot's button and
// terminal mode. It only shows and reports choices; the receive controller acts on them, and the
// log controller drives the log's row.

#include "app/base/line_limits.h"
#include "app/log/log_widgets.h"
#include "app/receive/pane/hex_rows.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The pane's choices the section shows; the receive controller owns them.
struct TReceiveChoices {
    bool Timestamps = false;
    int PacketGapMs = DefaultPacketGapMs;
    bool ShowSent = false;
    int AutoClearRows = DefaultAutoClearRows;
    bool Terminal = false;
    // Hex beside text: the hex display's rows and their offset column.
    THexRowsChoice HexRows;
};

class TReceiveSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TReceiveSection(QWidget* parent = nullptr);

    // The log's row, which the log controller drives.
    TLogWidgets LogWidgets() const;
    // Shows the choices; values beyond a box's range show as its nearest.
    void ShowChoices(const TReceiveChoices& choices);
    // `choice` when the section offers it, else the wrapped display.
    static THexRowsChoice Offered(THexRowsChoice choice);

signals:
    // The user's choices, with the value chosen; none is sent for a change made from code.
    void TimestampsClicked(bool on);
    void PacketGapChanged(int ms);
    void ShowSentClicked(bool on);
    void AutoClearRowsChanged(int rows);
    void PlotClicked();
    void TerminalClicked(bool on);
    void HexRowsChosen(THexRowsChoice choice);

private:
    void AddLogRows();
    void AddStampRows();
    void AddEchoRow();
    void AddTerminalRow();
    void AddHexRows();
    THexRowsChoice HexRowsAt(int index) const;

    QCheckBox* FLog = nullptr;
    QLineEdit* FLogPath = nullptr;
    QPushButton* FPickLog = nullptr;
    QCheckBox* FTimestamps = nullptr;
    QSpinBox* FPacketGap = nullptr;
    QCheckBox* FShowSent = nullptr;
    QSpinBox* FAutoClearRows = nullptr;
    QCheckBox* FTerminal = nullptr;
    QComboBox* FHexRows = nullptr;
};
