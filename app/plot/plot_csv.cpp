/*
 * Merges the points of several series, each read through its own cursor, into rows ordered by
 * time. WritePlotCsv holds one pending point per series, repeatedly takes the earliest, and
 * collects values in cells until the time changes or a column is already filled. Each finished row
 * goes to the caller's put function, whose false return ends the writing.
 */
#include "app/plot/plot_csv.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

std::string TimeText(int64_t us, bool lineNumbers)
{
    if (lineNumbers)
        return std::to_string(us);
    // Rounds down for times before the epoch as well, where plain division would round towards
    // zero. For us = -1 this gives second -1 and a fraction of .999999, never a negative fraction.
    const int64_t seconds = us >= 0 ? us / 1'000'000 : -((-us + 999'999) / 1'000'000);
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds);
    char micro[16];
    std::snprintf(micro, sizeof micro, ".%06lld", static_cast<long long>(us - seconds * 1'000'000));
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + micro;
}

void AppendNumber(std::string& row, double value)
{
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // with a point as the decimal sign in any locale.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec == std::errc())
        row.append(text, size_t(end - text));
}

// The next point of each series, in order, up to the range's end.
struct TSource {
    TPlotStore::TCursor Cursor;
    std::optional<TPlotPoint> Point;
    int64_t TakenAtTime = 0; // points taken at the row's time, for the order of ties
};

} // namespace

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

bool WritePlotCsv(const TPlotStore& store, const std::vector<int>& series,
    const TPlotCsvRange& range, const std::function<bool(std::string_view)>& put)
{
    std::string row = range.LineNumbers ? "line" : "time";
    for (const int s : series)
        row += ',' + CsvField(store.Name(s));
    row += "\r\n";
    if (!put(row))
        return false;
    std::vector<TSource> sources;
    for (const int s : series)
        sources.push_back({ store.Cursor(s, range.Mode, range.X0), std::nullopt, 0 });
    const auto load = [&range](TSource& source) {
        source.Point.reset();
        if (source.Cursor.AtEnd())
            return;
        const TPlotPoint p = source.Cursor.Point();
        const double x = double(range.Mode == TPlotXMode::Time ? p.Time : p.Index);
        // A point past X1 leaves the source empty. Empty sources are skipped below and never
        // loaded again, so the first such point ends its series.
        if (x <= range.X1)
            source.Point = p;
        source.Cursor.Next();
    };
    for (TSource& source : sources)
        load(source);
    std::vector<std::optional<double>> cells(series.size());
    std::optional<int64_t> rowTime;
    // Needs rowTime to be set. It empties the cells as it writes them, so no value carries over
    // into the next row.
    const auto flush = [&]() {
        row = TimeText(*rowTime, range.LineNumbers);
        for (std::optional<double>& cell : cells) {
            row += ',';
            if (cell)
                AppendNumber(row, *cell);
            cell.reset();
        }
        row += "\r\n";
        return put(row);
    };
    for (;;) {
        // The earliest next point; at one time, the series that gave fewest at it goes first.
        TSource* next = nullptr;
        size_t column = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            TSource& s = sources[i];
            if (!s.Point)
                continue;
            // With A holding 1 and 3 and B holding 2 and 4, all at one time, the counts make the
            // order 1, 2, 3, 4. The rows are then 1,2 and 3,4; without them A would give both its
            // values first.
            if (!next || s.Point->Time < next->Point->Time
                || (s.Point->Time == next->Point->Time && s.TakenAtTime < next->TakenAtTime)) {
                next = &s;
                column = i;
            }
        }
        if (!next)
            break;
        const int64_t time = next->Point->Time;
        // A filled cell means the series has come back at the same time, which starts a new row.
        if (rowTime && (time != *rowTime || cells[column])) {
            if (!flush())
                return false;
        }
        // Counts restart only when the time changes, not at each new row, so ties stay in step
        // across rows of one time.
        if (!rowTime || time != *rowTime) {
            for (TSource& s : sources)
                s.TakenAtTime = 0;
        }
        rowTime = time;
        cells[column] = next->Point->Y;
        ++next->TakenAtTime;
        load(*next);
    }
    // The last row is still in the cells; with no points at all, the header alone is a success.
    return !rowTime || flush();
}
