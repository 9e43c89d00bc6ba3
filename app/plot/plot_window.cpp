/*
 * Builds the plot window: a TPlotView and its legend between a row of controls and a status row.
 * Arriving data doesn't repaint at once but starts a one-shot timer, and ShowFrame then brings
 * legend, status and view up to date together. Controls drive the view through signals, and the
 * view reports the user's zooming and panning back so that the buttons match it. Export writes the
 * store's points to a new CSV file. Store, feed and dialogs are references and must outlive the
 * window.
 */
#include "app/plot/plot_window.h"

#include "app/dialogs/dialogs.h"
#include "app/plot/plot_csv.h"
#include "app/plot/plot_feed.h"
#include "app/plot/plot_legend.h"
#include "app/plot/plot_store.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The count offered the first time "Last points" is chosen.
constexpr int DefaultPoints = 1000;

QPushButton* Button(const QString& text, const char* name, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    return button;
}

// The C locale keeps the digits the same whatever the system's language.
QString Count(int64_t n)
{
    return QLocale::c().toString(qlonglong(n));
}

// `path`, or the first of "name-2.ext", "name-3.ext"... that is free.
QString FreeName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // Only the last suffix is split off, so the number lands before it: plot.csv becomes
    // plot-2.csv, and a.tar.gz becomes a.tar-2.gz.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

TPlotWindow::TPlotWindow(TPlotStore& store, TPlotFeed& feed, TDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FStore(store)
    , FFeed(feed)
    , FDialogs(dialogs)
{
    setObjectName(QStringLiteral("frmPlot"));
    setWindowTitle(QStringLiteral("Vandrel \u2014 Plot"));
    FView = new TPlotView(FStore, this);
    FLegend = new TPlotLegend(this);
    auto* middle = new QHBoxLayout;
    middle->addWidget(FView, 1);
    middle->addWidget(FLegend);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(BuildControls());
    column->addLayout(middle, 1);
    column->addWidget(BuildStatusRow());
    resize(900, 520);
    FFrame.setSingleShot(true);
    // Started here so that DataArrived has a valid time to measure from before the first frame.
    FSinceFrame.start();
    connect(&FFrame, &QTimer::timeout, this, &TPlotWindow::ShowFrame);
    // Connected after the controls have their first values, so filling them in doesn't run the
    // handlers.
    ConnectControls();
    ShowStatus();
}

TPlotWindow::~TPlotWindow() = default;

QWidget* TPlotWindow::BuildControls()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    FXAxis = new QComboBox(row);
    FXAxis->setObjectName(QStringLiteral("cmbPlotX"));
    FXAxis->addItems({ QStringLiteral("Time"), QStringLiteral("Sample index") });
    FXAxis->setToolTip(QStringLiteral("X axis: when each line was read, or the point's number"));
    FSpan = new QComboBox(row);
    FSpan->setObjectName(QStringLiteral("cmbPlotSpan"));
    // The order has to match TPlotSpan, as SpanChanged casts the index to it.
    FSpan->addItems(
        { QStringLiteral("Last seconds"), QStringLiteral("Last points"), QStringLiteral("All") });
    FSpanCount = new QSpinBox(row);
    FSpanCount->setObjectName(QStringLiteral("sePlotSpan"));
    FSpanCount->setRange(1, 86400);
    FSpanCount->setValue(int(TPlotView::DefaultSeconds));
    FSpanCount->setSuffix(QStringLiteral(" s"));
    // The value is reported when typing is finished; otherwise entering 300 would also apply 3 and
    // 30.
    FSpanCount->setKeyboardTracking(false);
    FPause = Button(QStringLiteral("&Pause"), "btnPlotPause",
        QStringLiteral("Freezes the view; data goes on being stored"), row);
    FPause->setCheckable(true);
    FFollow = Button(
        QStringLiteral("&Follow"), "btnPlotFollow", QStringLiteral("Back to the live view"), row);
    FLockY = new QCheckBox(QStringLiteral("&Lock Y"), row);
    FLockY->setObjectName(QStringLiteral("cbPlotLockY"));
    FLockY->setToolTip(QStringLiteral("Keeps the Y range as shown; off, Y fits the data"));
    FClear = Button(
        QStringLiteral("&Clear"), "btnPlotClear", QStringLiteral("Forgets every point"), row);
    FExport = Button(QStringLiteral("&Export CSV"), "btnPlotExport",
        QStringLiteral("Writes the points to a CSV file"), row);
    auto* exportMenu = new QMenu(FExport);
    exportMenu
        ->addAction(QStringLiteral("&Visible range\u2026"), this, [this] { ExportClicked(true); })
        ->setObjectName(QStringLiteral("actExportVisible"));
    exportMenu->addAction(QStringLiteral("&All\u2026"), this, [this] { ExportClicked(false); })
        ->setObjectName(QStringLiteral("actExportAll"));
    // With a menu set, a click opens it, and the two actions do the exporting.
    FExport->setMenu(exportMenu);
    FOpenFile = Button(QStringLiteral("&Open file\u2026"), "btnPlotOpenFile",
        QStringLiteral("Plots a saved log or Save Data file in a window of its own"), row);
    for (QWidget* w : std::initializer_list<QWidget*> {
             FXAxis, FSpan, FSpanCount, FPause, FFollow, FLockY, FClear, FExport, FOpenFile })
        layout->addWidget(w);
    layout->addStretch(1);
    return row;
}

