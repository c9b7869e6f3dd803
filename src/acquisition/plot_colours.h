// The colours the plots are drawn in: curves, marks, axes and the paper.
#pragma once

#include <QColor>

namespace varnot::plot_colours {

inline const QColor kRed(Qt::red), kBlue(Qt::blue), kBlack(Qt::black), kWhite(Qt::white);

}  // namespace varnot::plot_colours
