#pragma once

// The continuous log: every received byte appended to a file exactly as received, optionally with
// the pane's stamps before each line (text display) or each packet (hex display). A writer thread
// does the disk work, so the receive path never waits for the disk. The file is opened without
// blocking, so a pipe with no reader is a failure at once rather than a wait for one; what waits
// for the writer is bounded, so a reader that stops ends logging instead of growing memory.

#include "app/log/time_stamp.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

enum class TLogStamps : uint8_t { None, Lines, Packets };

class TReceiveLog {
public:
    TReceiveLog() = default;
    ~TReceiveLog();
    TReceiveLog(const TReceiveLog&) = delete;
    TReceiveLog& operator=(const TReceiveLog&) = delete;

    // What may wait for the writer, besides the batch it is writing, before logging fails with
    // ENOBUFS.
    static constexpr qsizetype MaxPending = 16 * 1024 * 1024;
    // How long Close lets a reader that takes nothing catch up before the rest is dropped and
    // logging fails with ETIMEDOUT.
    static constexpr std::chrono::milliseconds CloseGrace { 250 };

    // Opens `path` for appending (made if missing, never truncated) and starts the writer; closes
    // a log already open first. Returns 0 or the errno of the failure (ENXIO: a pipe that no
    // program reads).
    int Open(const QString& path);
    // Writes what is buffered and closes the file. Waits for the writer while it makes progress,
    // but no longer than CloseGrace for a reader that takes nothing. No-op when closed.
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    const QString& Path() const { return FPath; }

    void SetStamps(TLogStamps stamps, int packetGapMs);
    // Hands over received bytes read at `at`. Never blocks on the disk. Ignored once writing has
    // failed or while closed.
    void Append(QByteArrayView bytes, TStampClock::time_point at);
    // A new stream (open, hang-up): the next byte starts a fresh line or packet.
    void StartStream();
    // The errno that stopped logging, 0 while it works. Set by the writer; what was written stays.
    int Failure() const { return FFailure.load(); }

private:
    void AppendStamped(QByteArrayView bytes, TStampClock::time_point at);
    void Run();
    bool WriteAll(const QByteArray& bytes);
    // A write would block: waits for room, false once logging has failed.
    bool WaitForRoom();
    void Fail(int error);

    QString FPath;
    int FFd = -1;
    std::thread FWriter;
    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    QByteArray FPending; // under FLock
    bool FStop = false; // under FLock
    bool FWriterDone = false; // under FLock
    std::atomic<int> FFailure = 0;
    // The writer's progress, for Close to tell a slow reader from one that takes nothing.
    std::atomic<qint64> FWritten = 0;
    std::atomic<bool> FWaitingForRoom = false;

    // The caller's thread only (stamping happens before the hand-over).
    TLogStamps FStamps = TLogStamps::None;
    int FPacketGapMs = 20;
    TStampFormatter FFormatter;
    TLineStarts FLines;
    TPacketGap FPackets;
    bool FFileNonEmpty = false; // packets after the first start on a new line
};
