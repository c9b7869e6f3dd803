/*
 * Turns stored curves into resolution-independent plot pictures and paints them. channelPicture
 * and combinedPicture gather a PlotPicture from the console fields and curves. layoutOf derives
 * the inner rectangle and the time, voltage and current scales from the label font size.
 * paintPicture draws grid, labels, units, curves and marks against that layout. pictureInside and
 * pictureImage reuse the same layout, so positions computed from one line up with what the other
 * paints.
 */
#include "acquisition/plot_picture.h"

#include "acquisition/plot_axes.h"
#include "acquisition/plot_surface.h"
#include "acquisition/sampling.h"
#include "common/text_number.h"
#include "ui_text/ui_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace varnot {
namespace {

// These captions pass through uiText when painted, so they read in the console's language.
const char kVoltCaption[] = "电压(V)";
const char kCurrentCaption[] = "电流(mA)";
const char kTimeCaption[] = "时间(s)";

// A scale: its step and its top, a whole number of steps at or above the highest value.
struct Scale {
    double step = 1, top = 1;
    // The 1e-9 keeps rounding from losing a step: top 0.3 over step 0.1 gives 2.9999… and still
    // counts 3.
    int steps() const { return static_cast<int>(std::floor(top / step + 1e-9)); }
};

Scale scaleOf(double highest, int maxSteps) {
    Scale s;
    s.step = niceStep(highest, maxSteps);
    // The top is rounded up to whole steps, at least one. For example, highest 165 with 8 steps
    // gets step 50 and top 200, four steps.
    s.top = std::max(1, static_cast<int>(std::ceil(highest / s.step - 1e-9))) * s.step;
    return s;
}

QString label(double value, double step) {
    // As many decimals as the step needs: 0.5 V steps read "2.5", 20 V steps "40".
    int decimals = 0;
    // Counts decimals until step × 10^n is whole, at most three.
    for (double d = step; decimals < 3 && std::fabs(d - std::round(d)) > 1e-6; d *= 10) ++decimals;
    return QString::number(value, 'f', decimals);
}

QFont labelFont(double fontHeight) {
    installCjkFaces();
    QFont font(QStringLiteral("宋体"));
    // The pixel size is rounded and at least 1, so tiny font heights still make a usable font.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontHeight))));
    return font;
}

double widestLabel(const QFontMetricsF& fm, const Scale& s) {
    double w = 0;
    for (int j = 0; j <= s.steps(); ++j) w = std::max(w, fm.horizontalAdvance(label(j * s.step, s.step)));
    return w;
}

struct Layout {
    QRectF inside;
    Scale time, volts, amps;
};

Layout layoutOf(const QRectF& area, const PlotPicture& pic, double fh) {
    const QFontMetricsF fm(labelFont(fh));
    Layout l;
    // The voltage scale never spans zero. The current scale is built only when the picture has a
    // current axis.
    l.volts = scaleOf(std::max(pic.voltsTop, 1e-3), 8);
    if (pic.milliampsTop > 0) l.amps = scaleOf(pic.milliampsTop, 8);
    const double left = widestLabel(fm, l.volts) + 0.6 * fh;
    // The margins fit the widest label plus a gap. Without a current axis the right margin is a
    // fixed 1.2 font heights.
    const double right = pic.milliampsTop > 0 ? widestLabel(fm, l.amps) + 0.6 * fh : 1.2 * fh;
    const double width = std::max(area.width() - left - right, 1.0);
    // Time labels at least four label widths apart.
    const int timeSteps = std::clamp(static_cast<int>(width / (4.5 * fh)), 2, 10);
    // The time axis ends at the last second, so the whole curve spans the plot; whole seconds.
    l.time.top = std::max(pic.seconds, 1.0);
    // time.top is not rounded to a step, so the last grid line may fall short of the border. For
    // example, 137 s over 10 steps gives step 20 and labels up to 120, with the curve running to
    // the right edge.
    l.time.step = std::max(niceStep(l.time.top, timeSteps), 1.0);
    // The inner rectangle leaves 1.6 font heights at the top for captions. A further 2.8 below
    // hold the time labels and caption.
    l.inside = QRectF(area.left() + left, area.top() + 1.6 * fh, width, std::max(area.height() - 4.4 * fh, 1.0));
    return l;
}

}  // namespace

double niceStep(double span, int maxSteps) {
    // Zero, negative, NaN and infinite spans give step 1.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    maxSteps = std::max(maxSteps, 1);
    const double raw = span / maxSteps;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-9)) return m * power;
    return 10 * power;
}

std::vector<QPointF> samplePoints(const std::vector<float>& values, int last) {
    std::vector<QPointF> points;
    // Sample 0 is skipped. last is cut to the vector's last index, and a value below 1 yields no
    // points.
    last = std::min(last, static_cast<int>(values.size()) - 1);
    if (last < 1) return points;
    points.reserve(std::size_t(last));
    for (int k = 1; k <= last; ++k) points.emplace_back(k, values[std::size_t(k)]);
    return points;
}

