/*
 * Draws a store's series as lines and turns mouse and wheel input into changes of the shown
 * ranges. While the view is live, FollowRange takes X from the data; a pause leaves FX0 and FX1 to
 * zoom, pan and ShowX. A paint is a chain whose later steps need the earlier results: X range,
 * envelopes per pixel column, Y range, ticks, the image with grid and series, then axes and
 * readout. XAt, YAt, PxOf and PyOf convert between widget pixels and data through those ranges.
 * The store is held by reference, so it must outlive the view.
 */
#include "app/plot/plot_view.h"

#include "app/plot/plot_axis.h"
#include "app/plot/plot_runs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// X in time mode counts microseconds, except with line numbers, where one unit is one line.
constexpr double UsPerSecond = 1e6;
// Room for the Y labels at the left and the X labels below.
constexpr int LeftMargin = 64;
constexpr int RightMargin = 12;
constexpr int TopMargin = 10;
constexpr int BottomMargin = 24;
// A drag shorter than this is a click.
constexpr int DragSlop = 4;

} // namespace

TPlotView::TPlotView(const TPlotStore& store, QWidget* parent)
    : QWidget(parent)
    , FStore(store)
{
    setObjectName(QStringLiteral("plotView"));
    // The readout follows the mouse with no button held, so move events are needed then too.
    setMouseTracking(true);
    setMinimumSize(240, 120);
    // Qt no longer erases the background, so paintEvent has to cover every pixel: the margins with
    // fillRect, the plot area with the layer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

// The first ten series take the table's colours. After that the hue is series * 137 modulo 360:
// series 10 gets 1370 % 360 = 290, series 11 gets 67.
QColor TPlotView::SeriesColor(int series)
{
    static constexpr std::array<QRgb, 10> Base = { 0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
        0x8c564b, 0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22 };
    if (series < int(Base.size()))
        return QColor::fromRgb(Base[size_t(series)]);
    // Further series step round the colour wheel by the golden angle, so neighbours differ.
    return QColor::fromHsv((series * 137) % 360, 200, 190);
}

// The old FX0 and FX1 are in the other mode's unit, microseconds against point numbers, so a
// paused range can't be kept. Follow makes the view live and works out a new one.
void TPlotView::SetXMode(TPlotXMode mode)
{
    FXMode = mode;
    Follow();
}

void TPlotView::SetLineNumbers(bool on)
{
    FLineNumbers = on;
    update();
}

// A paused view keeps its range; the new span shows once it is live again. A count below 1 becomes
// 1.
void TPlotView::SetSpan(TPlotSpan span, int64_t count)
{
    FSpan = span;
    FSpanCount = std::max<int64_t>(count, 1);
    Refresh();
}

void TPlotView::SetPaused(bool paused)
{
    FPaused = paused;
    Refresh();
}

// Releases a Y lock that came from a box zoom, but keeps one set through SetYLocked.
// FYLockedByZoom tells the two apart.
void TPlotView::Follow()
{
    FPaused = false;
    if (FYLockedByZoom)
        FYLocked = false;
    FYLockedByZoom = false;
    Refresh();
}

// Clearing FYLockedByZoom makes this a lock by hand, which Follow leaves in place.
void TPlotView::SetYLocked(bool locked)
{
    FYLocked = locked;
    FYLockedByZoom = false;
    update();
}

void TPlotView::SetHidden(int series, bool hidden)
{
    // The flags grow on demand; a series beyond the end of FHidden counts as shown.
    if (size_t(series) >= FHidden.size())
        FHidden.resize(size_t(series) + 1, false);
    FHidden[size_t(series)] = hidden;
    update();
}

bool TPlotView::Hidden(int series) const
{
    return size_t(series) < FHidden.size() && FHidden[size_t(series)];
}

void TPlotView::Refresh()
{
    // The range is worked out here and not just in paintEvent, so X0 and X1 are up to date for
    // callers before the repaint comes.
    if (!FPaused)
        FollowRange();
    update();
}

void TPlotView::ShowX(double x0, double x1)
{
    // Written as a negation so that NaN is turned away as well as an empty or reversed range. PxOf
    // divides by the width of this range.
    if (!(x1 > x0))
        return;
    FX0 = x0;
    FX1 = x1;
    FPaused = true;
    update();
}

QRect TPlotView::PlotArea() const
{
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

// The first and last X over the shown series, and the series whose last point is latest.
bool TPlotView::DataRange(double& first, double& last, int& newest) const
{
    // Until a shown series with data turns up, the outputs are left as the caller set them, and
    // the result is false.
    bool any = false;
    for (int s = 0; s < FStore.SeriesCount(); ++s) {
        int64_t a = 0, b = 0;
        if (Hidden(s) || !FStore.Range(s, FXMode, a, b))
            continue;
        // Compared before `last` is updated below, or no later series could win. On a tie the
        // earlier series stays the newest.
        if (!any || double(b) > last)
            newest = s;
        first = any ? std::min(first, double(a)) : double(a);
        last = any ? std::max(last, double(b)) : double(b);
        any = true;
    }
    return any;
}

// Finds the left end of a live range that ends at `last`. A span in the axis' own unit is plain
// subtraction: 10 seconds is last - 10,000,000, or last - 10 with line numbers.
double TPlotView::SpanStart(double last, int newest) const
{
    if (FSpan == TPlotSpan::Seconds && FXMode == TPlotXMode::Time)
        return last - double(FSpanCount) * (FLineNumbers ? 1.0 : UsPerSecond);
    // Both ends count, hence the - 1: 1000 points up to index 4999 start at 4000.
    if (FSpan == TPlotSpan::Points && FXMode == TPlotXMode::Index)
        return last - double(FSpanCount - 1);
    // The other axis' span, taken from the newest series' points.
    int64_t firstTime = 0, lastTime = 0, firstIndex = 0, lastIndex = 0;
    FStore.Range(newest, TPlotXMode::Time, firstTime, lastTime);
    FStore.Range(newest, TPlotXMode::Index, firstIndex, lastIndex);
    if (FSpan == TPlotSpan::Points) {
        // Never before the first index still stored, as a series may hold fewer points than the
        // span asks for.
        const double from = double(std::max(firstIndex, lastIndex - FSpanCount + 1));
        return double(FStore.Cursor(newest, TPlotXMode::Index, from).Point().Time);
    }
    // Seconds on the index axis: go back in time from the newest series' last point, then take the
    // index of the point the cursor finds there.
    const double from = double(lastTime) - double(FSpanCount) * (FLineNumbers ? 1.0 : UsPerSecond);
    const TPlotStore::TCursor cursor = FStore.Cursor(newest, TPlotXMode::Time, from);
    return cursor.AtEnd() ? last : double(cursor.Point().Index);
}

// Sets FX0 and FX1 from the shown series. With no data the range stays as it was. Callers check
// FPaused first, as this overwrites a zoomed or panned range.
void TPlotView::FollowRange()
{
    double first = 0, last = 0;
    int newest = 0;
    if (!DataRange(first, last, newest))
        return;
    FX1 = last;
    FX0 = FSpan == TPlotSpan::All ? first : SpanStart(last, newest);
    // A lone point, or a span with nothing before its end, still gets a width.
    const double least = FXMode == TPlotXMode::Time && !FLineNumbers ? UsPerSecond : 1.0;
    if (FX1 - FX0 < least)
        FX0 = FX1 - least;
    // The last point sits inside the right edge rather than on it.
    FX1 += (FX1 - FX0) / 200;
}

// Fills one envelope per shown series for the current X range. A hidden series' columns are
// emptied, since AutoscaleY goes over FColumns without asking which series are hidden.
void TPlotView::ComputeEnvelopes(int columns)
{
    FColumns.resize(size_t(FStore.SeriesCount()));
    for (int s = 0; s < FStore.SeriesCount(); ++s) {
        if (Hidden(s))
            FColumns[size_t(s)].clear();
        else
            FStore.Envelope(s, FXMode, FX0, FX1, columns, FColumns[size_t(s)]);
    }
}

// Fits Y to the envelopes, so only what lies in the shown X range counts. ComputeEnvelopes has to
// run first.
void TPlotView::AutoscaleY()
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto& columns : FColumns) {
        for (const TPlotColumn& c : columns) {
            if (c.Any) {
                lo = std::min(lo, c.Min);
                hi = std::max(hi, c.Max);
            }
        }
    }
    // With no column holding points, lo is still +infinity and hi -infinity; the range falls back
    // to 0..1.
    if (!(hi >= lo)) {
        FY0 = 0;
        FY1 = 1;
        return;
    }
    // 5% of room above and below: 0..10 becomes -0.5..10.5. A flat line has no height to take 5%
    // of, so its own size is used, at least 0.5: 100 gives 95..105, and 0 gives -0.5..0.5.
    const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(hi) * 0.05, 0.5);
    FY0 = lo - pad;
    FY1 = hi + pad;
}

