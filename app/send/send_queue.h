#pragma once

// The window's sends, handed to the port in order and in pieces as the writer's queue drains: a
// byte text or a file of any length goes out whole, never cut where a hand-over is refused, and
// never holds more than a few MiB. Everything runs on the user-interface thread, in slices short
// enough that the window stays responsive.
//
// Pacing: at most InFlightBytes are handed over beyond what the writer has drained (its empty
// notice, WriterDrained(), or its queue found empty); a refused hand-over waits for that notice
// or a short retry, which also notices a port that closed meanwhile. A paced file (TPacing) goes
// one character, or one line, at a time, each handed over only once the writer has written the one
// before and the pause after it has passed: at any moment the writer holds at most that one piece.
// Progress and Cancel serve a progress bar and its button.

#include "app/send/send_source.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

class TComm;

// How a send ended. Sent and Total count bytes (Total -1 when it could not be counted).
struct TSendEnd {
    enum class TKind { Done, PortClosed, Failed, Cancelled };
    TKind Kind = TKind::Done;
    QString FileName; // the file, empty for a byte text
    qint64 Sent = 0;
    qint64 Total = -1;
    QString Error; // Failed: the message for the error box
};

class TSendQueue : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxPiece = 65535; // the most one hand-over takes
    static constexpr qint64 InFlightBytes = 4 << 20;
    static constexpr int SliceMs = 10;
    static constexpr int RetryMs = 20;

    explicit TSendQueue(TComm& comm, QObject* parent = nullptr);
    ~TSendQueue() override;

    // Queue a byte text, or a file (send_file.h), behind what is there, and start handing it
    // over at once. AddFile throws EFileError, naming the file and the reason, when it cannot
    // be opened.
    void AddText(QByteArray text, TPacing pacing = {});
    void AddFile(const QString& fileName, TPacing pacing = {});
    // Something is not handed over yet.
    bool Busy() const { return !FSources.empty(); }
    // The pump's turns so far: one that waits goes on turning, so whoever watches it can tell a
    // wait from a pump that stopped.
    quint64 Turns() const { return FTurns; }
    // The file being sent, empty when none is.
    QString FileSending() const;
    // The file whose bytes are going out now, empty when the first in line is a byte text.
    QString FirstFileName() const;
    // The notice that the writer's queue ran empty: there is room again.
    void WriterDrained();
    // Drops everything not handed over yet, and has the port drop what its writer still holds
    // (TComm::PurgeWrite); Ended reports the sources with Cancelled.
    void Cancel();

signals:
    // Bytes the port component took since the last report (what the Tx counter counts).
    void HandedOver(qint64 bytes);
    // The bytes of one hand-over, just taken by the port component.
    void PieceHandedOver(QByteArrayView bytes);
    // The first source's bytes handed over, of its total (-1 while unknown).
    void Progress(qint64 sent, qint64 total);
    // A source ended; a port that closed ends all at once, reported together as one, with the
    // total of all that was dropped.
    void Ended(const TSendEnd& end);

private:
    void Add(std::unique_ptr<TSendSource> source);
    void Pump();
    // Hands over the next `size` bytes, or fewer at the buffer's end; false when refused.
    bool HandOverPiece(qsizetype size = MaxPiece);
    // One step of a paced source: a piece when the writer is empty and the pause is over, else
    // the wait for that is armed.
    void HandOverPaced(const TPacing& pacing);
    // Reads more of the first source; one that cannot be read is reported and gone.
    void Refill();
    void FinishFirst(TSendEnd::TKind kind, const QString& error = {});
    void ResetFirst();
    void StopAll(TSendEnd::TKind kind);
    void ReportStopped(bool waitForTotals);
    void TotalsChanged();
    void FlushHanded();

    TComm& FComm;
    std::deque<std::unique_ptr<TSendSource>> FSources;
    QByteArray FBuffer; // the first source's bytes read and not handed over yet
    qsizetype FBufferPos = 0;
    bool FSourceDone = false; // the first source has nothing more to read
    qint64 FFirstSent = 0;
    qint64 FInFlight = 0;
    qint64 FHanded = 0; // handed over and not reported yet
    bool FPumping = false;
    quint64 FTurns = 0;
    QTimer FRetry; // a refused hand-over, or a wait for room while the port may close
    QTimer FNextSlice;
    QTimer FPause; // a paced source's pause after its last piece
    // Sources a closed port dropped, kept until their totals are counted for the report.
    std::deque<std::unique_ptr<TSendSource>> FStopped;
    TSendEnd FStoppedEnd;
};
