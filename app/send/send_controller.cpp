#include "app/send/send_controller.h"

#include "app/base/line_limits.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/guard.h"
#include "app/dialogs/status_sink.h"
#include "app/files/file_error.h"
#include "app/ports/port_session.h"
#include "app/send/file/send_file.h"
#include "app/send/file/send_progress.h"
#include "app/send/hex_convert.h"
#include "app/send/send_queue.h"
#include "app/send/send_section.h"
#include "app/send/spin_edit.h"
#include "app/send/tokens/escapes.h"
#include "app/send/tokens/send_tokens.h"
#include "serial/comm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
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

QString EscapeNoticeText(int count, qsizetype position)
{
    if (count == 1)
        return QStringLiteral(" STATUS: Sent with 1 invalid escape at %1").arg(position);
    return QStringLiteral(" STATUS: Sent with %1 invalid escapes, the first at %2")
        .arg(count)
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

// The file's name gives way before the progress when the status line is short.
TStatusText SendingStatus(const QString& file, const QString& progress)
{
    return TStatusText(QStringLiteral(" STATUS: Sending \""))
        .AddName(QFileInfo(file).fileName())
        .Add(QStringLiteral("\": ") + progress);
}

} // namespace

TSendController::TSendController(TComm& comm, TPortSession& session, const TSendWidgets& widgets,
    TDialogs& dialogs, TGuard& guard, TStatusSink& status, QObject* parent)
    : QObject(parent)
    , FComm(comm)
    , FSession(session)
    , FW(widgets)
    , FDialogs(dialogs)
    , FGuard(guard)
    , FStatus(status)
{
    FAutoSend.setInterval(1000);
    Connect();
}

TSendController::~TSendController() = default;

void TSendController::Connect()
{
    auto click = [this](QAbstractButton* button, void (TSendController::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
            FGuard([this, handler] { (this->*handler)(); }));
    };
    click(FW.Send, &TSendController::SendPane);
    click(FW.AutoSend, &TSendController::AutoSendClicked);
    click(FW.ChooseFile, &TSendController::ChooseFile);
    connect(FW.Clear, &QAbstractButton::clicked, FW.Pane, &QPlainTextEdit::clear);
    connect(FW.SendFile, &QAbstractButton::clicked, this, FGuard([this] {
        const QString name = FW.FileName->text();
        if (QFileInfo(name).isFile())
            SendFile(name);
    }));
    connect(FW.Section, &TSendSection::CancelClicked, this, FGuard([this] { CancelSend(); }));
    ConnectChoices();
    connect(&FAutoSend, &QTimer::timeout, this, FGuard([this] { AutoSendTick(); }));
    connect(&FSession, &TPortSession::StateChanged, this, &TSendController::StateChanged);
    FW.Pane->installEventFilter(this);
}

void TSendController::ConnectChoices()
{
    connect(FW.Hex, &QCheckBox::clicked, this, &TSendController::HexChosen);
    // The box signals every change of its text; a value set from code is set quietly.
    connect(FW.Interval, &TSpinEdit::textChanged, this, [this] {
        IntervalChanged();
        emit AutoSendIntervalChosen();
    });
    // Each of the section's choices is taken first, then told. The section shows it already: a
    // delay box being typed in is not written back.
    auto take
        = [this]<typename Value>(Value TSendChoices::*choice, void (TSendController::*chosen)()) {
              return [this, choice, chosen](Value value) {
                  FChoices.*choice = value;
                  emit(this->*chosen)();
              };
          };
    connect(FW.Section, &TSendSection::LineEndChosen, this,
        take(&TSendChoices::LineEnd, &TSendController::LineEndChosen));
    connect(FW.Section, &TSendSection::EscapesClicked, this,
        take(&TSendChoices::Escapes, &TSendController::EscapesChosen));
    connect(FW.Section, &TSendSection::PacingEdited, this,
        take(&TSendChoices::Pacing, &TSendController::PacingChosen));
    connect(FW.Section, &TSendSection::BackspaceChosen, this,
        take(&TSendChoices::BackspaceDel, &TSendController::BackspaceChosen));
    FW.Section->ShowChoices(FChoices);
}

