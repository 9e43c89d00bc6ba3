#include "app/send/send_queue.h"

#include "app/files/file_error.h"
#include "app/send/file/file_source.h"
#include "serial/comm.h"

#include <QElapsedTimer>

#include <algorithm>

TSendQueue::TSendQueue(TComm& comm, QObject* parent)
    : QObject(parent)
    , FComm(comm)
{
    FRetry.setSingleShot(true);
    FRetry.setInterval(RetryMs);
    FNextSlice.setSingleShot(true);
    FNextSlice.setInterval(0);
    connect(&FRetry, &QTimer::timeout, this, &TSendQueue::Pump);
    connect(&FNextSlice, &QTimer::timeout, this, &TSendQueue::Pump);
    FPause.setSingleShot(true);
    // Pauses of a few ms: a coarse timer may stretch them by a twentieth.
    FPause.setTimerType(Qt::PreciseTimer);
    connect(&FPause, &QTimer::timeout, this, &TSendQueue::Pump);
}

TSendQueue::~TSendQueue()
{
    // The counting threads post to this object; they end with their sources, before it goes.
    FSources.clear();
    FStopped.clear();
}

void TSendQueue::AddText(QByteArray text, TPacing pacing)
{
    auto source = std::make_unique<TTextSource>(std::move(text));
    source->Pacing = pacing;
    Add(std::move(source));
}

void TSendQueue::AddFile(const QString& fileName, TPacing pacing)
{
    // Called on a counting thread: the notice travels to this object's thread as an event.
    auto source = std::make_unique<TFileSource>(fileName, [this] {
        QMetaObject::invokeMethod(
            this, [this] { TotalsChanged(); }, Qt::QueuedConnection);
    });
    source->Pacing = pacing;
    Add(std::move(source));
}

void TSendQueue::Add(std::unique_ptr<TSendSource> source)
{
    FSources.push_back(std::move(source));
    Pump();
}

QString TSendQueue::FileSending() const
{
    for (const auto& source : FSources)
        if (!source->FileName().isEmpty())
            return source->FileName();
    return {};
}

// The writer may post an empty notice for every block when it is faster than the hand-overs,
// and the engine dispatches them in batches: they meet in one pump at the next turn of the loop.
QString TSendQueue::FirstFileName() const
{
    return Busy() ? FSources.front()->FileName() : QString();
}

void TSendQueue::WriterDrained()
{
    if (Busy())
        FNextSlice.start();
}

void TSendQueue::Cancel()
{
    if (Busy())
        StopAll(TSendEnd::TKind::Cancelled);
    (void)FComm.PurgeWrite();
}

// Hands over pieces until the sources are used up, the port refuses, the writer holds enough,
// or the slice's time is spent; whatever stopped it arms what resumes it. Nothing called from
// here runs an event loop, so the guard only protects against a future handler that does.
void TSendQueue::Pump()
{
    if (FPumping)
        return;
    FPumping = true;
    QElapsedTimer clock;
    clock.start();
    while (Busy()) {
        // A source is done the moment its last byte is handed over, not at the next slice.
        if (FSourceDone && FBufferPos == FBuffer.size()) {
            FinishFirst(TSendEnd::TKind::Done);
            continue;
        }
        if (!FComm.IsOpen()) {
            StopAll(TSendEnd::TKind::PortClosed);
            break;
        }
        if (clock.elapsed() >= SliceMs) {
            FNextSlice.start();
            break;
        }
        if (FBufferPos == FBuffer.size()) {
            Refill();
            continue;
        }
        // Only an empty writer's queue frees the share: an empty notice may be older than the
        // last hand-overs.
        if (FComm.SendDataEmpty())
            FInFlight = 0;
        if (const TPacing pacing = FSources.front()->Pacing; pacing.Paced()) {
            HandOverPaced(pacing);
            break;
        }
        // Waiting for room also watches the port, which may close meanwhile.
        if (FInFlight >= InFlightBytes || !HandOverPiece()) {
            FRetry.start();
            break;
        }
    }
    FPumping = false;
    ++FTurns;
    const bool moved = FHanded > 0;
    FlushHanded();
    if (moved && Busy())
        emit Progress(FFirstSent, FSources.front()->Total());
}

