/*
 * Hands out a file piece by piece while a second thread counts its total. The count starts at the
 * first Read that leaves more to come. When the reading ends the count is stopped, since the bytes
 * produced are then the total themselves.
 */
#include "app/send/file/file_source.h"

TFileSource::TFileSource(const QString& fileName, std::function<void()> totalKnown)
    : FReader(fileName)
    , FTotalKnown(std::move(totalKnown))
{
}

TFileSource::~TFileSource()
{
    StopCount();
}

bool TFileSource::Read(QByteArray& out)
{
    const qsizetype before = out.size();
    const bool more = FReader.Read(out);
    FProduced += out.size() - before;
    if (!more) {
        FReadDone = true;
        // A thread whose count is done stays joinable until joined, so later reads start no second
        // one.
        StopCount();
    } else if (!FCounter.joinable()) {
        StartCount();
    }
    return more;
}

qint64 TFileSource::Total() const
{
    if (FReadDone)
        return FProduced;
    return FCountDone.load() ? FCounted.load() : -1;
}

bool TFileSource::TotalFinal() const
{
    return FReadDone || FCountDone.load();
}

void TFileSource::StartCount()
{
    FCounter = std::thread([this, fileName = FReader.FileName()] {
        const qint64 total = CountSendBytes(fileName, FStopCount);
        if (FStopCount.load())
            return;
        // The value goes in before the flag, so Total cannot find the flag set and the count still
        // -1.
        FCounted = total;
        FCountDone = true;
        if (FTotalKnown)
            FTotalKnown();
    });
}

void TFileSource::StopCount()
{
    FStopCount = true;
    // This also waits for a running FTotalKnown, which therefore must not wait for the thread that
    // is here.
    if (FCounter.joinable())
        FCounter.join();
}
