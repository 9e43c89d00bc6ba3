#pragma once

// The plot's legend: one check box per series, in its colour, ticked while the series shows.

#include <QScrollArea>

#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;
class TPlotStore;

class TPlotLegend : public QScrollArea {
    Q_OBJECT
public:
    explicit TPlotLegend(QWidget* parent = nullptr);

    // Adds the store's new series; starts over, and says so, when the store was cleared.
    bool Sync(const TPlotStore& store);
    int Count() const { return int(FBoxes.size()); }
    QCheckBox* Box(int series) const { return FBoxes[size_t(series)]; }

signals:
    void ShownChanged(int series, bool shown);

private:
    QWidget* FList = nullptr;
    QVBoxLayout* FRows = nullptr;
    std::vector<QCheckBox*> FBoxes;
    std::vector<std::string> FNames;
};
