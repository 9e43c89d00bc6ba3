#pragma once

// The plotted points as CSV: a header row, then one row per line of values, with its time.

#include "app/plot/plot_store.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TPlotCsvRange {
    TPlotXMode Mode = TPlotXMode::Time;
    double X0 = -1e300; // points with X in [X0, X1] in Mode
    double X1 = 1e300;
    bool LineNumbers = false; // the times are line numbers: the first column is "line"
};

// Writes "time,<name>,<name>..." and the rows of the given series to `put`, piece by piece;
// stops when put returns false, and then returns false. Values of one time are joined into a
// row, in the order of their series, until a series comes back: so each received line of
// values gives one row, and a series without a value in it leaves its cell empty. Times are
// local, "yyyy-MM-ddThh:mm:ss.uuuuuu"; values are written so they read back exactly.
bool WritePlotCsv(const TPlotStore& store, const std::vector<int>& series,
    const TPlotCsvRange& range, const std::function<bool(std::string_view)>& put);

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view text);
