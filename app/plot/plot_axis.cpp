#include "app/plot/plot_axis.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double UsPerSecond = 1e6;

// The smallest of 1, 2, 5 times a power of ten that is at least `step`.
double RoundStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (const double m : { 1.0, 2.0, 5.0, 10.0 }) {
        if (m * power >= step)
            return m * power;
    }
    return 10 * power;
}

// Steps of a clock, in seconds: from one second to a day.
double ClockStep(double seconds)
{
    static constexpr std::array<double, 17> Steps
        = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200 };
    for (const double s : Steps) {
        if (s >= seconds)
            return s;
    }
    return 86400 * RoundStep(seconds / 86400);
}

QDateTime LocalTime(double us)
{
    return QDateTime::fromMSecsSinceEpoch(int64_t(std::floor(us / 1000)));
}

// `offsetUs` is the zone's offset at the range's start, taken once: asking the zone for each
// tick costs more than the rest of a frame.
QString TimeLabel(double us, double offsetUs, double stepUs, bool withDate)
{
    constexpr int64_t MsPerDay = 86'400'000;
    const int64_t localMs = int64_t(std::floor((us + offsetUs) / 1000));
    const QTime t
        = QTime::fromMSecsSinceStartOfDay(int(((localMs % MsPerDay) + MsPerDay) % MsPerDay));
    const QString time = t.toString(stepUs < UsPerSecond ? QStringLiteral("HH:mm:ss.zzz")
            : stepUs < 60 * UsPerSecond                  ? QStringLiteral("HH:mm:ss")
                                                         : QStringLiteral("HH:mm"));
    return withDate ? LocalTime(us).toString(QStringLiteral("yyyy-MM-dd ")) + time : time;
}

} // namespace

std::vector<TPlotTick> NumberTicks(double lo, double hi, int most)
{
    std::vector<TPlotTick> ticks;
    if (!(hi > lo) || most < 1 || !std::isfinite(hi - lo))
        return ticks;
    const double step = RoundStep((hi - lo) / most);
    for (double k = std::ceil(lo / step); k * step <= hi && int(ticks.size()) <= 2 * most; k += 1) {
        const double at = k * step;
        // -0 and the rounding residue of a multiple of a decimal step read as the plain number.
        ticks.push_back({ at, PlotNumberText(std::abs(at) < step * 1e-9 ? 0.0 : at) });
    }
    return ticks;
}

std::vector<TPlotTick> TimeTicks(double loUs, double hiUs, int most)
{
    std::vector<TPlotTick> ticks;
    if (!(hiUs > loUs) || most < 1 || !std::isfinite(hiUs - loUs))
        return ticks;
    const double seconds = (hiUs - loUs) / UsPerSecond / most;
    const double stepUs
        = seconds < 1 ? RoundStep(seconds * UsPerSecond) : ClockStep(seconds) * UsPerSecond;
    // Steps of a minute or more fall on the local clock's round values, so the zone's offset
    // is taken out before rounding.
    const QDateTime lo = LocalTime(loUs);
    const double offsetUs = double(lo.offsetFromUtc()) * UsPerSecond;
    const bool spansDays = lo.date() != LocalTime(hiUs).date();
    for (double k = std::ceil((loUs + offsetUs) / stepUs);
         k * stepUs - offsetUs <= hiUs && int(ticks.size()) <= 2 * most; k += 1) {
        const double at = k * stepUs - offsetUs;
        ticks.push_back({ at, TimeLabel(at, offsetUs, stepUs, spansDays && ticks.empty()) });
    }
    return ticks;
}

QString PlotNumberText(double value)
{
    return QString::number(value, 'g', 6);
}

QString PlotTimeText(double us)
{
    return LocalTime(us).toString(QStringLiteral("HH:mm:ss.zzz"));
}