// The inverse of PxOf; the width is held at 1 or more so that a collapsed widget doesn't divide by
// zero.
double TPlotView::XAt(double px, const QRect& area) const
{
    return FX0 + (px - area.left()) / std::max(area.width(), 1) * (FX1 - FX0);
}

double TPlotView::YAt(double py, const QRect& area) const
{
    // QRect::bottom is the last row inside, so + 1 gives the lower edge. With top 10 and height
    // 100, a py of 110 is FY0 and a py of 10 is FY1.
    return FY0 + (area.bottom() + 1 - py) / std::max(area.height(), 1) * (FY1 - FY0);
}

double TPlotView::PxOf(double x, const QRect& area) const
{
    return area.left() + (x - FX0) / (FX1 - FX0) * area.width();
}

double TPlotView::PyOf(double y, const QRect& area) const
{
    const double py = area.bottom() + 1 - (y - FY0) / (FY1 - FY0) * area.height();
    // Far outside points still draw towards the right side, without overflowing the painter.
    return std::clamp(py, double(area.top() - 10000), double(area.bottom() + 10000));
}

// The order matters: envelopes need the X range, AutoscaleY needs the envelopes, and ticks and
// layer need both ranges. The readout and the zoom box come last to lie on top.
void TPlotView::paintEvent(QPaintEvent*)
{
    ++FFrames;
    QPainter painter(this);
    const QRect area = PlotArea();
    // The margins only: the plot area is covered by the series' layer below.
    const QRegion margins = QRegion(rect()) - QRegion(area);
    for (const QRect& r : margins)
        painter.fillRect(r, palette().base());
    // Done again here because a change such as SetHidden asks for a repaint without calling
    // Refresh.
    if (!FPaused)
        FollowRange();
    // One column per logical pixel of width, so the cost of drawing depends on the widget's size
    // rather than on the number of points.
    ComputeEnvelopes(std::max(area.width(), 1));
    if (!FYLocked)
        AutoscaleY();
    const TTicks ticks = Ticks(painter.fontMetrics(), area);
    DrawLayer(ticks, area);
    painter.drawImage(area.topLeft(), FLayer);
    DrawAxes(painter, ticks, area);
    if (FStore.PointCount() == 0) {
        painter.setPen(palette().placeholderText().color());
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No numbers yet"));
    }
    DrawReadout(painter, area);
    if (FDrag == TDrag::Box) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(FDragFrom, FDragTo).normalized());
    }
}

