#pragma once

// Where an axis' ticks go and what they say: round steps of 1, 2 or 5 for numbers, and of
// seconds, minutes and hours for times of day.

#include <QString>

#include <vector>

struct TPlotTick {
    double At = 0;
    QString Label;
};

// At most about `most` ticks inside [lo, hi]; none for an empty or reversed range.
std::vector<TPlotTick> NumberTicks(double lo, double hi, int most);
// Ticks over [loUs, hiUs], microseconds since the epoch, labelled in local time. Labels show as
// much of the time as the step needs: "12:04", "12:04:05", "12:04:05.250"; the first tick of a
// range that spans days also names its date.
std::vector<TPlotTick> TimeTicks(double loUs, double hiUs, int most);

// A value as the readout and the axis show it: up to 6 significant digits.
QString PlotNumberText(double value);
// A time in microseconds since the epoch, as "hh:mm:ss.zzz" in local time.
QString PlotTimeText(double us);
