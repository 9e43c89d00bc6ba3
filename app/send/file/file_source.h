#pragma once

// A file to send (send_file.h). Its total is counted by a second read on a thread of its own,
// started once the file proves longer than its first piece, so a progress or a stop report can
// say "of how many" long before the send reaches the end.

#include "app/send/file/send_file.h"
#include "app/send/send_source.h"

#include <atomic>
#include <functional>
#include <thread>

class TFileSource : public TSendSource {
public:
    // Opens the file; throws EFileError naming it and the system's reason. `totalKnown` is
    // called, from the counting thread, when its count is done.
    TFileSource(const QString& fileName, std::function<void()> totalKnown);
    // Stops the count and waits for its thread.
    ~TFileSource() override;

    bool Read(QByteArray& out) override;
    qint64 Total() const override;
    bool TotalFinal() const override;
    QString FileName() const override { return FReader.FileName(); }

private:
    void StartCount();
    void StopCount();

    TSendFileReader FReader;
    std::function<void()> FTotalKnown;
    qint64 FProduced = 0;
    bool FReadDone = false;
    std::atomic<bool> FStopCount = false;
    std::atomic<bool> FCountDone = false;
    std::atomic<qint64> FCounted = -1;
    std::thread FCounter;
};
