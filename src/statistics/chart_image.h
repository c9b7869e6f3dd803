// An X̄ or R control chart painted into an image: the batches left to right, the points joined
// by a line, the centre line and the limit lines (stepped where the subgroup size changes), every
// point beyond a limit marked, and the batches named under their points, so that a point can be
// found among the stored batches.
#pragma once

#include "statistics/control_chart.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnot {

enum class ChartKind { Means, Ranges };

inline const QColor kChartLine(0, 0, 255);     // the points, joined
inline const QColor kChartOut(255, 0, 0);      // the mark of a point beyond a limit
inline const QColor kChartCentre(0, 150, 0);   // centre line
inline const QColor kChartLimit(200, 0, 200);  // limit lines

// Where a value of a batch lies in the image.
struct ChartScale {
    QRect area;                // the plotting area, pixels
    double low = 0, high = 1;  // the values at its bottom and top edges
    int count = 1;             // batches across
    QPointF at(int batch, double value) const;
};

// The scale that holds every point and limit of `chart` (of `batches` batches) in an image of
// `size`.
ChartScale chartScale(const XbarRChart& chart, ChartKind kind, int batches, QSize size);

// A batch's name under the chart, centred under its point.
struct SubgroupLabel {
    int batch = 0;
    QString text;
    QRectF rect;
    bool out = false;  // the batch's point is beyond a limit: its name is drawn in kChartOut
};
// The names drawn under a chart of the batches `names` (a chart point's subgroup indexes them):
// every batch beyond a limit (on a second row where the first is taken, above its point where both
// are), then the others from the left as long as a name keeps clear of the names placed; none
// leaves the image's width.
std::vector<SubgroupLabel> subgroupLabels(const XbarRChart& chart, ChartKind kind, const ChartScale& scale,
                                          const QStringList& names, int imageWidth);

// The chart of the batches `names` (serials) under `title`.
QImage chartImage(const XbarRChart& chart, ChartKind kind, const QStringList& names, const QString& title, QSize size);

}  // namespace varnot
