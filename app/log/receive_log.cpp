#include "app/log/receive_log.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The writer gathers this much, or waits this long, before a write: large appends, yet the
// file is never more than a fraction of a second behind the line.
constexpr qsizetype BatchBytes = 256 * 1024;
constexpr auto BatchWait = std::chrono::milliseconds(200);

} // namespace

TReceiveLog::~TReceiveLog()
{
    Close();
}

int TReceiveLog::Open(const QString& path)
{
    Close();
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    FPath = path;
    FFd = fd;
    FFailure = 0;
    FStop = false;
    FPending.clear();
    FFileNonEmpty = ::lseek(fd, 0, SEEK_END) > 0;
    StartStream();
    FWriter = std::thread([this] { Run(); });
    return 0;
}

void TReceiveLog::Close()
{
    if (FFd < 0)
        return;
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_one();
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
        if (stop && FPending.isEmpty())
            return;
    }
}

bool TReceiveLog::WriteAll(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(FFd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            FFailure = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}