QWidget* TPlotWindow::BuildStatusRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    FStatus = new QLabel(row);
    FStatus->setObjectName(QStringLiteral("lbPlotStatus"));
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FStatus->setMinimumWidth(100);
    // A long status text must not widen the window. What is cut off can be read in the tooltip set
    // by ShowStatus.
    FStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FPointLimit = new QSpinBox(row);
    FPointLimit->setObjectName(QStringLiteral("sePlotPointLimit"));
    FPointLimit->setRange(int(TPlotStore::MinPointLimit), int(TPlotStore::MaxPointLimit));
    FPointLimit->setSingleStep(int(TPlotStore::MinPointLimit));
    FPointLimit->setGroupSeparatorShown(true);
    FPointLimit->setValue(int(FStore.PointLimit()));
    // A smaller number passed through while typing could already make the store drop points.
    FPointLimit->setKeyboardTracking(false);
    FPointLimit->setToolTip(QStringLiteral("Past this many points in all, the oldest go first"));
    auto* label = new QLabel(QStringLiteral("&Keep at most"), row);
    label->setBuddy(FPointLimit);
    layout->addWidget(FStatus, 1);
    layout->addWidget(label);
    layout->addWidget(FPointLimit);
    layout->addWidget(new QLabel(QStringLiteral("points"), row));
    return row;
}

