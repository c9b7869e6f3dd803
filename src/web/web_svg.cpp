/*
 * Builds the web view's SVG drawings as text. Small helpers write numbers with one decimal,
 * colours as #rrggbb, and text, line and polyline elements with their texts escaped; curveSvg and
 * chartSvg join them into whole drawings. axisTicks picks the round tick values that both drawings
 * put on their axes. curveSvg places sample j at an even share of the width and each value against
 * a full scale. chartSvg takes its area and scale from chartScale, then draws the stepped centre
 * and limit lines, the series, one marker per point and labels at the right.
 */
#include "web/web_svg.h"

#include "report/certificate_layout.h"
#include "ui_text/ui_text.h"
#include "web/web_escape.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace varnot::web {

namespace {

// Every coordinate is written with one decimal, so 47.96 becomes "48.0".
QString num(double v) { return QString::number(v, 'f', 1); }

QString colourText(QColor c) { return c.name(QColor::HexRgb); }

// The viewBox equals the pixel size, so one unit is one pixel. QString::arg fills every "%1" and
// "%2" it finds, so width and height each go in twice. The label is escaped because it is an
// attribute value.
QString svgOpen(int width, int height, const QString& label) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                          "role=\"img\" aria-label=\"%3\" font-family=\"sans-serif\" font-size=\"11\">")
        .arg(width)
        .arg(height)
        .arg(escaped(label));
}

// The anchor is written unescaped, so it must be a plain keyword ("start", "middle", "end"); the
// content is escaped.
QString text(double x, double y, const QString& content, const char* anchor = "start") {
    return QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\">%4</text>")
        .arg(num(x), num(y), QString::fromLatin1(anchor), escaped(content));
}

QString line(QPointF a, QPointF b, const QString& stroke, const char* extra = "") {
    return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\"%6/>")
        .arg(num(a.x()), num(a.y()), num(b.x()), num(b.y()), stroke, QString::fromLatin1(extra));
}

// Points are written as "x,y x,y …"; the reserve guesses about 12 characters a point. `extra` goes
// into the element as it is, so it must already be valid attribute text.
QString polyline(const std::vector<QPointF>& points, const QString& stroke, const char* extra = "") {
    QString p = QStringLiteral("<polyline fill=\"none\" stroke=\"") + stroke + QStringLiteral("\" points=\"");
    p.reserve(p.size() + qsizetype(points.size()) * 12 + 64);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) p += u' ';
        p += num(points[i].x());
        p += u',';
        p += num(points[i].y());
    }
    return p + u'"' + QString::fromLatin1(extra) + QStringLiteral("/>");
}

// Up to six significant digits and no trailing zeros, so 0.5 shows as "0.5" and 300 as "300".
QString tickText(double v) {
    return QString::number(v, 'g', 6);
}

}  // namespace

std::vector<double> axisTicks(double low, double high, int wanted) {
    std::vector<double> ticks;
    // An empty, reversed or infinite range, or fewer than one tick wanted, gives no ticks, and the
    // caller then draws none.
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || wanted < 1) return ticks;
    const double rough = (high - low) / wanted;
    // power is the power of ten at or below the rough step. For 0 to 300 with 5 wanted: rough is
    // 60 and power is 10; steps 10 and 20 are below 45, so 50 is taken, giving 0, 50, … 300.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        // A step a little finer than asked for rather than one far coarser.
        if (step >= 0.75 * rough) break;
    }
    // The first tick is the first multiple of step at or above low. The tiny allowance past high
    // keeps the last tick after the repeated additions drift. A value within that tolerance of
    // zero becomes exactly 0, so its label reads "0".
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