bool TSendQueue::HandOverPiece(qsizetype size)
{
    const qsizetype piece = std::min({ size, MaxPiece, FBuffer.size() - FBufferPos });
    const char* bytes = FBuffer.constData() + FBufferPos;
    if (!FComm.WriteCommData(bytes, static_cast<uint16_t>(piece)))
        return false;
    emit PieceHandedOver(QByteArrayView(bytes, piece));
    FBufferPos += piece;
    FFirstSent += piece;
    FInFlight += piece;
    FHanded += piece;
    return true;
}

// A file's lines all end in CR LF, so a line's piece runs to its LF.
void TSendQueue::HandOverPaced(const TPacing& pacing)
{
    if (FPause.isActive())
        return;
    // The writer's empty notice (WriterDrained) or the retry comes back here.
    if (!FComm.SendDataEmpty()) {
        FRetry.start();
        return;
    }
    qsizetype size = 1;
    if (pacing.CharDelayMs == 0) {
        const qsizetype lineEnd = FBuffer.indexOf('\n', FBufferPos);
        size = lineEnd < 0 ? FBuffer.size() - FBufferPos : lineEnd + 1 - FBufferPos;
    }
    if (!HandOverPiece(size)) {
        FRetry.start();
        return;
    }
    const bool endsLine = FBuffer.at(FBufferPos - 1) == '\n';
    FPause.start(pacing.CharDelayMs + (endsLine ? pacing.LineDelayMs : 0));
}

void TSendQueue::Refill()
{
    // Keeps the buffer's room, so a long send allocates it once.
    FBuffer.resize(0);
    FBufferPos = 0;
    try {
        FSourceDone = !FSources.front()->Read(FBuffer);
    } catch (const EFileError& error) {
        FinishFirst(TSendEnd::TKind::Failed, QString::fromUtf8(error.what()));
    }
}

void TSendQueue::FinishFirst(TSendEnd::TKind kind, const QString& error)
{
    FlushHanded();
    const TSendSource& first = *FSources.front();
    const TSendEnd end { kind, first.FileName(), FFirstSent, first.Total(), error };
    FSources.pop_front();
    ResetFirst();
    emit Ended(end);
}

void TSendQueue::ResetFirst()
{
    FBuffer.resize(0);
    FBufferPos = 0;
    FSourceDone = false;
    FFirstSent = 0;
}

void TSendQueue::StopAll(TSendEnd::TKind kind)
{
    FlushHanded();
    // A report still waiting for its count goes now, so the next does not swallow it.
    ReportStopped(false);
    FRetry.stop();
    FNextSlice.stop();
    FPause.stop();
    FStoppedEnd = { kind, FileSending(), FFirstSent, -1, {} };
    std::move(FSources.begin(), FSources.end(), std::back_inserter(FStopped));
    FSources.clear();
    ResetFirst();
    // What the old writer held went with the port.
    FInFlight = 0;
    ReportStopped(kind == TSendEnd::TKind::PortClosed);
}

// A closed port is reported once the totals of what it dropped are counted; a cancel at once.
void TSendQueue::ReportStopped(bool waitForTotals)
{
    if (FStopped.empty())
        return;
    qint64 total = 0;
    for (const auto& source : FStopped) {
        if (waitForTotals && !source->TotalFinal())
            return;
        total = source->Total() < 0 || total < 0 ? -1 : total + source->Total();
    }
    FStoppedEnd.Total = total;
    FStopped.clear();
    emit Ended(FStoppedEnd);
}

void TSendQueue::TotalsChanged()
{
    ReportStopped(true);
    if (Busy())
        emit Progress(FFirstSent, FSources.front()->Total());
}

void TSendQueue::FlushHanded()
{
    if (FHanded > 0)
        emit HandedOver(std::exchange(FHanded, 0));
}
