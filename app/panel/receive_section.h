#pragma once
// The side panel's "Receive" section: the continuous log and its file, timestamps with the hex
// display's packet gap, the echo of sent bytes, the pane's row bound, the plot's button and
// terminal mode. It only shows and reports choices; the log and receive controllers act on them.

#include "app/receive/pane/hex_rows.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TReceiveSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TReceiveSection(QWidget* parent = nullptr);

    bool Logging() const;
    void SetLogging(bool on);
    QString LogPath() const;
    void SetLogPath(const QString& path);
    bool Timestamps() const;
    void SetTimestamps(bool on);
    int PacketGapMs() const;
    void SetPacketGapMs(int ms);
    bool ShowSent() const;
    void SetShowSent(bool on);
    int AutoClearRows() const;
    void SetAutoClearRows(int rows);
    bool Terminal() const;
    void SetTerminal(bool on);
    // Hex beside text: the hex display's rows and their offset column.
    THexRowsChoice HexRows() const;
    void SetHexRows(THexRowsChoice choice);

signals:
    // The user's choices; none is sent for a change made from code.
    void LoggingClicked();
    void LogPathClicked();
    void TimestampsClicked();
    void PacketGapChanged();
    void ShowSentClicked();
    void AutoClearRowsChanged();
    void PlotClicked();
    void TerminalClicked();
    void HexRowsChosen();

private:
    void AddLogRows();
    void AddStampRows();
    void AddEchoRow();
    void AddTerminalRow();
    void AddHexRows();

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
