#pragma once
// What received bytes do in the window: they go to the log, then to the pane as text, as the
// terminal's screen or as hex, stamped and with their line errors marked, and are counted. Also
// shows the bytes just sent ("Show sent"), and answers Stop Show, the pane's Clear and the
// "Receive" section's choices for the pane.

#include "app/log/time_stamp.h"
#include "app/receive/pane/hex_rows.h"
#include "app/receive/pane_stamps.h"
#include "app/receive/receive_decoder.h"
#include "app/receive/receive_section.h"
#include "app/receive/terminal/terminal_mode.h"
#include "serial/comm_messages.h"

#include <QObject>

#include <span>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TComm;
class TGuard;
class TLogController;
class TPortSession;
class TReceiveView;
enum class TLogStamps : uint8_t;
enum class TPortState;

// The widgets the controller drives; all outlive it.
struct TReceiveWidgets {
    TReceiveView& Pane;
    QCheckBox& Hex;
    QCheckBox& AutoClear;
    QPushButton& StopShow;
    QPushButton& Clear;
    QLineEdit& RxCount;
    TReceiveSection& Section;
};

class TReceiveController : public QObject {
    Q_OBJECT
public:
    TReceiveController(TReceiveWidgets widgets, TComm& comm, TPortSession& session,
        TLogController& log, TGuard& guard, TTerminalCommands terminalCommands,
        QObject* parent = nullptr);

    // The pane's choices: "Hex" and "Auto Clear" below it, and the "Receive" section's, which
    // are kept here and shown there. Setters act as the user's change would, without the signal
    // of a choice.
    bool Hex() const;
    void SetHex(bool on);
    bool AutoClear() const;
    void SetAutoClear(bool on);
    bool Timestamps() const { return FChoices.Timestamps; }
    void SetTimestamps(bool on);
    int PacketGapMs() const { return FChoices.PacketGapMs; }
    void SetPacketGapMs(int ms);
    bool ShowSent() const { return FChoices.ShowSent; }
    void SetShowSent(bool on);
    int AutoClearRows() const { return FChoices.AutoClearRows; }
    void SetAutoClearRows(int rows);
    // "Terminal": colours and line editing in the pane, keys typed there straight to the port.
    bool Terminal() const { return FChoices.Terminal; }
    void SetTerminal(bool on);
    // Hex beside text, or the base hex display.
    THexRowsChoice HexRows() const { return FChoices.HexRows; }
    void SetHexRows(THexRowsChoice choice);

    // Bytes received since the counters were last cleared.
    qint64 RXNum() const { return FRXNum; }
    void ResetCount();
    // The pane's "Clear".
    void Clear();
    // "Stop Show" / "Continue to Show".
    void ToggleShow();
    // "Show sent": the bytes just handed to the port, after every conversion, shown in the pane
    // in their own colour; not received, so neither counted nor logged.
    void EchoSent(QByteArrayView bytes);
    // A block the port read (TPortEvents::Received): to the log, the pane and the counter.
    void Received(QByteArrayView bytes, TStampClock::time_point at);
    // The line errors of the block that comes next (TPortEvents::LineErrors).
    void LineErrors(std::span<const TLineErrorMark> marks);

signals:
    // The user's choices, once the pane has them.
    void HexChosen();
    void AutoClearChosen();
    void TimestampsChosen();
    void PacketGapChosen();
    void ShowSentChosen();
    void AutoClearRowsChosen();
    void TerminalChosen();
    void HexRowsChosen();

private:
    void ConnectChoices();
    void Show(QByteArrayView bytes, TStampClock::time_point at);
    void ShowMarked(QByteArrayView bytes, TStampClock::time_point at);
    void ClearWhenFull();
    TLogStamps LogStamps() const;
    void StateChanged(TPortState state);
    void FlushWhenDrained();
    void Flush();

    TReceiveWidgets FWidgets;
    TReceiveChoices FChoices;
    TComm& FComm;
    TLogController& FLog;
    TTerminalMode FTerminal;
    TPaneStamps FStamps;
    // One decoder for received text and one for the session's sends, which both displays share:
    // a paced send hands over a byte at a time, and a CR LF or a character cut between two
    // hand-overs must still echo whole.
    TReceiveTextDecoder FDecoder;
    TDecodedText FDecoded;
    bool FDecoderInUse = false;
    TReceiveTextDecoder FEchoDecoder;
    TDecodedText FEchoed;
    // Line errors of the block about to be received; those of a block without bytes point at
    // the first byte of the next.
    std::vector<uint32_t> FErrorOffsets;
    bool FLastShownHex = false;
    bool FSessionDraining = false; // a closed session's last blocks still wait in the queue
    bool FShowText = true;
    qint64 FRXNum = 0;
};