void TPlotWindow::ConnectControls()
{
    // `activated` comes from the user's choice alone, not from setCurrentIndex. SetXMode has made
    // the view live by itself; the button follows.
    connect(FXAxis, &QComboBox::activated, this, [this](int index) {
        FView->SetXMode(index == 0 ? TPlotXMode::Time : TPlotXMode::Index);
        FPause->setChecked(false);
    });
    connect(FSpan, &QComboBox::activated, this, &TPlotWindow::SpanChanged);
    connect(FSpanCount, &QSpinBox::valueChanged, this, &TPlotWindow::SpanChanged);
    connect(FPause, &QPushButton::toggled, FView, &TPlotView::SetPaused);
    connect(FFollow, &QPushButton::clicked, this, [this] {
        FView->Follow();
        const QSignalBlocker quiet(FPause);
        FPause->setChecked(false);
        // Read after Follow, which may have released a lock that came from a zoom; a lock by hand
        // keeps the box ticked.
        FLockY->setChecked(FView->YLocked());
    });
    connect(FLockY, &QCheckBox::toggled, FView, &TPlotView::SetYLocked);
    connect(FView, &TPlotView::PausedByUser, this, [this] {
        const QSignalBlocker quiet(FPause);
        FPause->setChecked(true);
    });
    connect(FView, &TPlotView::YLockedByUser, this, [this] {
        // The block is needed: toggled would call SetYLocked, which turns the zoom's lock into one
        // by hand, and Follow would then no longer release it.
        const QSignalBlocker quiet(FLockY);
        FLockY->setChecked(true);
    });
    connect(FClear, &QPushButton::clicked, this, &TPlotWindow::ClearClicked);
    connect(FOpenFile, &QPushButton::clicked, this, &TPlotWindow::OpenFileClicked);
    connect(FLegend, &TPlotLegend::ShownChanged, this,
        [this](int series, bool shown) { FView->SetHidden(series, !shown); });
    // A lower limit can remove points at once, so the frame is shown without waiting for new data.
    connect(FPointLimit, &QSpinBox::valueChanged, this, [this](int limit) {
        FStore.SetPointLimit(limit);
        ShowFrame();
    });
}

// Passes the chosen span and count on to the view, and swaps the spin box between seconds and
// points when the kind changes. All uses the seconds form, with the box disabled.
void TPlotWindow::SpanChanged()
{
    const TPlotSpan span = static_cast<TPlotSpan>(FSpan->currentIndex());
    // Each kind keeps its own count while the other is shown.
    const bool points = span == TPlotSpan::Points;
    if (FSpanCount->suffix() != (points ? QStringLiteral(" points") : QStringLiteral(" s"))) {
        // Changing range and value would otherwise call this method again halfway through the
        // swap.
        const QSignalBlocker quiet(FSpanCount);
        // The count is saved before the range changes, which could clip it. From 10 s to points:
        // nothing is saved yet, so 10 is put away and 1000 shown. Back again: 1000 is put away and
        // 10 returns.
        const int other = FSpanCount->property("otherCount").toInt();
        FSpanCount->setProperty("otherCount", FSpanCount->value());
        FSpanCount->setRange(points ? 2 : 1, points ? int(TPlotStore::MaxPointLimit) : 86400);
        FSpanCount->setSuffix(points ? QStringLiteral(" points") : QStringLiteral(" s"));
        FSpanCount->setValue(other > 0 ? other
                : points               ? DefaultPoints
                                       : int(TPlotView::DefaultSeconds));
    }
    FSpanCount->setEnabled(span != TPlotSpan::All);
    FView->SetSpan(span, FSpanCount->value());
}

// setCurrentIndex doesn't emit `activated`, so SpanChanged is called by hand. The count comes
// after it, when the box has the range of the right kind; 100000 points would be clipped to 86400
// in the seconds range.
void TPlotWindow::SetSpan(TPlotSpan span, int count)
{
    FSpan->setCurrentIndex(int(span));
    SpanChanged();
    if (span != TPlotSpan::All)
        FSpanCount->setValue(count);
}

// Data arriving while a frame is pending joins that frame. A hidden window schedules nothing, and
// showEvent catches up.
void TPlotWindow::DataArrived()
{
    // FrameMs from the last frame's start, not from now: the frame rate holds while data flows.
    if (isVisible() && !FFrame.isActive())
        FFrame.start(int(std::max<qint64>(0, FrameMs - FSinceFrame.elapsed())));
}

void TPlotWindow::ShowFrame()
{
    // A direct call takes the place of a pending frame, and the next wait counts from here.
    FFrame.stop();
    FSinceFrame.start();
    // When Sync reports a change, the series in the legend are made visible again. This comes
    // before Refresh, as the live range leaves out hidden series.
    if (FLegend->Sync(FStore)) {
        for (int s = 0; s < FLegend->Count(); ++s)
            FView->SetHidden(s, false);
    }
    ShowStatus();
    FView->Refresh();
}