PlotPicture channelPicture(const ConsoleState& s, const Curves& curves, int ch, int last, bool withCurrent) {
    PlotPicture pic;
    // last is clamped before the peak loop and the marks index V with it.
    last = std::clamp(last, 0, kLastSample);
    // An empty plot shows the first 100 s.
    pic.seconds = last >= 1 ? last : 100;
    const std::vector<float>& V = curves.V[ch];
    float peak = 0;
    for (int k = 1; k <= last; ++k) peak = std::max(peak, V[std::size_t(k)]);
    // For example, reference 400 V and peak 620 V give max(600, 651, 1) = 651.
    pic.voltsTop = std::max({1.5 * referenceVoltage(s, ch), 1.05 * double(peak), 1.0});
    if (last >= 1) pic.curves.push_back({QColor(Qt::red), false, samplePoints(V, last)});
    if (withCurrent) {
        pic.milliampsTop = 20;
        if (last >= 1) pic.curves.push_back({QColor(Qt::blue), true, samplePoints(curves.I[ch], last)});
    }
    const auto mark = [&](int k, const char* text) {
        // A mark outside 1..last is dropped, so a zero sample draws nothing. Its height is the
        // voltage at that sample.
        if (k >= 1 && k <= last) pic.marks.push_back({double(k), double(V[std::size_t(k)]), QString::fromUtf8(text)});
    };
    const auto sample = [&](Field f) { return toInt16(s.field(f, ch)).value; };
    const TestKind kind = s.kind[ch];
    const Field judgement = kind == TestKind::TV        ? Field::TvJudgement
                            : kind == TestKind::Leakage ? Field::LeakageJudgement
                                                        : Field::ElecJudgement;
    // Judged: 合格 or 不合格, not empty and not 待定 (a test still running or not ended).
    const QString verdict = s.field(judgement, ch).trimmed();
    const bool judged = !verdict.isEmpty() && verdict != QStringLiteral("待定");
    // TV tests mark A at the rise time and electrolyte tests at the first spark. A leakage test
    // gets only C, and only once judged.
    if (kind == TestKind::TV) mark(sample(Field::RiseTime), "A点");
    if (kind == TestKind::Electrolyte) mark(sample(Field::Spark1Time), "A点");
    if (judged && kind == TestKind::TV) mark(sample(Field::ReadoutTB), "B点");
    if (judged) mark(last, "C点");
    return pic;
}

PlotPicture combinedPicture(const ConsoleState& s, const Curves& curves, int p, const PerChannel<int>& last) {
    PlotPicture pic;
    float peak = 0;
    int longest = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        // Plots 0 and 1 take only their group's channels; plot 2 takes all six. Channels with
        // nothing drawn yet are skipped and do not stretch the time axis.
        if (p < 2 && groupOf(ch) != p) continue;
        const int end = std::clamp(last[ch], 0, kLastSample);
        if (end < 1) continue;
        longest = std::max(longest, end);
        for (int k = 1; k <= end; ++k) peak = std::max(peak, curves.V[ch][std::size_t(k)]);
        // Yellow does not read on white paper: a darker gold takes its place.
        QColor colour = p < 2 ? groupColour(ch) : allColour(ch);
        if (colour == QColor(Qt::yellow)) colour = QColor(200, 150, 0);
        pic.curves.push_back({colour, false, samplePoints(curves.V[ch], end)});
    }
    // The longest channel sets the time axis. Combined pictures carry no marks and no current
    // axis.
    pic.seconds = longest >= 1 ? longest : 100;
    pic.voltsTop = std::max({1.5 * axisReference(s, p), 1.05 * double(peak), 1.0});
    return pic;
}

QRectF pictureInside(const QRectF& area, const PlotPicture& picture, double fontHeight) {
    // Uses the same layout as paintPicture, so callers can place things over the curves.
    return layoutOf(area, picture, fontHeight).inside;
}