bool TSendController::Hex() const
{
    return FW.Hex->isChecked();
}

void TSendController::SetHex(bool on)
{
    FW.Hex->setChecked(on);
}

qint64 TSendController::AutoSendInterval() const
{
    return FW.Interval->Value();
}

void TSendController::SetAutoSendInterval(qint64 ms)
{
    {
        const QSignalBlocker quiet(FW.Interval);
        FW.Interval->SetValue(ms);
    }
    IntervalChanged();
}

void TSendController::SetLineEnd(TLineEnd end)
{
    FChoices.LineEnd = end;
    FW.Section->ShowChoices(FChoices);
}

void TSendController::SetEscapes(bool on)
{
    FChoices.Escapes = on;
    FW.Section->ShowChoices(FChoices);
}

void TSendController::SetPacing(TPacing pacing)
{
    FChoices.Pacing = { std::clamp(pacing.CharDelayMs, 0, MostDelayMs),
        std::clamp(pacing.LineDelayMs, 0, MostDelayMs) };
    FW.Section->ShowChoices(FChoices);
}

void TSendController::SetBackspaceDel(bool del)
{
    FChoices.BackspaceDel = del;
    FW.Section->ShowChoices(FChoices);
}

void TSendController::StateChanged(TPortState state)
{
    if (state == TPortState::Opening)
        return;
    const bool open = state == TPortState::Open;
    FW.Send->setEnabled(open);
    if (FW.AutoSend->isChecked())
        FAutoSend.start();
    else
        FAutoSend.stop();
    if (!open && FProgressDraining)
        EndProgress();
}

void TSendController::SendBytes(const QByteArray& bytes, bool paced)
{
    if (!FSession.IsOpen()) {
        FStatus.Show(QStringLiteral(" STATUS: Not sent: the port is closed"));
        FSendNotice = true;
        emit Refused();
        return;
    }
    if (!bytes.isEmpty())
        MadeQueue().AddText(bytes, paced ? FChoices.Pacing : TPacing {});
}

void TSendController::SendPane()
{
    const QString text = FW.Pane->toPlainText();
    const bool hex = FW.Hex->isChecked();
    if (SendPaneText(text, hex))
        emit PaneSent(text, hex);
}

// The line end belongs to typed text: hex digits spell every byte themselves. A text goes
// behind what is still going out (a file, a long text), so sends never interleave.
bool TSendController::SendPaneText(const QString& text, bool hex)
{
    if (text.isEmpty() || !FSession.IsOpen())
        return false;
    if (FChoices.Escapes)
        return SendPaneTokens(text, hex);
    if (hex) {
        const QByteArray bytes = HexStrToByteStr(text);
        if (bytes.isEmpty())
            return false;
        MadeQueue().AddText(bytes);
        return true;
    }
    TEscaped escaped;
    const QByteArray bytes = TypedBytes(text, escaped);
    if (bytes.isEmpty())
        return false;
    MadeQueue().AddText(bytes);
    ShowEscapeNotice(escaped, text);
    return true;
}

// A token that is not understood refuses the whole text: it is never sent as data.
bool TSendController::SendPaneTokens(const QString& text, bool hex)
{
    TTokenResult read = ParseSendTokens(text, hex);
    if (!read.Ok()) {
        FStatus.Show(QStringLiteral(" STATUS: Not sent: ") + read.Error);
        FSendNotice = true;
        return false;
    }
    if (!hex)
        read.Plan.AppendBytes(LineEndBytes(FChoices.LineEnd));
    if (read.Plan.Steps.empty())
        return false;
    if (read.Plan.Plain()) {
        MadeQueue().AddText(read.Plan.AllBytes());
    } else if (!FRunner) {
        FStatus.Show(QStringLiteral(" STATUS: Not sent: waits and line control need the macros"));
        FSendNotice = true;
        return false;
    } else if (!FRunner->Run(QStringLiteral("Send box"), read.Plan)) {
        return false;
    }
    ShowEscapeNotice(read.Plan.InvalidEscapes, read.Plan.FirstInvalidEscape);
    return true;
}

