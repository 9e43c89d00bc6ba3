#include "app/receive/receive_controller.h"

#include "app/base/line_limits.h"
#include "app/dialogs/guard.h"
#include "app/log/log_controller.h"
#include "app/ports/port_session.h"
#include "app/receive/error_marks.h"
#include "app/receive/pane/receive_view.h"
#include "serial/comm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// How often a closed session's queue is looked at until its last blocks are shown.
constexpr int DrainCheckMs = 10;

} // namespace

TReceiveController::TReceiveController(TReceiveWidgets widgets, TComm& comm, TPortSession& session,
    TLogController& log, TGuard& guard, TTerminalCommands terminalCommands, QObject* parent)
    : QObject(parent)
    , FWidgets(widgets)
    , FComm(comm)
    , FLog(log)
    , FTerminal(widgets.Pane, std::move(terminalCommands))
{
    connect(&session, &TPortSession::StateChanged, this, &TReceiveController::StateChanged);
    ConnectChoices();
    connect(&FWidgets.StopShow, &QPushButton::clicked, this, guard([this] { ToggleShow(); }));
    connect(&FWidgets.Clear, &QPushButton::clicked, this, guard([this] { Clear(); }));
    FWidgets.Section.ShowChoices(FChoices);
}

void TReceiveController::ConnectChoices()
{
    TReceiveSection* section = &FWidgets.Section;
    // Each choice is taken first, then told.
    auto take = [this]<typename Value>(
                    void (TReceiveController::*set)(Value), void (TReceiveController::*chosen)()) {
        return [this, set, chosen](Value value) {
            (this->*set)(value);
            emit(this->*chosen)();
        };
    };
    connect(&FWidgets.Hex, &QCheckBox::clicked, this,
        take(&TReceiveController::SetHex, &TReceiveController::HexChosen));
    connect(&FWidgets.AutoClear, &QCheckBox::clicked, this,
        take(&TReceiveController::SetAutoClear, &TReceiveController::AutoClearChosen));
    connect(section, &TReceiveSection::TimestampsClicked, this,
        take(&TReceiveController::SetTimestamps, &TReceiveController::TimestampsChosen));
    connect(section, &TReceiveSection::PacketGapChanged, this,
        take(&TReceiveController::SetPacketGapMs, &TReceiveController::PacketGapChosen));
    connect(section, &TReceiveSection::ShowSentClicked, this,
        take(&TReceiveController::SetShowSent, &TReceiveController::ShowSentChosen));
    connect(section, &TReceiveSection::AutoClearRowsChanged, this,
        take(&TReceiveController::SetAutoClearRows, &TReceiveController::AutoClearRowsChosen));
    connect(section, &TReceiveSection::TerminalClicked, this,
        take(&TReceiveController::SetTerminal, &TReceiveController::TerminalChosen));
    connect(section, &TReceiveSection::HexRowsChosen, this,
        take(&TReceiveController::SetHexRows, &TReceiveController::HexRowsChosen));
}

bool TReceiveController::Hex() const
{
    return FWidgets.Hex.isChecked();
}

void TReceiveController::SetHex(bool on)
{
    FWidgets.Hex.setChecked(on);
}

bool TReceiveController::AutoClear() const
{
    return FWidgets.AutoClear.isChecked();
}

void TReceiveController::SetAutoClear(bool on)
{
    FWidgets.AutoClear.setChecked(on);
}

void TReceiveController::SetTimestamps(bool on)
{
    FChoices.Timestamps = on;
    FWidgets.Section.ShowChoices(FChoices);
    FStamps.ResetPackets();
}

void TReceiveController::SetPacketGapMs(int ms)
{
    FChoices.PacketGapMs = std::clamp(ms, LeastPacketGapMs, MostPacketGapMs);
    FWidgets.Section.ShowChoices(FChoices);
}

void TReceiveController::SetShowSent(bool on)
{
    FChoices.ShowSent = on;
    FWidgets.Section.ShowChoices(FChoices);
}

void TReceiveController::SetAutoClearRows(int rows)
{
    FChoices.AutoClearRows = std::clamp(rows, LeastAutoClearRows, MostAutoClearRows);
    FWidgets.Section.ShowChoices(FChoices);
}

void TReceiveController::SetTerminal(bool on)
{
    FChoices.Terminal = on;
    FWidgets.Section.ShowChoices(FChoices);
    FTerminal.SetOn(on);
}

void TReceiveController::SetHexRows(THexRowsChoice choice)
{
    FChoices.HexRows = TReceiveSection::Offered(choice);
    FWidgets.Pane.SetHexRows(FChoices.HexRows);
    FWidgets.Section.ShowChoices(FChoices);
}

void TReceiveController::ResetCount()
{
    FRXNum = 0;
    FWidgets.RxCount.setText(QStringLiteral("Rx:0"));
}

void TReceiveController::Clear()
{
    FWidgets.Pane.Clear();
}

void TReceiveController::ToggleShow()
{
    FShowText = !FShowText;
    FWidgets.StopShow.setText(
        FShowText ? QStringLiteral("Stop Show") : QStringLiteral("Continue to Show"));
}

void TReceiveController::LineErrors(std::span<const TLineErrorMark> marks)
{
    for (const TLineErrorMark& mark : marks)
        FErrorOffsets.push_back(mark.Offset);
    std::sort(FErrorOffsets.begin(), FErrorOffsets.end());
}

