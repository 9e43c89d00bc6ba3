#pragma once
// The send side: the send pane and its button, Alt+S, Auto Send, file sending with its progress,
// escapes and the line end, the Tx counter. Everything sent goes through one queue, so sends
// never interleave.

#include "app/send/line_end.h"
#include "app/send/send_section.h"
#include "app/send/send_source.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TComm;
class TDialogs;
class TGuard;
class TPortSession;
class TSendQueue;
class TSpinEdit;
class TStatusSink;
enum class TPortState;
struct TEscaped;
struct TSendEnd;
struct TSendPlan;

// Runs a send that has to wait between its bytes ({delay}, {wait}, line control, {repeat}); the
// macros supply it. One runs at a time.
class TPlanRunner {
public:
    virtual ~TPlanRunner() = default;
    virtual bool Running() const = 0;
    // False, said in the status line, when another is running.
    virtual bool Run(const QString& name, const TSendPlan& plan) = 0;
};

// The controls the controller drives; all owned by the window.
struct TSendWidgets {
    QPlainTextEdit* Pane; // typed text
    QCheckBox* Hex;
    QPushButton* Send;
    QCheckBox* AutoSend;
    TSpinEdit* Interval;
    QPushButton* Clear;
    QLineEdit* FileName;
    QPushButton* ChooseFile;
    QPushButton* SendFile;
    QLineEdit* TxCount;
    TSendSection* Section;
};

class TSendController : public QObject {
    Q_OBJECT
public:
    TSendController(TComm& comm, TPortSession& session, const TSendWidgets& widgets,
        TDialogs& dialogs, TGuard& guard, TStatusSink& status, QObject* parent = nullptr);
    ~TSendController() override;

    // Queues raw bytes behind whatever is queued (a file, a text), counted and shown in
    // "Show sent" as any send. A closed port refuses them: Refused is emitted. Paced, they go a
    // character or a line at a time with the Send section's delays, as a paced file does.
    void SendBytes(const QByteArray& bytes, bool paced = false);
    // The send pane's text as "Manual Sent" sends it.
    void SendPane();
    // A file, as "Send File" sends it; one at a time.
    void SendFile(const QString& fileName);
    void CancelSend();
    void ChooseFile();

    // The send choices: "Hex" and the Auto Send interval under the pane, and the "Send"
    // section's, which are kept here and shown there. Setters act as the user's change would,
    // without the signal of a choice.
    bool Hex() const;
    void SetHex(bool on);
    // The interval box's value; -1 while the box is empty.
    qint64 AutoSendInterval() const;
    void SetAutoSendInterval(qint64 ms);
    TLineEnd LineEnd() const { return FChoices.LineEnd; }
    void SetLineEnd(TLineEnd end);
    bool Escapes() const { return FChoices.Escapes; }
    void SetEscapes(bool on);
    TPacing Pacing() const { return FChoices.Pacing; }
    // Delays beyond the boxes' range are brought into it.
    void SetPacing(TPacing pacing);
    bool BackspaceDel() const { return FChoices.BackspaceDel; }
    void SetBackspaceDel(bool del);

    qint64 TxCount() const { return FTxCount; }
    void ResetCount();
    // The Auto Send timer; its interval is the pane's interval box.
    QTimer& AutoSendTimer() { return FAutoSend; }
    // The port's notice that the writer's queue ran empty.
    void Drained();
    // The queue, made at the first send; null before.
    TSendQueue* Queue() const { return FQueue; }
    // Sends of the pane with tokens that wait go to `runner`; without one they are refused.
    void SetPlanRunner(TPlanRunner* runner) { FRunner = runner; }

signals:
    // The bytes of one hand-over, just taken by the port (what "Show sent" shows).
    void Sent(QByteArrayView bytes);
    // A send to a closed port was refused; the status line says so.
    void Refused();
    // The pane's text went out by the button, Alt+S or the first tick of an Auto Send run.
    void PaneSent(const QString& text, bool hex);
    // The user's choices.
    void HexChosen();
    void AutoSendIntervalChosen();
    void LineEndChosen();
    void EscapesChosen();
    void PacingChosen();
    void BackspaceChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    void ConnectChoices();
    void StateChanged(TPortState state);
    TSendQueue& MadeQueue();
    void Ended(const TSendEnd& end);
    // False when nothing went out.
    bool SendPaneText(const QString& text, bool hex);
    bool SendPaneTokens(const QString& text, bool hex);
    // Typed text as sent: escapes (when chosen) made bytes, the chosen line end added.
    QByteArray TypedBytes(const QString& text, TEscaped& escaped) const;
    void ShowEscapeNotice(const TEscaped& escaped, const QString& text);
    void ShowEscapeNotice(int count, qsizetype position);
    void Progress(qint64 sent, qint64 total);
    void ShowDraining(const TSendEnd& end);
    void EndProgress();
    void AutoSendClicked();
    void IntervalChanged();
    void AutoSendTick();
    void ShowCount();

    TComm& FComm;
    TPortSession& FSession;
    TSendWidgets FW;
    TSendChoices FChoices;
    TDialogs& FDialogs;
    TGuard& FGuard;
    TStatusSink& FStatus;
    TSendQueue* FQueue = nullptr; // owned by this; made at the first send
    TPlanRunner* FRunner = nullptr;
    QTimer FAutoSend;
    bool FAutoRunStarts = false; // the next tick that sends starts an Auto Send run
    qint64 FTxCount = 0;
    bool FSendNotice = false; // the status line tells of a refused send
    bool FEscapeNotice = false; // the status line tells of invalid escapes
    // The file whose progress shows, since when, and the progress the status line shows last.
    QString FProgressFile;
    QElapsedTimer FProgressClock;
    QElapsedTimer FProgressShown;
    QString FProgressStatus;
    bool FProgressDraining = false; // a file is handed over whole; the writer still holds some
};