QByteArray TSendController::TypedBytes(const QString& text, TEscaped& escaped) const
{
    QByteArray bytes = PaneBytes(text);
    if (bytes.isEmpty())
        return {};
    if (FChoices.Escapes) {
        escaped = ExpandEscapes(bytes);
        bytes = escaped.Bytes;
    }
    return bytes + LineEndBytes(FChoices.LineEnd);
}

// An invalid escape went out as typed; the status line says where, counted in the pane's
// characters from 1. A later clean send gives the line back to the port's state.
void TSendController::ShowEscapeNotice(const TEscaped& escaped, const QString& text)
{
    if (escaped.InvalidCount == 0) {
        ShowEscapeNotice(0, 0);
        return;
    }
    const QString before = QString::fromUtf8(PaneBytes(text).left(escaped.FirstInvalid));
    ShowEscapeNotice(
        escaped.InvalidCount, before.size() - before.count(QStringLiteral("\r\n")) + 1);
}

void TSendController::ShowEscapeNotice(int count, qsizetype position)
{
    if (count == 0) {
        if (std::exchange(FEscapeNotice, false))
            FStatus.ShowPort();
        return;
    }
    FStatus.Show(EscapeNoticeText(count, position));
    FEscapeNotice = true;
}

TSendQueue& TSendController::MadeQueue()
{
    if (FQueue)
        return *FQueue;
    FQueue = new TSendQueue(FComm, this);
    connect(FQueue, &TSendQueue::HandedOver, this, [this](qint64 bytes) {
        FTxCount += bytes;
        ShowCount();
    });
    connect(FQueue, &TSendQueue::PieceHandedOver, this, &TSendController::Sent);
    connect(FQueue, &TSendQueue::Progress, this, &TSendController::Progress);
    // Queued: a stop report follows the port's own status, and an error box never opens in the
    // middle of a hand-over.
    connect(
        FQueue, &TSendQueue::Ended, this,
        [this](const TSendEnd& end) { FGuard.Run([&] { Ended(end); }); }, Qt::QueuedConnection);
    return *FQueue;
}

void TSendController::Drained()
{
    if (!FQueue)
        return;
    FQueue->WriterDrained();
    // A notice may be older than the last hand-overs; the flag says how it is now.
    if (FProgressDraining && !FQueue->Busy() && FComm.SendDataEmpty())
        EndProgress();
}

void TSendController::Ended(const TSendEnd& end)
{
    // A file handed over whole may still be in the writer, minutes of it on a slow line: its
    // bar and Cancel stay until the writer is empty.
    const bool draining = end.Kind == TSendEnd::TKind::Done && !end.FileName.isEmpty()
        && FSession.IsOpen() && !FComm.SendDataEmpty();
    if (FQueue->FileSending().isEmpty()) {
        if (draining)
            ShowDraining(end);
        else
            EndProgress();
    }
    if (end.Kind == TSendEnd::TKind::Done) {
        if (FSendNotice && FQueue->FileSending().isEmpty()) {
            FSendNotice = false;
            FStatus.ShowPort();
        }
        return;
    }
    FSendNotice = false;
    FStatus.Show(SendStoppedText(end));
    if (end.Kind == TSendEnd::TKind::Failed)
        throw EFileError(end.Error);
}

bool TSendController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FW.Pane || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers held
        = key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (held != Qt::AltModifier || key->key() != Qt::Key_S)
        return QObject::eventFilter(watched, event);
    if (FW.Send->isEnabled())
        FW.Send->click();
    // Qt would type an "s" for Alt+S; the keystroke is the send command, not text.
    return true;
}

void TSendController::AutoSendClicked()
{
    const bool on = FW.AutoSend->isChecked();
    FAutoRunStarts = on;
    if (on)
        FAutoSend.start();
    else
        FAutoSend.stop();
    FW.Interval->setEnabled(!on);
}

