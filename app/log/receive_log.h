#pragma once

// The continuous log: every received byte appended to a file exactly as received, optionally with
// the pane's stamps before each line (text display) or each packet (hex display). A writer thread
// does the disk work, so the receive path never waits for the disk.

#include "app/log/time_stamp.h"

#include <QByteArray>
#include <QString>

#include <atomic>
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

    // Opens `path` for appending (made if missing, never truncated) and starts the writer; closes
    // a log already open first. Returns 0 or the errno of the failure.
    int Open(const QString& path);
    // Writes what is buffered and closes the file; waits for the writer. No-op when closed.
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

    QString FPath;
    int FFd = -1;
    std::thread FWriter;
    std::mutex FLock;
    std::condition_variable FWake;
    QByteArray FPending; // under FLock
    bool FStop = false; // under FLock
    std::atomic<int> FFailure = 0;

    // The caller's thread only (stamping happens before the hand-over).
    TLogStamps FStamps = TLogStamps::None;
    int FPacketGapMs = 20;
    TStampFormatter FFormatter;
    TLineStarts FLines;
    TPacketGap FPackets;
    bool FFileNonEmpty = false; // packets after the first start on a new line
};