QString TPlotView::XText(double x) const
{
    if (FXMode == TPlotXMode::Time && !FLineNumbers)
        return PlotTimeText(x);
    return QString::number(std::llround(x));
}

// Runs before DrawAxes in a paint, so labels laid out in an old font are gone before they could be
// drawn.
TPlotView::TTicks TPlotView::Ticks(const QFontMetrics& metrics, const QRect& area)
{
    // Measured once per font: shaping the text costs more than the rest of the axes. The laid
    // out labels go with the font too.
    if (FTimeLabelWidth == 0 || FTimeLabelFont != font()) {
        FTimeLabelFont = font();
        FLabels.clear();
        FTimeLabelWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00.000"));
    }
    const int labelWidth = FTimeLabelWidth;
    const bool clock = FXMode == TPlotXMode::Time && !FLineNumbers;
    // The space sets how many ticks are asked for: 800 pixels with a label width of 76 gives 800 /
    // (76 + 24) = 8. It is never less than 2.
    return { clock ? TimeTicks(FX0, FX1, std::max(2, area.width() / (labelWidth + 24)))
                   : NumberTicks(FX0, FX1, std::max(2, area.width() / 90)),
        NumberTicks(FY0, FY1, std::max(2, area.height() / 40)) };
}

void TPlotView::DrawAxes(QPainter& painter, const TTicks& ticks, const QRect& area)
{
    painter.setPen(palette().text().color());
    for (const TPlotTick& tick : ticks.X) {
        const int px = int(std::lround(PxOf(tick.At, area)));
        // The reference points into the FLabels cache and is good until the next call of Label,
        // which may insert or clear.
        const QStaticText& label = Label(tick.Label);
        // Centred under its tick, but kept inside the widget at either end.
        const int width = int(std::ceil(label.size().width()));
        // The inner max keeps the upper bound from going below 0 when a label is wider than the
        // widget; std::clamp needs its bounds in order.
        const int left = std::clamp(px - width / 2, 0, std::max(0, this->width() - width));
        painter.drawStaticText(left, area.bottom() + 3, label);
    }
    for (const TPlotTick& tick : ticks.Y) {
        const int py = int(std::lround(PyOf(tick.At, area)));
        const QStaticText& label = Label(tick.Label);
        const QSizeF size = label.size();
        painter.drawStaticText(
            QPointF(LeftMargin - 6 - size.width(), py - size.height() / 2), label);
    }
    painter.setPen(palette().dark().color());
    painter.setBrush(Qt::NoBrush);
    // An outline drawn from a QRect reaches one pixel past its right and bottom edges, so the
    // rectangle is made one smaller to stay within the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

// Labels keep their laid-out glyphs from frame to frame; a scrolling axis brings new ones, so
// the cache starts afresh once it is large.
const QStaticText& TPlotView::Label(const QString& text)
{
    constexpr qsizetype MaxLabels = 256;
    auto found = FLabels.find(text);
    if (found != FLabels.end())
        return found.value();
    // Emptied before the insert below, so the entry returned is not the one thrown away.
    if (FLabels.size() >= MaxLabels)
        FLabels.clear();
    QStaticText label(text);
    label.setTextFormat(Qt::PlainText);
    label.prepare(QTransform(), font());
    return FLabels.insert(text, label).value();
}

// The grid and the series drawn into an opaque image of the plot area, which is then copied in
// one piece: most columns of a dense series are a vertical run of pixels set directly, far
// cheaper than stroking a line up and down each column.
void TPlotView::DrawLayer(const TTicks& ticks, const QRect& area)
{
    // The image has device pixels: 400 by 300 at a ratio of 1.5 becomes 600 by 450. Setting the
    // same ratio on it lets painters go on using logical coordinates.
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(1, int(std::ceil(area.width() * ratio))),
        std::max(1, int(std::ceil(area.height() * ratio))));
    if (FLayer.size() != size)
        FLayer = QImage(size, QImage::Format_RGB32);
    FLayer.setDevicePixelRatio(ratio);
    FLayer.fill(palette().base().color());
    std::vector<QLineF> joins;
    {
        // The block ends this painter before DrawColumns hands the image to TPlotRuns. The
        // translation lets PxOf and PyOf, which give widget coordinates, be used unchanged.
        QPainter layer(&FLayer);
        layer.translate(-area.topLeft());
        layer.setPen(palette().mid().color().lighter(140));
        for (const TPlotTick& tick : ticks.X) {
            const int px = int(std::lround(PxOf(tick.At, area)));
            layer.drawLine(px, area.top(), px, area.bottom());
        }
        for (const TPlotTick& tick : ticks.Y) {
            const int py = int(std::lround(PyOf(tick.At, area)));
            layer.drawLine(area.left(), py, area.right(), py);
        }
    }
    for (int s = 0; s < FStore.SeriesCount(); ++s) {
        if (Hidden(s))
            continue;
        joins.clear();
        // Columns go straight into the image first; a painter is opened afterwards, and only if
        // there are joins or a lone point to draw. Later series cover earlier ones.
        const std::optional<QPointF> lone = DrawColumns(area, s, joins);
        if (!lone && joins.empty())
            continue;
        QPainter layer(&FLayer);
        layer.translate(-area.topLeft());
        // A cosmetic pen takes the raster engine's line path rather than its stroker.
        QPen pen(SeriesColor(s), 1);
        pen.setCosmetic(true);
        layer.setPen(pen);
        if (lone) {
            layer.drawEllipse(*lone, 2, 2);
        } else if (!joins.empty()) {
            layer.drawLines(joins.data(), int(joins.size()));
        }
    }
}