void TSendController::IntervalChanged()
{
    // A text that is no number (an emptied box) counts as the least interval.
    const qint64 value = FW.Interval->Value();
    FAutoSend.setInterval(static_cast<int>(std::clamp<qint64>(value, 1, INT_MAX)));
}

void TSendController::AutoSendTick()
{
    // A tick that finds earlier bytes still waiting for room is skipped rather than piled up:
    // the pane goes out again at the next one.
    if ((FQueue && FQueue->Busy()) || (FRunner && FRunner->Running()))
        return;
    // The first send of a run is the pane's text as the user sent it; the ticks after repeat it.
    const QString text = FW.Pane->toPlainText();
    const bool hex = FW.Hex->isChecked();
    if (SendPaneText(text, hex) && std::exchange(FAutoRunStarts, false))
        emit PaneSent(text, hex);
}

void TSendController::ChooseFile()
{
    const QString name = FDialogs.OpenFileName(FW.Pane->window());
    if (!name.isEmpty())
        FW.FileName->setText(name);
}

// One file at a time: a second Send File while one is going out is refused with a status text
// (the pane's Manual Sent still queues behind it).
void TSendController::SendFile(const QString& fileName)
{
    if (!FSession.IsOpen()) {
        // Nothing goes to a closed port, but a file that cannot be read still says so.
        TSendFileReader check(fileName);
        return;
    }
    const QString sending = FQueue ? FQueue->FileSending() : QString();
    if (!sending.isEmpty()) {
        FStatus.Show(
            QStringLiteral(" STATUS: Send File refused: still sending \"%1\"").arg(sending));
        FSendNotice = true;
        return;
    }
    MadeQueue().AddFile(fileName, FChoices.Pacing);
}

// Progress of a file shows on the section's bar and in the status line; the status line is
// left alone while it tells of something else (a refused send, a lost port).
void TSendController::Progress(qint64 sent, qint64 total)
{
    const QString file = FQueue->FirstFileName();
    if (file.isEmpty())
        return;
    if (file != FProgressFile) {
        FProgressFile = file;
        FProgressClock.start();
        FProgressShown.invalidate();
    }
    const QString text = SendProgressText(sent, total, FProgressClock.elapsed());
    FW.Section->ShowProgress(SendProgressPerMille(sent, total), text);
    if (FProgressShown.isValid() && FProgressShown.elapsed() < ProgressStatusMs)
        return;
    const QString shown = FStatus.Shown();
    if (shown != FProgressStatus && shown != FStatus.PortText())
        return;
    const TStatusText status = SendingStatus(file, text);
    FProgressStatus = status.Text();
    FStatus.Show(status);
    FProgressShown.start();
}

void TSendController::ShowDraining(const TSendEnd& end)
{
    const QString text = QStringLiteral("%1 bytes handed over, going out").arg(end.Sent);
    FW.Section->ShowProgress(1000, text);
    FProgressDraining = true;
    const QString shown = FStatus.Shown();
    if (shown != FProgressStatus && shown != FStatus.PortText())
        return;
    const TStatusText status = SendingStatus(end.FileName, text);
    FProgressStatus = status.Text();
    FStatus.Show(status);
}

void TSendController::EndProgress()
{
    FProgressDraining = false;
    FW.Section->HideProgress();
    FProgressFile.clear();
    if (!FProgressStatus.isEmpty() && FStatus.Shown() == FProgressStatus)
        FStatus.ShowPort();
    FProgressStatus.clear();
}

void TSendController::CancelSend()
{
    if (!FQueue)
        return;
    const bool draining = FProgressDraining;
    FQueue->Cancel();
    if (draining) {
        EndProgress();
        FStatus.Show(
            QStringLiteral(" STATUS: Send cancelled: what the port still held was dropped"));
    }
}

void TSendController::ResetCount()
{
    FTxCount = 0;
    ShowCount();
}

void TSendController::ShowCount()
{
    FW.TxCount->setText(QStringLiteral("Tx:%1").arg(FTxCount));
}
