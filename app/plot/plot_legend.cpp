/*
 * Keeps a column of check boxes in step with the store's series: Sync compares the names it has
 * shown with the store's, adds what is new, and each box reports its ticks through ShownChanged.
 */
#include "app/plot/plot_legend.h"

#include "app/plot/plot_store.h"
#include "app/plot/plot_view.h"

#include <QCheckBox>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(1, 5, 12, 4), colour);
    return QIcon(pixmap);
}

} // namespace

TPlotLegend::TPlotLegend(QWidget* parent)
    : QScrollArea(parent)
    , FList(new QWidget)
{
    setObjectName(QStringLiteral("plotLegend"));
    FRows = new QVBoxLayout(FList);
    FRows->setContentsMargins(4, 4, 4, 4);
    FRows->setSpacing(2);
    // The stretch stays last and holds the rows at the top; Sync inserts each box just before it.
    FRows->addStretch(1);
    setWidget(FList);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(150);
}

// Series are only ever added between clears, so fewer series or a changed name means a cleared
// store. True is returned for that case alone, not when boxes are merely added.
bool TPlotLegend::Sync(const TPlotStore& store)
{
    bool same = store.SeriesCount() >= Count();
    for (int s = 0; same && s < Count(); ++s)
        same = store.Name(s) == FNames[size_t(s)];
    if (!same) {
        for (QCheckBox* box : FBoxes)
            delete box;
        FBoxes.clear();
        FNames.clear();
    }
    for (int s = Count(); s < store.SeriesCount(); ++s) {
        const QString name = QString::fromStdString(store.Name(s));
        auto* box = new QCheckBox(name, FList);
        box->setObjectName(QStringLiteral("cbSeries%1").arg(s + 1));
        // Ticked before the signal is connected, so a new box reports no change.
        box->setChecked(true);
        box->setIcon(Swatch(TPlotView::SeriesColor(s)));
        box->setToolTip(name);
        FRows->insertWidget(FRows->count() - 1, box);
        connect(box, &QCheckBox::toggled, this, [this, s](bool on) { emit ShownChanged(s, on); });
        FBoxes.push_back(box);
        FNames.push_back(store.Name(s));
    }
    return !same;
}