QString curveSvg(const std::vector<double>& values, int samples, double vf, const QString& caption, QColor colour) {
    constexpr int kWidth = 300, kHeight = 220;
    // The margins leave 48 px on the left for tick labels, 22 at the top for the caption, 12 on
    // the right and 40 below for the time ticks and axis title, so the area is 240 × 158.
    const QRectF area(48, 22, kWidth - 48 - 12, kHeight - 22 - 40);
    QString svg = svgOpen(kWidth, kHeight, caption);
    svg.reserve(8192);
    svg += text(area.left(), 14, caption);
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"#000\"/>")
               .arg(num(area.left()), num(area.top()), num(area.width()), num(area.height()));
    // The scale of the certificate's curve areas: 1.5 × VF at the top, else the highest value.
    double full = 1.5 * vf;
    // A VF of 100 gives a full scale of 150. A VF that is zero, negative or not finite falls back
    // to the highest value, and to 1 when no value is positive, so the divisions below never
    // divide by zero.
    if (!(full > 0) || !std::isfinite(full)) {
        full = 0;
        for (double v : values) full = std::max(full, v);
        if (!(full > 0)) full = 1;
    }
    // across counts the intervals between samples. With 201 samples, value 200 lands on the right
    // edge. A count of 0 or 1 still gives 1, which keeps the division defined.
    const int across = std::max(samples - 1, 1);
    for (double v : axisTicks(0, full, 5)) {
        const double y = area.bottom() - v / full * area.height();
        svg += line({area.left() - 4, y}, {area.left(), y}, QStringLiteral("#000"));
        svg += line({area.left(), y}, {area.right(), y}, QStringLiteral("#ddd"));
        svg += text(area.left() - 6, y + 4, tickText(v), "end");
    }
    // Time ticks run in seconds from 0 to across, on the same share of the width as the points.
    for (double t : axisTicks(0, across, 5)) {
        const double x = area.left() + t / across * area.width();
        svg += line({x, area.bottom()}, {x, area.bottom() + 4}, QStringLiteral("#000"));
        svg += text(x, area.bottom() + 16, tickText(t), "middle");
    }
    svg += text(area.center().x(), kHeight - 6, uiText(QStringLiteral("时间(S)")), "middle");
    svg += QStringLiteral("<text x=\"12\" y=\"%1\" text-anchor=\"middle\" transform=\"rotate(-90 12 %1)\">%2</text>")
               .arg(num(area.center().y()), escaped(uiText(QStringLiteral("电压(V)"))));
    std::vector<QPointF> points;
    points.reserve(values.size());
    // Only the height is clamped: a value above full or below 0 is drawn on the area's top or
    // bottom edge.
    for (std::size_t j = 0; j < values.size(); ++j)
        points.emplace_back(area.left() + area.width() * double(j) / across,
                            area.bottom() - std::clamp(values[j] / full, 0.0, 1.0) * area.height());
    // One point makes no line, so a curve of fewer than two values leaves just the frame, ticks
    // and axis titles.
    if (points.size() >= 2) svg += polyline(points, colourText(colour), " stroke-width=\"1.5\"");
    return svg + QStringLiteral("</svg>");
}

namespace {

// These pick the means or the ranges fields by kind, so one drawing serves both charts. The means
// centre is the chart's single grand mean, while the range centre is read per point.
double valueOf(const ChartPoint& p, ChartKind kind) { return kind == ChartKind::Means ? p.mean : p.range; }
double lowerOf(const ChartPoint& p, ChartKind kind) { return kind == ChartKind::Means ? p.meanLower : p.rangeLower; }
double upperOf(const ChartPoint& p, ChartKind kind) { return kind == ChartKind::Means ? p.meanUpper : p.rangeUpper; }
double centreOf(const XbarRChart& c, const ChartPoint& p, ChartKind kind) {
    return kind == ChartKind::Means ? c.grandMean : p.rangeCentre;
}
bool outOf(const ChartPoint& p, ChartKind kind) { return kind == ChartKind::Means ? p.meanOut : p.rangeOut; }

}  // namespace

