/*
 * Paints an X̄ or R chart into an image. chartScale picks a plotting area inside fixed margins and
 * a value range holding every point and limit, and ChartScale::at maps a batch and value to a
 * pixel. chartImage draws the frame and title, then the stepped centre and limit lines, the joined
 * points with marks on those beyond a limit, the right-hand limit figures and the range figures.
 * Last come the batch names that subgroupLabels fits under the plot. The accessors choose the mean
 * or range fields of a point by ChartKind.
 */
#include "statistics/chart_image.h"

#include "acquisition/plot_surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnot {

namespace {

// Margins around the plotting area in pixels. The right one leaves room for the "UCL 12.34"
// figures, and the bottom one for a row of names.
constexpr int kLeft = 56, kRight = 96, kTop = 22, kBottom = 30;
constexpr int kNamePixels = 11, kNameGap = 6;

QFont chartFont(int pixels) {
    installCjkFaces();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    return font;
}

double value(const ChartPoint& p, ChartKind kind) {
    return kind == ChartKind::Means ? p.mean : p.range;
}
double lower(const ChartPoint& p, ChartKind kind) {
    return kind == ChartKind::Means ? p.meanLower : p.rangeLower;
}
double upper(const ChartPoint& p, ChartKind kind) {
    return kind == ChartKind::Means ? p.meanUpper : p.rangeUpper;
}
// The means chart has one centre line, the grand mean, for every point. The range chart's centre
// is per point, which is why its line can step.
double centre(const XbarRChart& c, const ChartPoint& p, ChartKind kind) {
    return kind == ChartKind::Means ? c.grandMean : p.rangeCentre;
}
bool out(const ChartPoint& p, ChartKind kind) {
    return kind == ChartKind::Means ? p.meanOut : p.rangeOut;
}

QString figure(double v) {
    return QString::number(v, 'f', 2);
}

}  // namespace

// Names are placed in two passes: points beyond a limit first, so they claim room before the rest.
// A name is dropped once it would overlap one already placed.
std::vector<SubgroupLabel> subgroupLabels(const XbarRChart& chart, ChartKind kind, const ChartScale& scale,
                                          const QStringList& names, int imageWidth) {
    const QFontMetricsF fm(chartFont(kNamePixels));
    std::vector<SubgroupLabel> placed;
    // A rectangle counts as free only with kNameGap/2 (3 px) of room on each side clear of every
    // name placed, so neighbouring names never touch.
    const auto clear = [&](const QRectF& rect) {
        const QRectF room = rect.adjusted(-kNameGap / 2.0, 0, kNameGap / 2.0, 0);
        return std::none_of(placed.begin(), placed.end(), [&](const SubgroupLabel& l) { return l.rect.intersects(room); });
    };
    // Under the point on the first row of names; a batch beyond a limit may take the second row,
    // and where both are taken its name goes above its point.
    const auto place = [&](const ChartPoint& p, bool beyond) {
        // A point whose subgroup has no name in names gets no label.
        if (p.subgroup < 0 || p.subgroup >= names.size()) return;
        const QString text = names[p.subgroup];
        const double width = fm.horizontalAdvance(text);
        const double x = scale.at(p.subgroup, 0).x();
        // Only a batch beyond a limit may try the second row. A normal name gets one try on the
        // first row and is otherwise skipped.
        for (int row = 0; row < (beyond ? 2 : 1); ++row) {
            QRectF rect(x - width / 2, scale.area.bottom() + 3 + row * fm.height(), width, fm.height());
            // Shifted, not clipped, at the image edges. A 40 px name centred at x = 10 moves to
            // span 0..40.
            if (rect.left() < 0) rect.moveLeft(0);
            if (rect.right() > imageWidth) rect.moveRight(imageWidth);
            if (clear(rect)) {
                placed.push_back({p.subgroup, text, rect, beyond});
                return;
            }
        }
        if (!beyond) return;
        // Both rows taken: the name goes 4 px above the point, clamped inside the plotting area so
        // it cannot cover the margins' figures.
        QRectF rect(x - width / 2, scale.at(p.subgroup, value(p, kind)).y() - 4 - fm.height(), width, fm.height());
        rect.moveLeft(std::clamp(rect.left(), double(scale.area.left()), std::max(double(scale.area.left()), scale.area.right() - width)));
        rect.moveTop(std::clamp(rect.top(), double(scale.area.top()), scale.area.bottom() - fm.height()));
        placed.push_back({p.subgroup, text, rect, beyond});
    };
    for (const ChartPoint& p : chart.points)
        if (out(p, kind)) place(p, true);
    for (const ChartPoint& p : chart.points)
        if (!out(p, kind)) place(p, false);
    return placed;
}

QPointF ChartScale::at(int batch, double v) const {
    // Each batch gets an equal slot and sits at the slot's middle. With area left 56, width 408
    // and count 4, batch 0 is at x = 56 + 0.5 × 102 = 107. high > low is needed here, and
    // chartScale's padding ensures it.
    const double x = area.left() + (batch + 0.5) * area.width() / std::max(count, 1);
    const double y = area.bottom() - (v - low) / (high - low) * area.height();
    return {x, y};
}

