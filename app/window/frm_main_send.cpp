// The send side: the send pane, Alt+S, automatic sending and file sending.

#include "app/window/frm_main.h"

#include "app/files/file_error.h"
#include "app/panel/send_section.h"
#include "app/send/escapes.h"
#include "app/send/hex_convert.h"
#include "app/send/send_file.h"
#include "app/send/send_progress.h"
#include "app/send/send_queue.h"
#include "app/window/dialogs.h"
#include "ui_frm_main.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// The progress in the status line changes at most this often, so it can be read.
constexpr int ProgressStatusMs = 250;

// The pane keeps line breaks as LF; a line break typed with Enter is sent as CR LF.
QByteArray PaneBytes(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lines.toUtf8();
}

QString EscapeNoticeText(const TEscaped& escaped, qsizetype position)
{
    if (escaped.InvalidCount == 1)
        return QStringLiteral(" STATUS: Sent with 1 invalid escape at %1").arg(position);
    return QStringLiteral(" STATUS: Sent with %1 invalid escapes, the first at %2")
        .arg(escaped.InvalidCount)
        .arg(position);
}

QString SendStoppedText(const TSendEnd& end)
{
    const QString how = end.Kind == TSendEnd::TKind::Cancelled ? QStringLiteral("cancelled")
                                                               : QStringLiteral("stopped");
    if (end.Total < 0)
        return QStringLiteral(" STATUS: Send %1: %2 bytes sent").arg(how).arg(end.Sent);
    return QStringLiteral(" STATUS: Send %1: %2 of %3 bytes sent")
        .arg(how)
        .arg(end.Sent)
        .arg(end.Total);
}

} // namespace

// The line end belongs to typed text: hex digits spell every byte themselves.
void TFrmMain::btnSendClick()
{
    const QString text = ui->Memo2->toPlainText();
    if (ui->cbsendHex->isChecked()) {
        SendText(HexStrToByteStr(text));
        return;
    }
    TEscaped escaped;
    const QByteArray bytes = TypedBytes(text, escaped);
    if (bytes.isEmpty() || !comm1.IsOpen())
        return;
    SendText(bytes);
    ShowEscapeNotice(escaped, text);
}

QByteArray TFrmMain::TypedBytes(const QString& text, TEscaped& escaped) const
{
    QByteArray bytes = PaneBytes(text);
    if (bytes.isEmpty())
        return {};
    if (FSendSection->Escapes()) {
        escaped = ExpandEscapes(bytes);
        bytes = escaped.Bytes;
    }
    return bytes + LineEndBytes(FSendSection->LineEnd());
}

// An invalid escape went out as typed; the status line says where, counted in the pane's
// characters from 1. A later clean send gives the line back to the port's state.
void TFrmMain::ShowEscapeNotice(const TEscaped& escaped, const QString& text)
{
    if (escaped.InvalidCount == 0) {
        if (std::exchange(FEscapeNotice, false))
            ShowStatus();
        return;
    }
    const QString before = QString::fromUtf8(PaneBytes(text).left(escaped.FirstInvalid));
    const qsizetype position = before.size() - before.count(QStringLiteral("\r\n")) + 1;
    SetStatus(EscapeNoticeText(escaped, position));
    FEscapeNotice = true;
}

// A text goes behind what is still going out (a file, a long text), so sends never interleave;
// the Tx counter grows as its pieces are handed over.
void TFrmMain::SendText(const QByteArray& text)
{
    if (text.isEmpty() || !comm1.IsOpen())
        return;
    SendQueue().AddText(text);
}

TSendQueue& TFrmMain::SendQueue()
{
    if (FSendQueue)
        return *FSendQueue;
    FSendQueue = new TSendQueue(comm1, this);
    comm1.OnSendDataEmpty = [this](TComm&) {
        FSendQueue->Room();
        // A notice may be older than the last hand-overs; the flag says how it is now.
        if (FProgressDraining && !FSendQueue->Busy() && comm1.SendDataEmpty())
            EndSendProgress();
    };
    connect(FSendQueue, &TSendQueue::HandedOver, this, [this](qint64 bytes) {
        FTXNum += bytes;
        ShowTxNum();
    });
    connect(FSendQueue, &TSendQueue::PieceHandedOver, this, &TFrmMain::EchoSent);
    connect(FSendQueue, &TSendQueue::Progress, this, &TFrmMain::SendProgress);
    // Queued: a stop report follows the port's own status, and an error box never opens in the
    // middle of a hand-over.
    connect(
        FSendQueue, &TSendQueue::Ended, this,
        [this](const TSendEnd& end) { Guard([&] { SendEnded(end); }); }, Qt::QueuedConnection);
    return *FSendQueue;
}

