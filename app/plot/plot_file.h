#pragma once

// A saved log or Save Data file plotted in a window of its own. The file is read a slice at a
// time on the window's thread, so a large file never stops the event loop for long. X is the
// stamp "hh:mm:ss.zzz " that starts each line when the file's first line has one (dated by the
// file's last change, a day later at each midnight passed), else the line's number.

#include "app/plot/plot_feed.h"
#include "app/plot/plot_line_parser.h"
#include "app/plot/plot_store.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class TDialogs;
class TPlotWindow;

// Lines of a file into a feed, with the file's stamps as their times.
class TPlotFileReader {
public:
    explicit TPlotFileReader(TPlotFeed& feed);
    // Opens `path`; false with the system's reason in `error`.
    bool Open(const QString& path, QString& error);
    // Reads and feeds up to `bytes` more; false once the file is read whole (or failed).
    bool ReadSome(qint64 bytes);
    // The file's lines carry stamps; known after the first line.
    bool Stamped() const { return FStamped.value_or(false); }
    qint64 Done() const { return FDone; }
    qint64 Size() const { return FSize; }
    QString Error() const { return FError; }

private:
    void TakeLine(std::string_view line);

    TPlotFeed& FFeed;
    QFile FFile;
    TPlotLineSplitter FSplitter;
    std::optional<bool> FStamped;
    int64_t FDayUs = 0; // local midnight of the day the stamps fall on
    int64_t FLastStampUs = 0;
    int64_t FLine = 0;
    qint64 FDone = 0;
    qint64 FSize = 0;
    QString FError;
};

// The time of day of a line starting with "hh:mm:ss.zzz ", in microseconds; nothing otherwise.
std::optional<int64_t> LineStampUs(std::string_view line);

class TPlotFile : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 SliceBytes = 1 << 20;

    // Shows the file in a new window owned by `owner`, reading it from the next event on; the
    // object goes when its window closes. A file that cannot be opened gives an error box and
    // nullptr.
    static TPlotFile* Show(const QString& path, TDialogs& dialogs, QWidget& owner);
    ~TPlotFile() override;
    TPlotWindow& Window();
    bool Reading() const { return FSlices.isActive(); }

signals:
    void OpenFileClicked();

private:
    TPlotFile(TDialogs& dialogs, QWidget& owner);
    void ReadSlice();

    TPlotStore FStore;
    TPlotFeed FFeed { FStore };
    TPlotFileReader FReader { FFeed };
    QString FName;
    QPointer<TPlotWindow> FWindow;
    QTimer FSlices;
};