// Sets each column's run of pixels from its lowest to its highest value, and from the value the
// column before ended on, so that neighbouring columns join. Where columns without points lie
// between two with points, or beyond the range's ends, `joins` gets the line to draw across.
// Returns the point to mark when the series shows one point only.
std::optional<QPointF> TPlotView::DrawColumns(
    const QRect& area, int series, std::vector<QLineF>& joins)
{
    const std::vector<TPlotColumn>& columns = FColumns[size_t(series)];
    const auto xOf = [this](const TPlotPoint& p) {
        return double(FXMode == TPlotXMode::Time ? p.Time : p.Index);
    };
    // The height is passed in device pixels, as the runs are set in the image itself and not
    // through a painter.
    const TPlotRuns runs(
        FLayer, SeriesColor(series).rgb(), FY0, FY1, area.height() * FLayer.devicePixelRatio());
    const double left = area.left() + 0.5;
    // Where the line stands after the last column with points: the point before the range, or
    // the end value of column next - 1.
    std::optional<QPointF> outside;
    // One past the last column with points, or 0 while there is none; `end` means something only
    // once `next` is above 0.
    size_t next = 0;
    double end = 0;
    const auto last = [&]() -> std::optional<QPointF> {
        if (next > 0)
            return QPointF(left + double(next - 1), PyOf(end, area));
        return outside;
    };
    int drawn = 0;
    TPlotPoint before;
    if (FStore.Before(series, FXMode, FX0, before)) {
        outside = QPointF(PxOf(xOf(before), area), PyOf(before.Y, area));
        ++drawn;
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        const TPlotColumn& column = columns[c];
        if (!column.Any)
            continue;
        // Rows count downwards, so the highest value gives the top row.
        int top = runs.Row(column.Max), bottom = runs.Row(column.Min);
        // The column just before had points: stretch this run to the row where that one ended. If
        // it ended on row 40 and this one covers 50 to 60, rows 40 to 60 are filled and no line is
        // needed.
        if (next == c && c > 0) {
            const int joined = runs.Row(end);
            top = std::min(top, joined);
            bottom = std::max(bottom, joined);
        } else if (const std::optional<QPointF> from = last()) {
            // With First <= Last the column is taken as rising: entered at Min and left at Max,
            // otherwise the reverse. `end` below follows the same rule, so both sides of a join
            // agree.
            const double start = column.First <= column.Last ? column.Min : column.Max;
            joins.emplace_back(*from, QPointF(left + double(c), PyOf(start, area)));
        }
        runs.Fill(int(c), top, bottom);
        end = column.First <= column.Last ? column.Max : column.Min;
        next = c + 1;
        ++drawn;
    }
    const std::optional<QPointF> lastPoint = last();
    // The point past the right end carries the line on to the edge instead of stopping at the last
    // column.
    const TPlotStore::TCursor after = FStore.Cursor(series, FXMode, FX1);
    if (!after.AtEnd()) {
        const QPointF point(PxOf(xOf(after.Point()), area), PyOf(after.Point().Y, area));
        if (lastPoint)
            joins.emplace_back(*lastPoint, point);
        ++drawn;
    }
    // `drawn` counts columns with points, not points, plus the neighbours outside the range. When
    // it is 1 there is nothing to join to, and a single short run would be hard to see.
    if (drawn == 1 && joins.empty())
        return lastPoint;
    return std::nullopt;
}