ChartScale chartScale(const XbarRChart& chart, ChartKind kind, int batches, QSize size) {
    ChartScale s;
    s.area = QRect(kLeft, kTop, std::max(size.width() - kLeft - kRight, 1),
                   std::max(size.height() - kTop - kBottom, 1));
    s.count = std::max(batches, 1);
    // An empty chart keeps low 0 and high 1, so at() stays defined.
    if (chart.empty()) return s;
    double lo = value(chart.points.front(), kind), hi = lo;
    for (const ChartPoint& p : chart.points) {
        lo = std::min({lo, value(p, kind), lower(p, kind)});
        hi = std::max({hi, value(p, kind), upper(p, kind)});
    }
    // 5% padding above and below. For lo 10 and hi 20 the scale runs 9.5..20.5. When every value
    // is equal (say all 0), the pad is 5% of the value but at least 1, giving −1..1.
    const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(hi) * 0.05, 1.0);
    s.low = lo - pad;
    s.high = hi + pad;
    return s;
}

QImage chartImage(const XbarRChart& chart, ChartKind kind, const QStringList& names, const QString& title, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const ChartScale s = chartScale(chart, kind, int(names.size()), size);
    QPainter painter(&image);
    painter.setFont(chartFont(12));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(kLeft, kTop - 7), title);
    painter.drawRect(s.area.adjusted(0, 0, -1, -1));
    if (chart.empty()) return image;

    // Clipped to the plotting area while lines are drawn, so lines and marks stay inside the
    // frame. Clipping is turned off before the margin text.
    painter.setClipRect(s.area);
    // A line through a value per point, as steps: a new corner only where the value changes.
    const auto stepped = [&](auto of) {
        // half is half a batch slot. Every corner sits on a slot boundary, so a centre or limit
        // changes exactly between two batches. The line starts at the first slot's left edge and
        // ends at the last slot's right edge.
        QPolygonF line;
        const double half = 0.5 * s.area.width() / s.count;
        for (const ChartPoint& p : chart.points) {
            const QPointF at = s.at(p.subgroup, of(p));
            if (line.isEmpty()) {
                line << QPointF(at.x() - half, at.y());
            } else if (line.last().y() != at.y()) {
                line << QPointF(at.x() - half, line.last().y()) << QPointF(at.x() - half, at.y());
            }
        }
        const QPointF end = s.at(chart.points.back().subgroup, of(chart.points.back()));
        line << QPointF(end.x() + half, end.y());
        return line;
    };
    painter.setPen(QPen(kChartCentre, 1));
    painter.drawPolyline(stepped([&](const ChartPoint& p) { return centre(chart, p, kind); }));
    painter.setPen(QPen(kChartLimit, 1, Qt::DashLine));
    painter.drawPolyline(stepped([&](const ChartPoint& p) { return upper(p, kind); }));
    painter.drawPolyline(stepped([&](const ChartPoint& p) { return lower(p, kind); }));

    QPolygonF points;
    points.reserve(qsizetype(chart.points.size()));
    for (const ChartPoint& p : chart.points) points << s.at(p.subgroup, value(p, kind));
    painter.setPen(QPen(kChartLine, 1));
    painter.drawPolyline(points);
    // A beyond-limit point gets a 5×5 square centred on it. The −2 offset places the point at the
    // square's middle pixel.
    for (std::size_t i = 0; i < chart.points.size(); ++i)
        if (out(chart.points[i], kind))
            painter.fillRect(QRectF(points[qsizetype(i)] - QPointF(2, 2), QSizeF(5, 5)), kChartOut);

    // The figures of the last batch's limits at the right, the value range at the left.
    painter.setClipping(false);
    painter.setPen(Qt::black);
    const ChartPoint& last = chart.points.back();
    const int textX = s.area.right() + 4;
    // A label too close to one drawn already (limits that nearly meet) is left out; the centre
    // line's comes first.
    std::vector<double> taken;
    // Labels are placed at the last batch's values. One within 12 px of a label already drawn is
    // skipped, and since CL is drawn first it is always kept. The +4 puts the text baseline about
    // level with the line.
    const auto label = [&](const QString& name, double v) {
        const double y = s.at(last.subgroup, v).y();
        for (double t : taken)
            if (std::abs(t - y) < 12) return;
        taken.push_back(y);
        painter.drawText(QPointF(textX, y + 4), name + QStringLiteral(" ") + figure(v));
    };
    label(QStringLiteral("CL"), centre(chart, last, kind));
    label(QStringLiteral("UCL"), upper(last, kind));
    label(QStringLiteral("LCL"), lower(last, kind));
    // The left margin shows the scale's own ends, padding included, right-aligned against the
    // frame.
    painter.drawText(QRect(0, s.area.top() - 6, kLeft - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                     figure(s.high));
    painter.drawText(QRect(0, s.area.bottom() - 6, kLeft - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                     figure(s.low));

    // The batches' names under their points, those beyond a limit in the marks' colour.
    painter.setFont(chartFont(kNamePixels));
    // Each name also gets a 2 px tick below the frame at its batch's x, tying the name to its
    // slot.
    for (const SubgroupLabel& l : subgroupLabels(chart, kind, s, names, size.width())) {
        painter.setPen(l.out ? kChartOut : QColor(Qt::black));
        painter.drawText(l.rect, Qt::AlignCenter | Qt::TextDontClip, l.text);
        const double x = s.at(l.batch, 0).x();
        painter.drawLine(QPointF(x, s.area.bottom()), QPointF(x, s.area.bottom() + 2));
    }
    return image;
}

}  // namespace varnot
