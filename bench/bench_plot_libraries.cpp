// The plot's drawing against two drawing libraries, Qt Charts and QCustomPlot, on the same
// picture: 4 series in a 1000 x 400 image, offscreen. The libraries are handed the store's
// min/max envelope of the shown range (two points per pixel column per series), never the raw
// points; our view reads the same store. Every contender's frame is timed in interleaved rounds
// against 4 polylines of 1000 points (the plot benchmark's draw baseline) in the same run:
// - draw: the last 10 s of 4 series of 1 M points, the data unchanged between frames;
// - live: lines arriving at 40,000 a second, 1,333 of them before each frame (30 frames a
//   second), the view following the last 10 s: the envelope worked out again, handed over and
//   drawn. Appending to the store is common to all and not counted.
// Built only where both libraries are installed; not part of the checks.
//
// Usage: vandrel-bench-plot-libraries [frames per round, default 40]

#include "app/plot/plot_store.h"
#include "app/plot/plot_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1000;
constexpr int Height = 400;
constexpr int Series = 4;
constexpr int LinesPerSecond = 40'000;
constexpr int FramesPerSecond = 30;
constexpr int64_t UsPerLine = 1'000'000 / LinesPerSecond;
constexpr double SpanUs = 10e6;
constexpr int Rounds = 5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A line of 4 values at line number `n`, as the plot benchmark draws them.
double Value(int series, int64_t n)
{
    return std::sin(double(n) * 1e-5 * (series + 1)) + double(n % 7) * 0.01;
}

struct TFeed {
    TPlotStore Store;
    int64_t Lines = 0;

    TFeed()
    {
        Store.SetPointLimit(TPlotStore::MaxPointLimit);
        for (int s = 0; s < Series; ++s)
            Store.SeriesFor(std::to_string(s + 1));
    }
    void Add(int64_t lines)
    {
        for (const int64_t end = Lines + lines; Lines < end; ++Lines) {
            for (int s = 0; s < Series; ++s)
                Store.Append(s, Lines * UsPerLine, Value(s, Lines));
        }
    }
    double LastUs() const { return double((Lines - 1) * UsPerLine); }
};

// The shown range as two points a column, lowest and highest in the order they came, with the
// Y range they need.
struct TEnvelope {
    std::vector<QVector<double>> X { Series }, Y { Series };
    double Lo = 0, Hi = 1;

    void Take(const TPlotStore& store, double x0, double x1)
    {
        std::vector<TPlotColumn> columns;
        Lo = std::numeric_limits<double>::infinity();
        Hi = -Lo;
        const double width = (x1 - x0) / Width;
        for (int s = 0; s < Series; ++s) {
            store.Envelope(s, TPlotXMode::Time, x0, x1, Width, columns);
            X[size_t(s)].clear();
            Y[size_t(s)].clear();
            for (int c = 0; c < Width; ++c) {
                const TPlotColumn& column = columns[size_t(c)];
                if (!column.Any)
                    continue;
                const double x = x0 + width * (c + 0.5);
                const bool rising = column.First <= column.Last;
                X[size_t(s)] << x << x;
                Y[size_t(s)] << (rising ? column.Min : column.Max)
                             << (rising ? column.Max : column.Min);
                Lo = std::min(Lo, column.Min);
                Hi = std::max(Hi, column.Max);
            }
        }
    }
};

class TOurs {
public:
    explicit TOurs(const TPlotStore& store)
        : FView(store)
    {
        FView.resize(Width, Height);
        FView.SetSpan(TPlotSpan::Seconds, 10);
    }
    void Frame(const TFeed&, QImage& image)
    {
        FView.Refresh();
        FView.render(&image);
    }

private:
    TPlotView FView;
};

class TQCustomPlot {
public:
    TQCustomPlot()
    {
        FPlot.resize(Width, Height);
        for (int s = 0; s < Series; ++s) {
            QCPGraph* graph = FPlot.addGraph();
            graph->setPen(QPen(TPlotView::SeriesColor(s), 1));
        }
        FPlot.legend->setVisible(true);
    }
    void Frame(const TFeed& feed, QImage& image)
    {
        const double x1 = feed.LastUs();
        FEnvelope.Take(feed.Store, x1 - SpanUs, x1);
        for (int s = 0; s < Series; ++s)
            FPlot.graph(s)->setData(FEnvelope.X[size_t(s)], FEnvelope.Y[size_t(s)], true);
        FPlot.xAxis->setRange(x1 - SpanUs, x1);
        FPlot.yAxis->setRange(FEnvelope.Lo, FEnvelope.Hi);
        FPlot.replot(QCustomPlot::rpImmediateRefresh);
        FPlot.render(&image);
    }

private:
    QCustomPlot FPlot;
    TEnvelope FEnvelope;
};

