// The web view's drawings as SVG: a sheet's stored TV curve with its axes and scale, and an X̄ or
// R control chart. Every text in them is escaped; the figures are the console's own (the curve's
// points as the certificate places them, the chart's scale as the statistics window's).
#pragma once

#include "statistics/chart_image.h"
#include "statistics/control_chart.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnot::web {

// Round steps for an axis from 0 (or `low`) to `high`: about `wanted` of 1, 2 or 5 × 10ⁿ.
std::vector<double> axisTicks(double low, double high, int wanted);

// A stored curve (value j at second j), `samples` seconds across (the longest curve of the
// batch, so the six share one time scale), 0 V to 1.5 × VF up (the certificate's scale).
QString curveSvg(const std::vector<double>& values, int samples, double vf, const QString& caption, QColor colour);

// The chart of `batches` batches; `serials` name the points (shown when pointed at).
QString chartSvg(const XbarRChart& chart, ChartKind kind, const QStringList& serials, const QString& title);

}  // namespace varnot::web
