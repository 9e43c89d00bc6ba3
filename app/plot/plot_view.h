#pragma once

// The plot's drawing area: the series of a store as lines against X (time or index), with axes,
// zoom, pan and a readout of the nearest point. It draws at most a few points per pixel column
// per series, whatever the store holds, and only when asked to (Refresh) or when the user acts.

#include "app/plot/plot_axis.h"
#include "app/plot/plot_store.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QStaticText>

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

// How much of the X axis the view follows while live: the last N seconds, the last N points of
// the newest series, or everything kept.
enum class TPlotSpan : uint8_t { Seconds, Points, All };

class TPlotView : public QWidget {
    Q_OBJECT
public:
    static constexpr int64_t DefaultSeconds = 10;

    explicit TPlotView(const TPlotStore& store, QWidget* parent = nullptr);

    static QColor SeriesColor(int series);

    void SetXMode(TPlotXMode mode);
    TPlotXMode XMode() const { return FXMode; }
    // X times are line numbers (a file without stamps): labelled as plain numbers.
    void SetLineNumbers(bool on);
    bool LineNumbers() const { return FLineNumbers; }
    void SetSpan(TPlotSpan span, int64_t count);
    TPlotSpan Span() const { return FSpan; }
    int64_t SpanCount() const { return FSpanCount; }

    // Paused, the X range stays while points go on being stored.
    void SetPaused(bool paused);
    bool Paused() const { return FPaused; }
    // Live again: the X range follows the data, and Y is scaled to it again unless the user
    // locked it by hand.
    void Follow();
    // Locked, the Y range stays as it is shown.
    void SetYLocked(bool locked);
    bool YLocked() const { return FYLocked; }
    void SetHidden(int series, bool hidden);
    bool Hidden(int series) const;

    // The store changed: the live range is worked out again and the view repainted.
    void Refresh();
    // The ranges of the last frame painted.
    double X0() const { return FX0; }
    double X1() const { return FX1; }
    double Y0() const { return FY0; }
    double Y1() const { return FY1; }
    // Sets the shown X range (pausing the view), as a zoom would.
    void ShowX(double x0, double x1);
    int64_t Frames() const { return FFrames; }
    // The area inside the axes, in the widget's coordinates.
    QRect PlotArea() const;
    // The readout's text for the mouse at `at` (widget coordinates); empty away from any point.
    QStringList Readout(QPoint at);

signals:
    // The user paused the view by zooming or panning.
    void PausedByUser();
    // The user locked Y by zooming a box.
    void YLockedByUser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TNearest {
        double X = 0;
        std::vector<std::pair<int, TPlotPoint>> Points; // visible series with a point there
    };

    void FollowRange();
    bool DataRange(double& first, double& last, int& newest) const;
    double SpanStart(double last, int newest) const;
    void ComputeEnvelopes(int columns);
    void AutoscaleY();
    struct TTicks {
        std::vector<TPlotTick> X;
        std::vector<TPlotTick> Y;
    };
    TTicks Ticks(const QFontMetrics& metrics, const QRect& area);
    void DrawAxes(QPainter& painter, const TTicks& ticks, const QRect& area);
    const QStaticText& Label(const QString& text);
    void DrawLayer(const TTicks& ticks, const QRect& area);
    std::optional<QPointF> DrawColumns(const QRect& area, int series, std::vector<QLineF>& joins);
    void DrawReadout(QPainter& painter, const QRect& area);
    std::optional<TNearest> NearestTo(double x) const;
    QString XText(double x) const;
    double XAt(double px, const QRect& area) const;
    double YAt(double py, const QRect& area) const;
    double PxOf(double x, const QRect& area) const;
    double PyOf(double y, const QRect& area) const;
    void PauseByUser();

    const TPlotStore& FStore;
    TPlotXMode FXMode = TPlotXMode::Time;
    bool FLineNumbers = false;
    TPlotSpan FSpan = TPlotSpan::Seconds;
    int64_t FSpanCount = DefaultSeconds;
    bool FPaused = false;
    bool FYLocked = false;
    bool FYLockedByZoom = false;
    std::vector<bool> FHidden;
    double FX0 = 0, FX1 = 1, FY0 = 0, FY1 = 1;
    std::vector<std::vector<TPlotColumn>> FColumns;
    QImage FLayer;
    QHash<QString, QStaticText> FLabels;
    QFont FTimeLabelFont;
    int FTimeLabelWidth = 0;
    int64_t FFrames = 0;

    enum class TDrag : uint8_t { None, Pan, Box };
    TDrag FDrag = TDrag::None;
    QPoint FDragFrom;
    QPoint FDragTo;
    double FDragX0 = 0, FDragX1 = 0, FDragY0 = 0, FDragY1 = 0;
    std::optional<QPoint> FHover;
};
