/*
 * Draws lines, polylines and texts onto a persistent RGB32 bitmap given in plot units, each point
 * rounded to a pixel by px. Once setTimeAxis gives the width of a second, line and text pass
 * through keep, which stores each mark in seconds from its start. That start is the enclosing
 * Lane's start, or else the channel start for dotted lines and texts. redrawMarks replays a saved
 * list at the current width, and keep stores those marks again. polyline and pixelPath keep
 * nothing; clear drops the bitmap, axis and marks together.
 */
#include "acquisition/plot_surface.h"

#include "ui_text/ui_text.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace varnot {

PlotSurface::PlotSurface(int widthUnits, int heightUnits)
    : widthUnits_(widthUnits),
      heightUnits_(heightUnits),
      image_(px(widthUnits), px(heightUnits), QImage::Format_RGB32) {
    // A QImage made from a size starts with undefined pixels, so the background is painted at
    // once.
    clear();
}

QColor PlotSurface::background() { return QColor(0xD4, 0xD0, 0xC8); }

void PlotSurface::clear() {
    image_.fill(background());
    unitsPerSecond_.reset();
    channelStart_.reset();
    marks_.clear();
}

void PlotSurface::setTimeAxis(double unitsPerSecond, std::optional<double> channelStart) {
    unitsPerSecond_ = unitsPerSecond;
    channelStart_ = channelStart;
    marks_.clear();
}

void PlotSurface::keep(double x1, double y1, double x2, double y2, const QString& text, const QColor& colour, int width,
                       LineStyle style) {
    // Before setTimeAxis, or after clear, nothing is kept.
    if (!unitsPerSecond_) return;
    // Inside a lane everything; on a channel plot its marks: dotted lines and texts.
    std::optional<double> start = lane_;
    // A Lane wins over the channel start; a solid line without text outside a Lane is drawn but
    // not kept.
    if (!start && channelStart_ && (style == LineStyle::Dotted || !text.isEmpty())) start = channelStart_;
    if (!start) return;
    const double step = *unitsPerSecond_;
    // With start 400 and 100 units a second, x1 = 900 is kept as t1 = 5; a text's t2 comes from x2
    // = 0 and is not used on redraw.
    marks_.push_back({*start, (x1 - *start) / step, y1, (x2 - *start) / step, y2, text, colour, width, style});
}

void PlotSurface::redrawMarks(const std::vector<Mark>& marks) {
    if (!unitsPerSecond_) return;
    const double step = *unitsPerSecond_;
    for (const Mark& m : marks) {
        // Each mark's own start becomes the lane, so keep stores it again with the same x0; the
        // previous lane returns at the end of the iteration.
        Lane lane(*this, m.x0);
        // At 50 units a second, t1 = 5 from start 400 is drawn at x = 650.
        if (m.text.isEmpty())
            line(m.x0 + m.t1 * step, m.y1, m.x0 + m.t2 * step, m.y2, m.colour, m.width, m.style);
        else
            text(m.x0 + m.t1 * step, m.y1, m.text, m.colour);
    }
}

void PlotSurface::line(double x1, double y1, double x2, double y2, const QColor& colour, int width,
                       LineStyle style) {
    keep(x1, y1, x2, y2, QString(), colour, width, style);
    QPainter p(&image_);
    QPen pen(colour, width);
    pen.setStyle(style == LineStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(pixelAt(x1, y1), pixelAt(x2, y2));
}

void PlotSurface::polyline(std::span<const QPointF> points, const QColor& colour, int width) {
    if (points.size() < 2) return;
    QPainter p(&image_);
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // Runs of points in one pixel column collapse into the column's first, lowest, highest and
    // last point: the segments inside a column cover exactly its span.
    // At most four points per pixel column; the buffer is kept between calls.
    thread_local std::vector<QPoint> path;
    path.clear();
    path.reserve(4 * static_cast<std::size_t>(image_.width()) + 8);
    // Emits first, then lo and hi only where they differ from the ends, then last; ys 10, 5, 20,
    // 12 in one column give four points.
    auto flush = [&](int x, int first, int lo, int hi, int last) {
        path.emplace_back(x, first);
        if (lo != first && lo != last) path.emplace_back(x, lo);
        if (hi != first && hi != last && hi != lo) path.emplace_back(x, hi);
        if (last != first) path.emplace_back(x, last);
    };
    QPoint start = pixelAt(points[0].x(), points[0].y());
    int col = start.x(), first = start.y(), lo = first, hi = first, last = first;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPoint q = pixelAt(points[i].x(), points[i].y());
        if (q.x() == col) {
            lo = std::min(lo, q.y());
            hi = std::max(hi, q.y());
            last = q.y();
            continue;
        }
        // A new column closes the previous one before starting its own run.
        flush(col, first, lo, hi, last);
        col = q.x();
        first = lo = hi = last = q.y();
    }
    flush(col, first, lo, hi, last);
    // When every point falls into one column at one y, the single point is doubled so drawPolyline
    // gets two points.
    if (path.size() == 1) path.push_back(path.front());
    p.drawPolyline(path.data(), static_cast<int>(path.size()));
}

void PlotSurface::pixelPath(std::span<const QPoint> pixels, const QColor& colour, int width) {
    if (pixels.size() < 2) return;
    QPainter p(&image_);
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
}

void PlotSurface::text(double x, double y, const QString& s, const QColor& colour) {
    QPainter p(&image_);
    // The font is made at the first label, after the face substitution is installed.
    if (!font_) {
        installCjkFaces();
        font_.emplace(QStringLiteral("宋体"));
        font_->setPixelSize(11);
    }
    // The text is kept as given, before uiText translates it for display.
    keep(x, y, 0, 0, s, colour, 1, LineStyle::Solid);
    p.setFont(*font_);
    p.setPen(colour);
    const QString shown = uiText(s);
    QPoint at = pixelAt(x, y);
    const int width = QFontMetrics(*font_).horizontalAdvance(shown);
    // A text that starts on the plot but runs past its right edge ends at the edge instead; one
    // placed beyond the edge stays off the plot.
    if (at.x() < image_.width() && at.x() + width > image_.width()) at.setX(std::max(0, image_.width() - width - 1));
    p.drawText(QRect(at.x(), at.y(), std::max(400, width + 1), 40), Qt::AlignLeft | Qt::AlignTop, shown);
}

void installCjkFaces() {
    const QString face = QStringLiteral("宋体");
    const QStringList installed = {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};
    // The substitution list is rewritten only when it differs, so repeated calls leave it
    // unchanged.
    if (QFont::substitutes(face) != installed) {
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, installed);
    }
}

// 0x0000FF gives pure red and 0xFF0000 gives pure blue.
QColor colourFromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace varnot
