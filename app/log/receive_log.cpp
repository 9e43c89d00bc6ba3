#include "app/log/receive_log.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The writer gathers this much, or waits this long, before a write: large appends, yet the
// file is never more than a fraction of a second behind the line.
constexpr qsizetype BatchBytes = 256 * 1024;
constexpr auto BatchWait = std::chrono::milliseconds(200);
// A writer waiting for room looks this often whether logging has failed meanwhile.
constexpr int RoomPollMs = 20;

// A pipe whose reader went away answers a write with SIGPIPE, which would end the program; on
// the writer's thread it stays pending and the write fails with EPIPE instead.
void BlockBrokenPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace

TReceiveLog::~TReceiveLog()
{
    Close();
}

int TReceiveLog::Open(const QString& path)
{
    Close();
    const QByteArray name = path.toLocal8Bit();
    const int fd
        = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return errno;
    FPath = path;
    FFd = fd;
    FFailure = 0;
    FStop = false;
    FWriterDone = false;
    FPending.clear();
    FFileNonEmpty = ::lseek(fd, 0, SEEK_END) > 0;
    StartStream();
    FWriter = std::thread([this] {
        BlockBrokenPipe();
        Run();
    });
    return 0;
}

void TReceiveLog::Close()
{
    if (FFd < 0)
        return;
    {
        std::unique_lock lock(FLock);
        FStop = true;
        FWake.notify_one();
        // A writer that makes progress, or waits on the disk, finishes; one stuck on a reader
        // that takes nothing is told to give up, and notices within RoomPollMs.
        qint64 seen = FWritten.load();
        while (!FDone.wait_for(lock, CloseGrace, [this] { return FWriterDone; })) {
            if (FWaitingForRoom.load() && FWritten.load() == seen) {
                Fail(ETIMEDOUT);
                break;
            }
            seen = FWritten.load();
        }
    }
    FWriter.join();
    ::close(FFd);
    FFd = -1;
}

void TReceiveLog::SetStamps(TLogStamps stamps, int packetGapMs)
{
    if (stamps != FStamps)
        StartStream();
    FStamps = stamps;
    FPacketGapMs = packetGapMs;
}

void TReceiveLog::StartStream()
{
    FLines.Reset();
    FPackets.Reset();
}

void TReceiveLog::Append(QByteArrayView bytes, TStampClock::time_point at)
{
    if (FFd < 0 || FFailure.load() != 0 || bytes.isEmpty())
        return;
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        if (FPending.size() + bytes.size() > MaxPending) {
            Fail(ENOBUFS);
            FPending.clear();
            return;
        }
        if (FStamps == TLogStamps::None)
            FPending.append(bytes);
        else
            AppendStamped(bytes, at);
        wake = FPending.size() >= BatchBytes;
    }
    if (wake)
        FWake.notify_one();
}

// Under FLock.
void TReceiveLog::AppendStamped(QByteArrayView bytes, TStampClock::time_point at)
{
    if (FStamps == TLogStamps::Packets) {
        if (FPackets.StartsPacket(at, FPacketGapMs)) {
            // Each packet on a line of its own, so the file stays readable.
            if (FFileNonEmpty)
                FPending.append("\r\n");
            FPending.append(FFormatter.Format(at));
        }
        FPending.append(bytes);
        FFileNonEmpty = true;
        return;
    }
    qsizetype from = 0;
    FLines.Scan(bytes.data(), bytes.size(), [&](qsizetype i) {
        FPending.append(bytes.sliced(from, i - from));
        FPending.append(FFormatter.Format(at));
        from = i;
    });
    FPending.append(bytes.sliced(from));
    FFileNonEmpty = true;
}

void TReceiveLog::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait_for(lock, BatchWait, [this] { return FStop || FPending.size() >= BatchBytes; });
        QByteArray batch;
        batch.swap(FPending);
        const bool stop = FStop;
        lock.unlock();
        if (!batch.isEmpty() && FFailure.load() == 0)
            WriteAll(batch);
        lock.lock();
        if (stop && (FPending.isEmpty() || FFailure.load() != 0)) {
            FWriterDone = true;
            FDone.notify_one();
            return;
        }
    }
}

void TReceiveLog::Fail(int error)
{
    int none = 0;
    FFailure.compare_exchange_strong(none, error);
}

bool TReceiveLog::WaitForRoom()
{
    pollfd room { FFd, POLLOUT, 0 };
    FWaitingForRoom = true;
    bool ready = false;
    while (!ready && FFailure.load() == 0)
        ready = ::poll(&room, 1, RoomPollMs) > 0;
    FWaitingForRoom = false;
    return ready;
}

bool TReceiveLog::WriteAll(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(FFd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitForRoom())
                return false;
            continue;
        }
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        left -= n;
        FWritten += n;
    }
    return true;
}