void TPlotWindow::SetNote(const QString& note)
{
    FNote = note;
    ShowStatus();
}

// The counts of points and series come first; the other parts appear only when there is something
// to tell.
QString TPlotWindow::StatusText() const
{
    QStringList parts { QStringLiteral("%1 points in %2 series")
                            .arg(Count(FStore.PointCount()))
                            .arg(FStore.SeriesCount()) };
    if (FStore.DroppedPoints() > 0)
        parts << QStringLiteral("%1 oldest dropped at the %2-point limit")
                     .arg(Count(FStore.DroppedPoints()), Count(FStore.PointLimit()));
    if (FStore.DroppedValues() > 0)
        parts << QStringLiteral("%1 values of further series dropped (at most %2 series)")
                     .arg(Count(FStore.DroppedValues()))
                     .arg(TPlotStore::MaxSeries);
    if (FFeed.LongLines() > 0)
        parts
            << QStringLiteral("%1 lines over 4 KiB skipped").arg(Count(int64_t(FFeed.LongLines())));
    if (FFeed.LostBytes() > 0)
        parts << QStringLiteral("%1 received bytes not plotted: reading fell behind")
                     .arg(Count(int64_t(FFeed.LostBytes())));
    if (FFeed.LinesWithoutNumbers() > 0)
        parts << QStringLiteral("%1 lines without numbers")
                     .arg(Count(int64_t(FFeed.LinesWithoutNumbers())));
    for (const QString& note : { FNote, FExportNote }) {
        if (!note.isEmpty())
            parts << note;
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

void TPlotWindow::ShowStatus()
{
    const QString text = StatusText();
    FStatus->setText(text);
    FStatus->setToolTip(text);
}

void TPlotWindow::ClearClicked()
{
    // Clearing goes through the feed rather than straight to the store. The note from SetNote
    // stays, the one about the last export goes.
    FFeed.Clear();
    FExportNote.clear();
    ShowFrame();
}

void TPlotWindow::ExportClicked(bool visibleOnly)
{
    const QString path
        = FDialogs.SaveFileName(this, QStringLiteral("Export CSV"), QStringLiteral("plot.csv"));
    // An empty path means no file was chosen, and nothing is written.
    if (!path.isEmpty())
        ExportCsv(path, visibleOnly);
}

// Writes to `path` or, if that is taken, to a numbered name beside it. The visible export leaves
// out hidden series and passes on the view's X range; the full one takes in hidden series too. The
// outcome goes to the status row as well as to the caller.
bool TPlotWindow::ExportCsv(const QString& path, bool visibleOnly)
{
    const QString name = FreeName(path);
    QFile file(name);
    std::vector<int> series;
    for (int s = 0; s < FStore.SeriesCount(); ++s) {
        if (!visibleOnly || !FView->Hidden(s))
            series.push_back(s);
    }
    TPlotCsvRange range;
    range.LineNumbers = FView->LineNumbers();
    if (visibleOnly) {
        range.Mode = FView->XMode();
        range.X0 = FView->X0();
        range.X1 = FView->X1();
    }
    // NewOnly makes the open fail if a file of that name appeared since FreeName looked, so
    // nothing is overwritten. The callback reports a short write as failure.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        && WritePlotCsv(FStore, series, range, [&file](std::string_view piece) {
               return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
           });
    if (written) {
        file.close();
        FExportNote = QStringLiteral("Exported to %1").arg(name);
    } else {
        // The message is made before the file is removed, while errorString still tells of the
        // failed open or write.
        FExportNote = QStringLiteral("Could not export to %1: %2").arg(name, file.errorString());
        // Only a file this export made goes; one that was there stays.
        if (file.isOpen())
            file.remove();
    }
    ShowStatus();
    return written;
}

void TPlotWindow::closeEvent(QCloseEvent* event)
{
    emit Closed();
    QWidget::closeEvent(event);
}

void TPlotWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows at once what was stored while the window was hidden.
    ShowFrame();
}