QString chartSvg(const XbarRChart& chart, ChartKind kind, const QStringList& serials, const QString& title) {
    constexpr int kWidth = 720, kHeight = 240;
    const int batches = int(serials.size());
    const ChartScale s = chartScale(chart, kind, batches, QSize(kWidth, kHeight));
    const QRectF area(s.area);
    QString svg = svgOpen(kWidth, kHeight, title);
    svg += text(area.left(), area.top() - 7, title);
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"#000\"/>")
               .arg(num(area.left()), num(area.top()), num(area.width()), num(area.height()));
    // An empty chart gets only its frame and title. Everything below reads chart.points.back(),
    // which needs at least one point.
    if (chart.empty()) return svg + QStringLiteral("</svg>");
    for (double v : axisTicks(s.low, s.high, 4)) {
        const double y = s.at(0, v).y();
        svg += line({area.left() - 4, y}, {area.left(), y}, QStringLiteral("#000"));
        svg += text(area.left() - 6, y + 4, tickText(v), "end");
    }
    // Centre and limits as steps: a new corner only where the subgroup size changes them.
    const double half = 0.5 * area.width() / s.count;
    const auto stepped = [&](auto of) {
        std::vector<QPointF> out;
        for (const ChartPoint& p : chart.points) {
            const QPointF at = s.at(p.subgroup, of(p));
            if (out.empty()) {
                out.emplace_back(at.x() - half, at.y());
            } else if (out.back().y() != at.y()) {
                out.emplace_back(at.x() - half, out.back().y());
                out.emplace_back(at.x() - half, at.y());
            }
        }
        // The line closes half a slot past the last point, at that point's level.
        const QPointF end = s.at(chart.points.back().subgroup, of(chart.points.back()));
        out.emplace_back(end.x() + half, end.y());
        return out;
    };
    svg += polyline(stepped([&](const ChartPoint& p) { return centreOf(chart, p, kind); }), colourText(kChartCentre));
    svg += polyline(stepped([&](const ChartPoint& p) { return upperOf(p, kind); }), colourText(kChartLimit),
                    " stroke-dasharray=\"4 3\"");
    svg += polyline(stepped([&](const ChartPoint& p) { return lowerOf(p, kind); }), colourText(kChartLimit),
                    " stroke-dasharray=\"4 3\"");
    std::vector<QPointF> points;
    for (const ChartPoint& p : chart.points) points.push_back(s.at(p.subgroup, valueOf(p, kind)));
    svg += polyline(points, colourText(kChartLine));
    for (std::size_t i = 0; i < chart.points.size(); ++i) {
        const ChartPoint& p = chart.points[i];
        // A point whose subgroup has no serial gets an empty name in its hover title.
        const QString name = p.subgroup < batches ? serials[p.subgroup] : QString();
        // A point out of limits is drawn larger (radius 3.5 rather than 2) in kChartOut. Its
        // <title> gives the serial and the value to two decimals.
        svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"><title>%5 %6</title></circle>")
                   .arg(num(points[i].x()), num(points[i].y()), outOf(p, kind) ? QStringLiteral("3.5") : QStringLiteral("2"),
                        colourText(outOf(p, kind) ? kChartOut : kChartLine), escaped(name),
                        QString::number(valueOf(p, kind), 'f', 2));
    }
    const ChartPoint& last = chart.points.back();
    std::vector<double> taken;
    // A label closer than 12 px to one already placed is skipped. Because the calls run CL, UCL,
    // LCL, crowded limits give way to the centre, and LCL gives way to UCL.
    const auto label = [&](const char* name, double v) {
        const double y = s.at(last.subgroup, v).y();
        for (double t : taken)
            if (std::abs(t - y) < 12) return;
        taken.push_back(y);
        svg += text(area.right() + 4, y + 4, QString::fromLatin1(name) + u' ' + QString::number(v, 'f', 2));
    };
    label("CL", centreOf(chart, last, kind));
    label("UCL", upperOf(last, kind));
    label("LCL", lowerOf(last, kind));
    return svg + QStringLiteral("</svg>");
}

}  // namespace varnot::web
