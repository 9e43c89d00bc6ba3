/*
 * Plots a log file in its own window without holding up the event loop. A timer with no delay
 * calls ReadSlice, which lets the reader take up to 1 MiB, cut it into lines and hand them to the
 * feed, each with a stamp or a line count as its X. The window is then told that data arrived, and
 * the timer stops at the first read that brings no bytes. The window and the object holding its
 * data end together, whichever goes first.
 */
#include "app/plot/plot_file.h"

#include "app/dialogs/dialogs.h"
#include "app/plot/plot_window.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr int64_t UsPerDay = 86'400'000'000;

bool Digits(std::string_view text, size_t from, size_t count, int& value)
{
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

// The length is tested first, so the fixed positions read after it exist. "01:02:03.004 " gives
// ((1*60+2)*60+3)*1,000,000 + 4*1000 = 3,723,004,000; an hour of 24 gives nothing.
std::optional<int64_t> LineStampUs(std::string_view line)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (line.size() < 13 || line[2] != ':' || line[5] != ':' || line[8] != '.' || line[12] != ' '
        || !Digits(line, 0, 2, h) || !Digits(line, 3, 2, m) || !Digits(line, 6, 2, s)
        || !Digits(line, 9, 3, ms) || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return ((int64_t(h) * 60 + m) * 60 + s) * 1'000'000 + int64_t(ms) * 1000;
}

TPlotFileReader::TPlotFileReader(TPlotFeed& feed)
    : FFeed(feed)
{
}

bool TPlotFileReader::Open(const QString& path, QString& error)
{
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::ReadOnly)) {
        error = FFile.errorString();
        return false;
    }
    FSize = FFile.size();
    const QDateTime changed = QFileInfo(FFile).lastModified();
    // A stamp is a time of day alone; this midnight is what TakeLine adds to it.
    FDayUs = QDateTime(changed.date(), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    return true;
}

bool TPlotFileReader::ReadSome(qint64 bytes)
{
    QByteArray slice(int(bytes), Qt::Uninitialized);
    const qint64 got = FFile.read(slice.data(), bytes);
    if (got < 0)
        FError = FFile.errorString();
    // A failed read comes here too, so a line held before the failure still reaches the feed. The
    // added line end yields no extra line when the file already ended with one.
    if (got <= 0) {
        // The last line may have no line end.
        FSplitter.Feed("\n", 0, [this](std::string_view line, int64_t) { TakeLine(line); });
        return false;
    }
    FDone += got;
    FSplitter.Feed({ slice.constData(), size_t(got) }, 0,
        [this](std::string_view line, int64_t) { TakeLine(line); });
    return true;
}

void TPlotFileReader::TakeLine(std::string_view line)
{
    ++FLine;
    const std::optional<int64_t> stamp = LineStampUs(line);
    if (!FStamped)
        FStamped = stamp.has_value();
    if (!*FStamped) {
        FFeed.FeedLine(line, FLine);
        return;
    }
    if (stamp) {
        // A stamp well before the last one is the next day's.
        int64_t at = FDayUs + *stamp;
        // The half day of slack tells midnight from lines slightly out of order: 00:00:01 after
        // 23:59:59 moves on a day, 10:00:03 after 10:00:05 does not. FDayUs moves as well, so the
        // lines that follow stay on the new day.
        if (at < FLastStampUs - UsPerDay / 2) {
            FDayUs += UsPerDay;
            at += UsPerDay;
        }
        FLastStampUs = at;
        line.remove_prefix(13);
    }
    // In a stamped file a line without a stamp goes in whole, at the last stamp's time.
    FFeed.FeedLine(line, FLastStampUs);
}

TPlotFile::TPlotFile(TDialogs& dialogs, QWidget& owner)
    : FWindow(new TPlotWindow(FStore, FFeed, dialogs, &owner))
{
    FWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(FWindow, &QObject::destroyed, this, &QObject::deleteLater);
    connect(FWindow, &TPlotWindow::OpenFileClicked, this, &TPlotFile::OpenFileClicked);
    connect(&FSlices, &QTimer::timeout, this, &TPlotFile::ReadSlice);
}

TPlotWindow& TPlotFile::Window()
{
    return *FWindow;
}

TPlotFile::~TPlotFile()
{
    // The window was given FStore and FFeed, so it has to go before the members do. Once it has
    // deleted itself on closing, the QPointer is null and this does nothing.
    delete FWindow.data();
}

TPlotFile* TPlotFile::Show(const QString& path, TDialogs& dialogs, QWidget& owner)
{
    auto* file = new TPlotFile(dialogs, owner);
    QString error;
    if (!file->FReader.Open(path, error)) {
        delete file;
        dialogs.MessageBox(&owner, QStringLiteral("Plot"),
            QStringLiteral("Could not open %1: %2").arg(path, error), TMessageIcon::Error);
        return nullptr;
    }
    file->FName = QFileInfo(path).fileName();
    file->FWindow->setWindowTitle(QStringLiteral("Vandrel \u2014 Plot \u2014 %1").arg(file->FName));
    file->FWindow->SetSpan(TPlotSpan::All, 0);
    file->FWindow->show();
    file->FSlices.start(0);
    return file;
}

void TPlotFile::ReadSlice()
{
    const bool more = FReader.ReadSome(SliceBytes);
    if (FReader.Done() > 0 && !FReader.Stamped())
        FWindow->View().SetLineNumbers(true);
    if (more) {
        FWindow->SetNote(QStringLiteral("reading %1: %2 %")
                             .arg(FName)
                             .arg(FReader.Size() > 0 ? FReader.Done() * 100 / FReader.Size() : 0));
    } else {
        FSlices.stop();
        FWindow->SetNote(FReader.Error().isEmpty()
                ? QStringLiteral("%1, read whole").arg(FName)
                : QStringLiteral("Could not read %1 whole: %2").arg(FName, FReader.Error()));
    }
    FWindow->DataArrived();
}
