// The receive pane and the byte counters.

#include "app/window/frm_main.h"

#include "app/log/log_controller.h"
#include "app/receive/terminal_mode.h"
#include "app/send/send_controller.h"

#include "ui_frm_main.h"

#include <QTimer>

namespace {

// How often a closed session's queue is looked at until its last blocks are shown.
constexpr int DrainCheckMs = 10;

} // namespace

void TFrmMain::Comm1ReceiveData(QByteArrayView bytes, TStampClock::time_point at)
{
    FLog->Received(bytes, at, LogStamps(), PacketGapMs());
    if (ui->cbAutoClean->isChecked() && ui->Memo1->DisplayedRowCount() > AutoClearRows())
        ui->Memo1->Clear();
    const bool asTerminal = FShowText && !ui->cbRecHex->isChecked() && FTerminal->On();
    const bool asText = FShowText && !ui->cbRecHex->isChecked() && !asTerminal;
    // A partial character or a pending CR only joins bytes that were decoded right before it.
    if (!asText || !FDecoderInUse)
        FDecoder.Reset();
    FDecoderInUse = asText;
    if (asText) {
        FDecoder.Decode(bytes, FDecoded);
        ShowDecoded(at);
    } else if (asTerminal) {
        FTerminal->Feed().Receive(bytes, at, Timestamps());
    } else if (FShowText) {
        ShowHex(bytes, at);
    }
    FLastShownHex = FShowText && ui->cbRecHex->isChecked();
    FRXNum += bytes.size();
    ShowRxNum();
}

// Shown as received bytes would be, in the sent colour; never counted or logged.
void TFrmMain::EchoSent(QByteArrayView bytes)
{
    if (!ShowSent() || !FShowText || bytes.isEmpty())
        return;
    if (ui->cbAutoClean->isChecked() && ui->Memo1->DisplayedRowCount() > AutoClearRows())
        ui->Memo1->Clear();
    const qsizetype from = ui->Memo1->TextLength();
    if (FTerminal->On() && !ui->cbRecHex->isChecked()) {
        FTerminal->Feed().EchoSent(bytes);
        return;
    }
    if (ui->cbRecHex->isChecked()) {
        ui->Memo1->AppendHex(bytes);
    } else {
        // One decoder for the session's sends: a paced send hands over a byte at a time, and a
        // CR LF or a character cut between two hand-overs must still echo whole.
        FEchoDecoder.Decode(bytes, FEchoed);
        ui->Memo1->AppendDecoded(FEchoed);
    }
    ui->Memo1->MarkSent(from, ui->Memo1->TextLength());
}

void TFrmMain::ReceiveSessionStarts()
{
    FSessionDraining = false;
    FlushDecoder();
    FTerminal->Feed().Reset();
}

// Blocks read before the port closed may still wait in the queue; they belong to the session
// that ended, so the decoder is flushed only once they are shown.
void TFrmMain::ReceiveSessionEnds()
{
    FSessionDraining = true;
    FlushDecoderWhenDrained();
}

void TFrmMain::FlushDecoderWhenDrained()
{
    if (!FSessionDraining)
        return;
    if (comm1.Handle().Pending() > 0) {
        QTimer::singleShot(DrainCheckMs, this, [this] { FlushDecoderWhenDrained(); });
        return;
    }
    FSessionDraining = false;
    FlushDecoder();
    FLog->SessionDrained();
}

// Held bytes of an unfinished character show as U+FFFD, where text display showed the bytes
// before them; a pending CR is forgotten, so a LF that starts the next session breaks a line.
void TFrmMain::FlushDecoder()
{
    const QString held = FDecoder.Flush();
    if (FDecoderInUse && FShowText && !held.isEmpty())
        ui->Memo1->AppendText(held);
    FDecoder.Reset();
    FDecoderInUse = false;
    const qsizetype from = ui->Memo1->TextLength();
    const QString heldSent = FEchoDecoder.Flush();
    if (FShowText && !heldSent.isEmpty()) {
        ui->Memo1->AppendText(heldSent);
        ui->Memo1->MarkSent(from, ui->Memo1->TextLength());
    }
    FEchoDecoder.Reset();
}

void TFrmMain::btnStopShowClick()
{
    FShowText = !FShowText;
    ui->btnStopShow->setText(
        FShowText ? QStringLiteral("Stop Show") : QStringLiteral("Continue to Show"));
}

void TFrmMain::Button6Click()
{
    ui->Memo1->Clear();
}

void TFrmMain::Button5Click()
{
    FRXNum = 0;
    ShowRxNum();
    FSend->ResetCount();
}

void TFrmMain::ShowRxNum()
{
    ui->edRx->setText(QStringLiteral("Rx:%1").arg(FRXNum));
}
