/*
 * Paints the surface's bitmap stretched over the whole widget and, when overlay is set, its labels
 * on top; mouse moves go the other way, to mouseAt. Both directions scale by the widget size over
 * the surface's width and height in units, so labels and reported positions stay matched at any
 * widget size.
 */
#include "window/plot_view.h"

#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace varnot {

PlotView::PlotView(const PlotSurface& surface, QWidget* parent) : QWidget(parent), surface_(surface) {
    setMinimumSize(160, 120);
    setMouseTracking(true);
}

QSize PlotView::sizeHint() const { return surface_.image().size(); }

void PlotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), surface_.image());
    if (!overlay) return;
    const double sx = width() / double(surface_.widthUnits()), sy = height() / double(surface_.heightUnits());
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetrics fm(f);
    for (const OverlayLabel& l : overlay()) {
        p.setPen(l.colour);
        // A label at the right edge is moved left to show whole.
        const double x = std::min(l.at.x() * sx, double(width() - fm.horizontalAdvance(l.text) - 1));
        // The 11 added to y equals the font's pixel size, so `at` acts as the label's top-left
        // corner rather than its baseline; max keeps a label wider than the widget from starting
        // left of 0.
        p.drawText(QPointF(std::max(x, 0.0), l.at.y() * sy + 11), l.text);
    }
}

void PlotView::mouseMoveEvent(QMouseEvent* e) {
    // Nothing is reported when no one listens, and a zero-size widget would divide by zero.
    if (!mouseAt || width() <= 0 || height() <= 0) return;
    const QPointF pos = e->position();
    mouseAt(pos.x() * surface_.widthUnits() / width(), pos.y() * surface_.heightUnits() / height());
}

}  // namespace varnot