class TQtCharts {
public:
    TQtCharts()
    {
        auto* chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        FX = new QValueAxis(chart);
        FY = new QValueAxis(chart);
        chart->addAxis(FX, Qt::AlignBottom);
        chart->addAxis(FY, Qt::AlignLeft);
        for (int s = 0; s < Series; ++s) {
            auto* series = new QLineSeries(chart);
            series->setPen(QPen(TPlotView::SeriesColor(s), 1));
            series->setName(QString::number(s + 1));
            chart->addSeries(series);
            series->attachAxis(FX);
            series->attachAxis(FY);
            FSeries.push_back(series);
        }
        FView.setChart(chart);
        FView.resize(Width, Height);
    }
    void Frame(const TFeed& feed, QImage& image)
    {
        const double x1 = feed.LastUs();
        FEnvelope.Take(feed.Store, x1 - SpanUs, x1);
        for (int s = 0; s < Series; ++s) {
            FPoints.clear();
            const QVector<double>& x = FEnvelope.X[size_t(s)];
            const QVector<double>& y = FEnvelope.Y[size_t(s)];
            for (qsizetype i = 0; i < x.size(); ++i)
                FPoints.append(QPointF(x[i], y[i]));
            FSeries[size_t(s)]->replace(FPoints);
        }
        FX->setRange(x1 - SpanUs, x1);
        FY->setRange(FEnvelope.Lo, FEnvelope.Hi);
        // The widget's render, as for the others: QGraphicsView's own hides it.
        FView.QWidget::render(&image);
    }

private:
    QChartView FView;
    QValueAxis* FX = nullptr;
    QValueAxis* FY = nullptr;
    std::vector<QLineSeries*> FSeries;
    QList<QPointF> FPoints;
    TEnvelope FEnvelope;
};

// The plot benchmark's draw baseline: 4 polylines of 1000 points.
class TBaseline {
public:
    TBaseline()
    {
        for (int s = 0; s < Series; ++s) {
            for (int x = 0; x < Width; ++x)
                FLines[size_t(s)] << QPointF(x + 0.5, 200 + 150 * std::sin(x * 0.01 * (s + 1)));
        }
    }
    void Frame(const TFeed&, QImage& image)
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int s = 0; s < Series; ++s) {
            painter.setPen(QPen(TPlotView::SeriesColor(s), 1));
            painter.drawPolyline(FLines[size_t(s)]);
        }
    }

private:
    std::vector<QPolygonF> FLines { Series };
};

struct TContender {
    const char* Name;
    std::function<void(const TFeed&, QImage&)> Frame;
    std::vector<double> DrawMs, LiveMs;
};

// Each round gives every contender `frames` frames, the order turning from round to round.
void Measure(std::vector<TContender>& contenders, TFeed& feed, int frames, bool live)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (TContender& c : contenders)
        c.Frame(feed, image); // first frames lay out axes and fonts
    for (int r = 0; r < Rounds; ++r) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            TContender& c = contenders[(k + size_t(r)) % contenders.size()];
            double ms = 0;
            for (int f = 0; f < frames; ++f) {
                if (live)
                    feed.Add(LinesPerSecond / FramesPerSecond);
                QElapsedTimer clock;
                clock.start();
                c.Frame(feed, image);
                ms += double(clock.nsecsElapsed()) / 1e6;
            }
            (live ? c.LiveMs : c.DrawMs).push_back(ms / frames);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    TFeed feed;
    feed.Add(1'000'000);
    TOurs ours(feed.Store);
    TQCustomPlot qcp;
    TQtCharts charts;
    TBaseline baseline;
    const auto bind
        = [](auto& who) { return [&who](const TFeed& f, QImage& image) { who.Frame(f, image); }; };
    std::vector<TContender> contenders
        = { { "ours", bind(ours), {}, {} }, { "qcustomplot", bind(qcp), {}, {} },
              { "qtcharts", bind(charts), {}, {} }, { "baseline", bind(baseline), {}, {} } };
    Measure(contenders, feed, frames, false);
    Measure(contenders, feed, frames, true);
    const double drawBase = Median(contenders.back().DrawMs);
    const double liveBase = Median(contenders.back().LiveMs);
    std::printf("%-12s %14s %12s %14s %12s\n", "", "draw ms/frame", "/ baseline", "live ms/frame",
        "/ baseline");
    for (const TContender& c : contenders) {
        std::printf("%-12s %14.2f %12.2f %14.2f %12.2f\n", c.Name, Median(c.DrawMs),
            Median(c.DrawMs) / drawBase, Median(c.LiveMs), Median(c.LiveMs) / liveBase);
    }
    return 0;
}
