#pragma once

// The plot window, "Vandrel — Plot": a top-level window of its own beside the main one, showing
// a store's series with the controls over what is shown, a legend and a status line that tells
// the store's limits when they are reached. It repaints at most FrameMs after new data, never
// once per line.

#include "app/plot/plot_view.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TDialogs;
class TPlotFeed;
class TPlotLegend;
class TPlotStore;

class TPlotWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameMs = 32;

    // `parent` owns the window but does not hold it: it shows as a window of its own.
    TPlotWindow(TPlotStore& store, TPlotFeed& feed, TDialogs& dialogs, QWidget* parent);
    ~TPlotWindow() override;

    // New points were stored; the window shows them within FrameMs.
    void DataArrived();
    // Draws what is stored now, at once (a frame as the timer would bring it).
    void ShowFrame();
    // Extra words after the store's figures in the status line ("reading 40 %").
    void SetNote(const QString& note);
    // As the user would choose the span.
    void SetSpan(TPlotSpan span, int count);
    TPlotView& View() { return *FView; }
    const TPlotStore& Store() const { return FStore; }
    TPlotLegend& Legend() { return *FLegend; }
    QString StatusText() const;
    // Writes the points to `path` as CSV (the visible range, or all of them); false with the
    // reason in the status line when the file cannot be written. A taken name gets "-2", "-3".
    bool ExportCsv(const QString& path, bool visibleOnly);

signals:
    void OpenFileClicked();
    // Closed by the user or with the main window; its place and size are worth keeping.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildControls();
    QWidget* BuildStatusRow();
    void ConnectControls();
    void SpanChanged();
    void ExportClicked(bool visibleOnly);
    void ClearClicked();
    void ShowStatus();

    TPlotStore& FStore;
    TPlotFeed& FFeed;
    TDialogs& FDialogs;
    TPlotView* FView = nullptr;
    TPlotLegend* FLegend = nullptr;
    QComboBox* FXAxis = nullptr;
    QComboBox* FSpan = nullptr;
    QSpinBox* FSpanCount = nullptr;
    QPushButton* FPause = nullptr;
    QPushButton* FFollow = nullptr;
    QCheckBox* FLockY = nullptr;
    QPushButton* FClear = nullptr;
    QPushButton* FExport = nullptr;
    QPushButton* FOpenFile = nullptr;
    QLabel* FStatus = nullptr;
    QSpinBox* FPointLimit = nullptr;
    QString FNote;
    QString FExportNote;
    QTimer FFrame;
    QElapsedTimer FSinceFrame;
};