void paintPicture(QPainter& painter, const QRectF& area, const PlotPicture& pic, double fh) {
    const Layout l = layoutOf(area, pic, fh);
    const QRectF& in = l.inside;
    const QFont font = labelFont(fh);
    const QFontMetricsF fm(font);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    const auto xAt = [&](double seconds) { return in.left() + in.width() * seconds / l.time.top; };
    // Values map linearly, with 0 at the bottom and the scale's top at the inner top edge.
    const auto yAt = [&](double value, const Scale& s) { return in.bottom() - in.height() * value / s.top; };
    const int single = Qt::TextSingleLine | Qt::TextDontClip;

    // Grid and scale labels.
    const QPen grid(QColor(200, 200, 200), fh / 20);
    const QPen ink(Qt::black, fh / 14);
    for (int j = 0; j <= l.time.steps(); ++j) {
        const double x = xAt(j * l.time.step);
        painter.setPen(grid);
        // The line at 0 is left to the border rectangle drawn after the grid.
        if (j > 0) painter.drawLine(QPointF(x, in.top()), QPointF(x, in.bottom()));
        painter.setPen(ink);
        painter.drawLine(QPointF(x, in.bottom()), QPointF(x, in.bottom() + 0.25 * fh));
        painter.drawText(QRectF(x - 3 * fh, in.bottom() + 0.3 * fh, 6 * fh, 1.2 * fh), Qt::AlignHCenter | Qt::AlignTop | single,
                         label(j * l.time.step, l.time.step));
    }
    for (int j = 0; j <= l.volts.steps(); ++j) {
        const double y = yAt(j * l.volts.step, l.volts);
        painter.setPen(grid);
        if (j > 0) painter.drawLine(QPointF(in.left(), y), QPointF(in.right(), y));
        painter.setPen(ink);
        painter.drawText(QRectF(area.left(), y - 0.6 * fh, in.left() - area.left() - 0.3 * fh, 1.2 * fh),
                         Qt::AlignRight | Qt::AlignVCenter | single, label(j * l.volts.step, l.volts.step));
    }
    // Current labels sit at their own heights but get no grid lines; the grid follows the voltage
    // scale.
    if (pic.milliampsTop > 0)
        for (int j = 0; j <= l.amps.steps(); ++j) {
            const double y = yAt(j * l.amps.step, l.amps);
            painter.drawText(QRectF(in.right() + 0.3 * fh, y - 0.6 * fh, area.right() - in.right(), 1.2 * fh),
                             Qt::AlignLeft | Qt::AlignVCenter | single, label(j * l.amps.step, l.amps.step));
        }
    // The border is drawn after the grid so it lies over the grid lines.
    painter.drawRect(in);
    // Units: the voltage's over its axis, the current's over the right axis, the time's at the
    // right end under the time labels.
    // Over the axes themselves, so that plots side by side keep their captions apart.
    painter.drawText(QRectF(in.left() - 0.3 * fh, area.top(), area.width(), 1.4 * fh), Qt::AlignLeft | Qt::AlignTop | single,
                     uiText(QString::fromUtf8(kVoltCaption)));
    if (pic.milliampsTop > 0)
        painter.drawText(QRectF(area.left(), area.top(), in.right() + 0.3 * fh - area.left(), 1.4 * fh),
                         Qt::AlignRight | Qt::AlignTop | single, uiText(QString::fromUtf8(kCurrentCaption)));
    painter.drawText(QRectF(area.left(), in.bottom() + 1.6 * fh, in.right() - area.left(), 1.4 * fh),
                     Qt::AlignRight | Qt::AlignTop | single, uiText(QString::fromUtf8(kTimeCaption)));

    // Curves, clipped to the inside.
    painter.save();
    painter.setClipRect(in);
    for (const PictureCurve& c : pic.curves) {
        // A single point cannot make a polyline, so such curves are skipped.
        if (c.points.size() < 2) continue;
        const Scale& s = c.current ? l.amps : l.volts;
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(c.points.size()));
        for (const QPointF& pt : c.points) line << QPointF(xAt(pt.x()), yAt(pt.y(), s));
        painter.setPen(QPen(c.colour, fh / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
    }
    painter.restore();

    // Marks: the label right of its line, or left of it where it would leave the plot.
    for (const PictureMark& m : pic.marks) {
        // The height is clamped into the inner rectangle so the dotted line never leaves the plot.
        const double x = xAt(m.seconds), y = std::clamp(yAt(m.volts, l.volts), in.top(), in.bottom());
        painter.setPen(QPen(Qt::black, fh / 14, Qt::DotLine));
        painter.drawLine(QPointF(x, in.bottom()), QPointF(x, y));
        const QString text = uiText(m.text);
        const double w = fm.horizontalAdvance(text);
        double left = x + 0.2 * fh;
        if (left + w > in.right()) left = x - 0.2 * fh - w;
        left = std::max(left, in.left());
        // The label sits just above the point, kept within the inner rectangle's height.
        const double top = std::clamp(y - 1.3 * fh, in.top(), in.bottom() - 1.2 * fh);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left, top, w + fh, 1.2 * fh), Qt::AlignLeft | Qt::AlignTop | single, text);
    }
    painter.restore();
}

QImage pictureImage(const PlotPicture& picture, QSize size) {
    // The image is at least 1 × 1 pixel, filled white, with a 4-pixel margin on each side and
    // 11-pixel labels.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPicture(painter, QRectF(QPointF(4, 4), QSizeF(image.size()) - QSizeF(8, 8)), picture, 11);
    return image;
}

}  // namespace varnot