// Two passes: the first finds the X closest to `x` over the shown series, the second gathers the
// series with a point at exactly that X. With points at 100 and 108 and the mouse at 105, 108 wins
// and the series at 100 is left out.
std::optional<TPlotView::TNearest> TPlotView::NearestTo(double x) const
{
    const auto xOf = [this](const TPlotPoint& p) {
        return double(FXMode == TPlotXMode::Time ? p.Time : p.Index);
    };
    std::optional<double> best;
    for (int s = 0; s < FStore.SeriesCount(); ++s) {
        TPlotPoint p;
        if (!Hidden(s) && FStore.Nearest(s, FXMode, x, p)
            && (!best || std::abs(xOf(p) - x) < std::abs(*best - x)))
            best = xOf(p);
    }
    if (!best)
        return std::nullopt;
    TNearest nearest { *best, {} };
    for (int s = 0; s < FStore.SeriesCount(); ++s) {
        TPlotPoint p;
        if (!Hidden(s) && FStore.Nearest(s, FXMode, *best, p) && xOf(p) == *best)
            nearest.Points.emplace_back(s, p);
    }
    return nearest;
}

// The first line is the X, then one line per entry of TNearest::Points in the same order.
// DrawReadout relies on this when it pairs line i with point i - 1.
QStringList TPlotView::Readout(QPoint at)
{
    const QRect area = PlotArea();
    if (!area.contains(at))
        return {};
    const std::optional<TNearest> nearest = NearestTo(XAt(at.x() + 0.5, area));
    if (!nearest)
        return {};
    QStringList lines { XText(nearest->X) };
    for (const auto& [series, point] : nearest->Points)
        lines << QString::fromStdString(FStore.Name(series)) + QStringLiteral(": ")
                + PlotNumberText(point.Y);
    return lines;
}