void TFrmMain::SendEnded(const TSendEnd& end)
{
    // A file handed over whole may still be in the writer, minutes of it on a slow line: its
    // bar and Cancel stay until the writer is empty.
    const bool draining = end.Kind == TSendEnd::TKind::Done && !end.FileName.isEmpty()
        && comm1.IsOpen() && !comm1.SendDataEmpty();
    if (FSendQueue->FileSending().isEmpty()) {
        if (draining)
            ShowSendDraining(end);
        else
            EndSendProgress();
    }
    if (end.Kind == TSendEnd::TKind::Done) {
        if (FSendNotice && FSendQueue->FileSending().isEmpty()) {
            FSendNotice = false;
            ShowStatus();
        }
        return;
    }
    FSendNotice = false;
    SetStatus(SendStoppedText(end));
    if (end.Kind == TSendEnd::TKind::Failed)
        throw EFileError(end.Error);
}

bool TFrmMain::Memo2KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    const Qt::KeyboardModifiers held
        = Shift & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (held != Qt::AltModifier || Key != Qt::Key_S)
        return false;
    if (ui->btnSend->isEnabled())
        ui->btnSend->click();
    // Qt would type an "s" for Alt+S; the keystroke is the send command, not text.
    return true;
}

void TFrmMain::cbAutoSendClick()
{
    const bool on = ui->cbAutoSend->isChecked();
    if (on)
        Timer1.start();
    else
        Timer1.stop();
    ui->SpinEdit1->setEnabled(!on);
}

void TFrmMain::SpinEdit1Change()
{
    // A text that is no number (an emptied box) counts as the least interval.
    const qint64 value = ui->SpinEdit1->Value();
    Timer1.setInterval(static_cast<int>(std::clamp<qint64>(value, 1, INT_MAX)));
}

void TFrmMain::Timer1Timer()
{
    // A tick that finds earlier bytes still waiting for room is skipped rather than piled up:
    // the pane goes out again at the next one.
    if (FSendQueue && FSendQueue->Busy())
        return;
    if (!ui->Memo2->document()->isEmpty())
        btnSendClick();
}

void TFrmMain::Button1Click()
{
    ui->Memo2->clear();
}

void TFrmMain::Button3Click()
{
    const QString name = FDialogs.OpenFileName(this);
    if (!name.isEmpty())
        ui->edSendFile->setText(name);
}

void TFrmMain::Button4Click()
{
    const QString name = ui->edSendFile->text();
    if (QFileInfo(name).isFile())
        SendFile(name);
}

// One file at a time: a second Send File while one is going out is refused with a status text
// (the pane's Manual Sent still queues behind it).
void TFrmMain::SendFile(const QString& fileName)
{
    if (!comm1.IsOpen()) {
        // Nothing goes to a closed port, but a file that cannot be read still says so.
        TSendFileReader check(fileName);
        return;
    }
    const QString sending = FSendQueue ? FSendQueue->FileSending() : QString();
    if (!sending.isEmpty()) {
        SetStatus(QStringLiteral(" STATUS: Send File refused: still sending \"%1\"").arg(sending));
        FSendNotice = true;
        return;
    }
    SendQueue().AddFile(fileName, FSendSection->Pacing());
}

// Progress of a file shows on the section's bar and in the status line; the status line is
// left alone while it tells of something else (a refused send, a lost port).
void TFrmMain::SendProgress(qint64 sent, qint64 total)
{
    const QString file = FSendQueue->FirstFileName();
    if (file.isEmpty())
        return;
    if (file != FProgressFile) {
        FProgressFile = file;
        FProgressClock.start();
        FProgressShown.invalidate();
    }
    const QString text = SendProgressText(sent, total, FProgressClock.elapsed());
    FSendSection->ShowProgress(SendProgressPerMille(sent, total), text);
    if (FProgressShown.isValid() && FProgressShown.elapsed() < ProgressStatusMs)
        return;
    const QString shown = StatusText();
    if (shown != FProgressStatus && shown != PortStatusText())
        return;
    FProgressStatus
        = QStringLiteral(" STATUS: Sending \"%1\": %2").arg(QFileInfo(file).fileName(), text);
    SetStatus(FProgressStatus);
    FProgressShown.start();
}

void TFrmMain::ShowSendDraining(const TSendEnd& end)
{
    const QString text = QStringLiteral("%1 bytes handed over, going out").arg(end.Sent);
    FSendSection->ShowProgress(1000, text);
    FProgressDraining = true;
    if (StatusText() != FProgressStatus && StatusText() != PortStatusText())
        return;
    FProgressStatus = QStringLiteral(" STATUS: Sending \"%1\": %2")
                          .arg(QFileInfo(end.FileName).fileName(), text);
    SetStatus(FProgressStatus);
}

void TFrmMain::EndSendProgress()
{
    FProgressDraining = false;
    FSendSection->HideProgress();
    FProgressFile.clear();
    if (!FProgressStatus.isEmpty() && StatusText() == FProgressStatus)
        ShowStatus();
    FProgressStatus.clear();
}

void TFrmMain::btnCancelSendClick()
{
    if (!FSendQueue)
        return;
    const bool draining = FProgressDraining;
    FSendQueue->Cancel();
    if (draining) {
        EndSendProgress();
        SetStatus(QStringLiteral(" STATUS: Send cancelled: what the port still held was dropped"));
    }
}