void TReceiveController::Received(QByteArrayView bytes, TStampClock::time_point at)
{
    FLog.Received(bytes, at, LogStamps(), PacketGapMs());
    if (FErrorOffsets.empty())
        Show(bytes, at);
    else
        ShowMarked(bytes, at);
    FRXNum += bytes.size();
    FWidgets.RxCount.setText(QStringLiteral("Rx:%1").arg(FRXNum));
}

// The log stamps as the pane does: lines in text display, packets in hex.
TLogStamps TReceiveController::LogStamps() const
{
    if (!Timestamps())
        return TLogStamps::None;
    return Hex() ? TLogStamps::Packets : TLogStamps::Lines;
}

void TReceiveController::ClearWhenFull()
{
    if (AutoClear() && FWidgets.Pane.DisplayedRowCount() > AutoClearRows())
        FWidgets.Pane.Clear();
}

void TReceiveController::Show(QByteArrayView bytes, TStampClock::time_point at)
{
    ClearWhenFull();
    const bool hex = Hex();
    const bool asTerminal = FShowText && !hex && FTerminal.On();
    const bool asText = FShowText && !hex && !asTerminal;
    // A partial character or a pending CR only joins bytes that were decoded right before it.
    if (!asText || !FDecoderInUse)
        FDecoder.Reset();
    FDecoderInUse = asText;
    if (asText) {
        FDecoder.Decode(bytes, FDecoded);
        FStamps.AppendText(FWidgets.Pane, FDecoded, at, Timestamps());
    } else if (asTerminal) {
        FTerminal.Feed().Receive(bytes, at, Timestamps());
    } else if (FShowText) {
        if (!FLastShownHex)
            FStamps.ResetPackets();
        FStamps.AppendHex(FWidgets.Pane, bytes, at, Timestamps(), PacketGapMs());
    }
    FLastShownHex = FShowText && hex;
}

// Shows a block whose line errors were just counted, and marks the bytes they came with.
void TReceiveController::ShowMarked(QByteArrayView bytes, TStampClock::time_point at)
{
    std::vector<uint32_t> offsets;
    offsets.swap(FErrorOffsets);
    const bool asText = !Hex();
    // Terminal mode rewrites what it shows, so bytes have no fixed place there to mark; hex rows
    // rewrite their open row's text as well.
    const bool marked = FShowText && !(asText && Terminal()) && !(!asText && HexRows().On());
    // The decoder as Show will take it up for this block.
    const TReceiveTextDecoder before = FDecoderInUse ? FDecoder : TReceiveTextDecoder {};
    Show(bytes, at);
    if (!marked)
        return;
    TErrorSpans spans
        = asText ? TextErrorSpans(before, bytes, offsets) : HexErrorSpans(bytes.size(), offsets);
    if (asText)
        ShiftForInsertions(spans, FStamps.Positions(), TStampFormatter::Length);
    const qsizetype start = FWidgets.Pane.TextLength() - spans.Length;
    if (start < 0)
        return;
    for (const auto& [from, to] : spans.Spans)
        FWidgets.Pane.MarkLineError(start + from, start + to);
}

// Shown as received bytes would be, in the sent colour; never counted or logged.
void TReceiveController::EchoSent(QByteArrayView bytes)
{
    if (!ShowSent() || !FShowText || bytes.isEmpty())
        return;
    ClearWhenFull();
    TReceiveView& pane = FWidgets.Pane;
    const qsizetype from = pane.TextLength();
    if (Hex()) {
        pane.AppendHex(bytes);
        pane.MarkSent(from, pane.TextLength());
        return;
    }
    FEchoDecoder.Decode(bytes, FEchoed);
    if (FTerminal.On()) {
        FTerminal.Feed().EchoSent(FEchoed);
        return;
    }
    pane.AppendDecoded(FEchoed);
    pane.MarkSent(from, pane.TextLength());
}

// A port session's received text starts and ends whole: at open, and at close or hang-up once
// the session's last blocks are shown, what the decoders hold is shown and they start afresh.
void TReceiveController::StateChanged(TPortState state)
{
    if (state == TPortState::Opening)
        return;
    if (state == TPortState::Open) {
        FSessionDraining = false;
        FErrorOffsets.clear();
        Flush();
        FTerminal.Feed().Reset();
        FWidgets.Pane.RestartHexRows();
        return;
    }
    // Blocks read before the port closed may still wait in the queue; they belong to the
    // session that ended, so the decoders are flushed only once they are shown.
    FSessionDraining = true;
    FlushWhenDrained();
}

void TReceiveController::FlushWhenDrained()
{
    if (!FSessionDraining)
        return;
    if (FComm.Handle().Pending() > 0) {
        QTimer::singleShot(DrainCheckMs, this, [this] { FlushWhenDrained(); });
        return;
    }
    FSessionDraining = false;
    Flush();
    FLog.SessionDrained();
}

// Held bytes of an unfinished character show as U+FFFD, where text display showed the bytes
// before them; a pending CR is forgotten, so a LF that starts the next session breaks a line.
void TReceiveController::Flush()
{
    TReceiveView& pane = FWidgets.Pane;
    const QString held = FDecoder.Flush();
    if (FDecoderInUse && FShowText && !held.isEmpty())
        pane.AppendText(held);
    FDecoder.Reset();
    FDecoderInUse = false;
    const qsizetype from = pane.TextLength();
    const QString heldSent = FEchoDecoder.Flush();
    if (FShowText && !heldSent.isEmpty()) {
        pane.AppendText(heldSent);
        pane.MarkSent(from, pane.TextLength());
    }
    FEchoDecoder.Reset();
}