void TPlotView::DrawReadout(QPainter& painter, const QRect& area)
{
    // Nothing is shown during a drag, where the box or the moving plot would be in its way.
    if (!FHover || FDrag != TDrag::None || !area.contains(*FHover))
        return;
    const std::optional<TNearest> nearest = NearestTo(XAt(FHover->x() + 0.5, area));
    if (!nearest)
        return;
    const double px = PxOf(nearest->X, area);
    painter.setPen(QPen(palette().dark().color(), 1, Qt::DotLine));
    painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    const QStringList lines = Readout(*FHover);
    const QFontMetrics metrics = painter.fontMetrics();
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height();
    QRect box(0, 0, width + 12, lineHeight * int(lines.size()) + 8);
    // The box sits right of and below the mouse and flips to the other side where it would cross
    // the area's edge. When flipped upwards, the max stops it from rising past the top.
    box.moveTopLeft(*FHover + QPoint(14, 14));
    if (box.right() > area.right())
        box.moveRight(FHover->x() - 14);
    if (box.bottom() > area.bottom())
        box.moveBottom(std::max(area.top() + box.height(), FHover->y() - 14));
    painter.setPen(palette().dark().color());
    painter.setBrush(palette().toolTipBase());
    painter.drawRect(box);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect row(box.left() + 6, box.top() + 4 + int(i) * lineHeight, width, lineHeight);
        // Row 0 is the X text; the other rows take their series' colour, and that series' point
        // gets a dot.
        if (i > 0) {
            const auto& [series, point] = nearest->Points[size_t(i - 1)];
            painter.setPen(SeriesColor(series));
            painter.setBrush(SeriesColor(series));
            painter.drawEllipse(QPointF(px, PyOf(point.Y, area)), 2.5, 2.5);
        } else {
            painter.setPen(palette().toolTipText().color());
        }
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
}

// Emits on the change to paused only, so a long drag doesn't signal at every move.
void TPlotView::PauseByUser()
{
    if (!FPaused) {
        FPaused = true;
        emit PausedByUser();
    }
}

void TPlotView::wheelEvent(QWheelEvent* event)
{
    const QRect area = PlotArea();
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // Each notch of 120 units towards zooming in leaves 80% of the range, and a notch back divides
    // by 0.8.
    const double factor = std::pow(0.8, steps);
    // The value under the mouse keeps its place. With 0..100 shown and the mouse at 25, one notch
    // gives 5..85, where 25 is still a quarter of the way in. It is read before FX0 and FX1
    // change.
    const double anchor = XAt(event->position().x(), area);
    PauseByUser();
    FX0 = anchor - (anchor - FX0) * factor;
    FX1 = anchor + (FX1 - anchor) * factor;
    update();
    event->accept();
}

void TPlotView::mousePressEvent(QMouseEvent* event)
{
    const bool box = event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (box)
        FDrag = TDrag::Box;
    else if (event->button() == Qt::LeftButton)
        FDrag = TDrag::Pan;
    else
        return;
    // The ranges at the press are kept, so a pan is worked out from the start of the drag and
    // rounding doesn't add up over many moves.
    FDragFrom = FDragTo = event->position().toPoint();
    FDragX0 = FX0;
    FDragX1 = FX1;
    FDragY0 = FY0;
    FDragY1 = FY1;
    event->accept();
}

void TPlotView::mouseMoveEvent(QMouseEvent* event)
{
    FHover = event->position().toPoint();
    if (FDrag == TDrag::Pan && (*FHover - FDragFrom).manhattanLength() >= DragSlop) {
        const QRect area = PlotArea();
        PauseByUser();
        // The plot moves with the mouse: 100 pixels to the right in an area 400 wide is dx 0.25,
        // and 0..40 becomes -10..30.
        const double dx = double(FHover->x() - FDragFrom.x()) / std::max(area.width(), 1);
        FX0 = FDragX0 - dx * (FDragX1 - FDragX0);
        FX1 = FDragX1 - dx * (FDragX1 - FDragX0);
        // Without the lock, AutoscaleY would replace the Y range at the next paint.
        if (FYLocked) {
            const double dy = double(FHover->y() - FDragFrom.y()) / std::max(area.height(), 1);
            FY0 = FDragY0 + dy * (FDragY1 - FDragY0);
            FY1 = FDragY1 + dy * (FDragY1 - FDragY0);
        }
    }
    if (FDrag == TDrag::Box)
        FDragTo = *FHover;
    update();
}

void TPlotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDrag == TDrag::Box) {
        const QRect area = PlotArea();
        // Cut to the plot area, since a drag may end outside it. What is left must measure at
        // least DragSlop both ways, or the zoom is dropped.
        const QRect box = QRect(FDragFrom, event->position().toPoint()).normalized() & area;
        if (box.width() >= DragSlop && box.height() >= DragSlop) {
            PauseByUser();
            // The four values are worked out before any is stored, because XAt and YAt read the
            // ranges being replaced.
            const double x0 = XAt(box.left(), area), x1 = XAt(box.right() + 1, area);
            const double y0 = YAt(box.bottom() + 1, area), y1 = YAt(box.top(), area);
            FX0 = x0;
            FX1 = x1;
            FY0 = y0;
            FY1 = y1;
            // The lock keeps AutoscaleY from undoing the zoom. A lock by hand that is already
            // there stays one, so Follow won't release it.
            if (!FYLocked) {
                FYLocked = true;
                FYLockedByZoom = true;
                emit YLockedByUser();
            }
        }
    }
    FDrag = TDrag::None;
    update();
}

void TPlotView::leaveEvent(QEvent*)
{
    FHover.reset();
    update();
}
