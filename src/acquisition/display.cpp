/*
 * Redraws whole curves from the stored samples when a plot's time scale changes. It also turns
 * mouse positions into readout text, plans and renders image exports, and draws the A, B and C
 * point marks. autoswpic doubles the zoom factor hxfd of a channel plot, or hxfd16 of the combined
 * plots, once the sample count passes the plot's width. Each rescale saves the plot's marks, calls
 * zb or zb16, redraws the curves and then restores the marks. samplePath reduces each curve to at
 * most a few points per pixel column, so the cost of a redraw follows the plot's width rather than
 * the curve's length.
 */
#include "acquisition/display.h"
#include "acquisition/plot_colours.h"

#include "acquisition/plot_picture.h"
#include "acquisition/sampling.h"
#include "common/text_number.h"
#include "ui_text/ui_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnot {
namespace {

using namespace plot_colours;

QString readoutText(double V, double I, double t) {
    return uiText(QStringLiteral("鼠标点：%1V, %2mA %3S "))
        .arg(formatNumber(V, u"0.0"), formatNumber(I, u"##0.0"), formatNumber(t, u"0"));
}

// The pixel path of samples 1..last of one curve, after a start point: x = x0 + k * dx (plot
// units), y = yOf(value), where yOf falls as the value rises. Where several samples share a pixel
// column only the column's first, highest, lowest and last points are kept, found from the
// samples' own minimum and maximum, so the cost of a long curve follows the plot's width.
template <typename YOf>
const std::vector<QPoint>& samplePath(QPointF start, const std::vector<float>& v, int last, double x0, double dx,
                                      YOf yOf) {
    // The buffer is reused between calls. The returned reference stays valid only until the next
    // call on the same thread, so each caller hands it straight to pixelPath.
    thread_local std::vector<QPoint> path;
    path.clear();
    path.push_back(QPoint(PlotSurface::px(start.x()), PlotSurface::px(start.y())));
    const auto px = [](double u) { return PlotSurface::px(u); };
    // When samples lie at least half a pixel apart, each sample gets its own point.
    if (dx >= kUnitsPerPixel / 2) {
        for (int k = 1; k <= last; ++k) path.emplace_back(px(x0 + k * dx), px(yOf(v[k])));
        return path;
    }
    int k = 1;
    while (k <= last) {
        const int col = px(x0 + k * dx);
        // Samples of this column: px(x) == col while x < (col + 0.5) pixels.
        int end = static_cast<int>(std::ceil(((col + 0.5) * kUnitsPerPixel - x0) / dx)) - 1;
        end = std::clamp(end, k, last);
        while (end < last && px(x0 + (end + 1) * dx) == col) ++end;
        while (end > k && px(x0 + end * dx) != col) --end;
        float lo = v[k], hi = v[k];
        for (int j = k + 1; j <= end; ++j) {
            lo = std::min(lo, v[j]);
            hi = std::max(hi, v[j]);
        }
        const int first = px(yOf(v[k])), final = px(yOf(v[end]));
        const int top = px(yOf(hi)), bottom = px(yOf(lo));
        path.emplace_back(col, first);
        // Points equal to ones already added are skipped, so a column contributes between one and
        // four points.
        if (top != first && top != final) path.emplace_back(col, top);
        if (bottom != first && bottom != final && bottom != top) path.emplace_back(col, bottom);
        if (final != first) path.emplace_back(col, final);
        k = end + 1;
    }
    return path;
}

void drawChannelCurve(Live& live, int ch, int last, bool withMarks);

}  // namespace

// Doubles the factor, capped at 32. A factor below the minimum also jumps to 32. For example, 1
// becomes 2, 16 becomes 32, and 32 stays 32.
float nextZoom(float factor, float minimum) {
    if (factor < minimum || factor >= 32) return 32;
    return factor * 2;
}

// The channel plot holds 320·hxfd samples and the combined plots 240·hxfd16. With hxfd 1, sample
// 321 doubles hxfd to 2. At most one rescale happens per call, and the channel plot goes first. A
// stopped channel triggers neither kind.
Rescale autoswpic(Live& live, int ch) {
    ConsoleState& s = live.s;
    Plots& plots = live.plots;
    if (s.chStopped[ch]) return Rescale::None;
    if (s.n > 320 * plots.hxfd[ch]) {
        plots.hxfd[ch] = nextZoom(plots.hxfd[ch], kHxfdMin);
        rescaleChannelPlot(live, ch, std::min(s.n - 1, kLastSample));
        return Rescale::Channel;
    }
    if (s.n > 240 * plots.hxfd16) {
        plots.hxfd16 = nextZoom(plots.hxfd16, kHxfd16Min);
        std::array<std::vector<PlotSurface::Mark>, 3> marks;
        for (int p = 0; p < 3; ++p) {
            marks[std::size_t(p)] = plots.TV16[p]->marks();
            zb16(plots, s, p);
        }
        redrawGroupCurves(live);
        for (int p = 0; p < 3; ++p) plots.TV16[p]->redrawMarks(marks[std::size_t(p)]);
        return Rescale::Groups;
    }
    return Rescale::None;
}

// s.n is the next sample index, so the last stored sample is s.n − 1.
void redrawChannelCurve(Live& live, int ch) { redrawChannelCurve(live, ch, std::min(live.s.n - 1, kLastSample)); }

void rescaleChannelPlot(Live& live, int ch, int last) {
    PlotSurface& own = *live.plots.TV[ch];
    const std::vector<PlotSurface::Mark> marks = own.marks();
    zb(live.plots, live.s, ch);
    // The curve is drawn without its marks because the saved marks are restored right after.
    drawChannelCurve(live, ch, last, false);
    own.redrawMarks(marks);
}

void redrawChannelCurve(Live& live, int ch, int last) { drawChannelCurve(live, ch, last, true); }

void rescaleCombinedPlots(Live& live, const PerChannel<int>& last) {
    std::array<std::vector<PlotSurface::Mark>, 3> marks;
    for (int p = 0; p < 3; ++p) {
        marks[std::size_t(p)] = live.plots.TV16[p]->marks();
        zb16(live.plots, live.s, p);
    }
    redrawCombinedCurves(live, last);
    for (int p = 0; p < 3; ++p) live.plots.TV16[p]->redrawMarks(marks[std::size_t(p)]);
}

namespace {

void drawChannelCurve(Live& live, int ch, int last, bool withMarks) {
    const ConsoleState& s = live.s;
    const Curves& c = live.curves;
    PlotSurface& own = *live.plots.TV[ch];
    const float hx = live.plots.hxfd[ch];
    const double refV = referenceVoltage(s, ch);
    last = std::min(last, kLastSample);
    if (last < 1) return;
    // Successive samples are 12.5/hx plot units apart on a channel plot.
    const double dx = 12.5 / hx;
    own.pixelPath(samplePath({400, 3600}, c.V[ch], last, 400, dx, [refV](float V) { return yChannelVoltage(V, refV); }),
                  kRed, 1);
    if (live.currentVisible)
        own.pixelPath(samplePath({400, 3600}, c.I[ch], last, 400, dx, [](float I) { return (0.9 - I / 20.0) * 4000; }),
                      kBlue, 2);
    if (!withMarks) return;
    // Characteristic marks: point A of a TV test, the first spark of an electrolyte test.
    const auto mark = [&](int k, const QString& label) {
        if (k < 1 || k > last) return;
        const double x = xChannel(k, hx), y = yChannelVoltage(c.V[ch][k], refV);
        own.line(x, 3600, x, y, kBlack, 1, LineStyle::Dotted);
        if (!label.isEmpty()) own.text(x, y, label, kBlack);
    };
    if (s.kind[ch] == TestKind::TV) {
        // The rise time field holds the sample index of point A, and Spark1Time holds that of the
        // first spark.
        const Int16Result tr = toInt16(s.field(Field::RiseTime, ch));
        if (tr.ok()) mark(tr.value, QStringLiteral("A点"));
    } else if (s.kind[ch] == TestKind::Electrolyte) {
        const Int16Result t1 = toInt16(s.field(Field::Spark1Time, ch));
        if (t1.ok()) mark(t1.value, QString());
    }
}

}  // namespace

void redrawGroupCurves(Live& live) {
    const ConsoleState& s = live.s;
    const int last = std::min(s.n - 1, kLastSample);
    if (last < 1) return;
    // Samples after a channel's end are not drawn again.
    PerChannel<int> ends{};
    // Each channel is drawn to its end, but at least to sample 1. Channels outside firstCh..lastCh
    // keep 0 and are skipped.
    for (int ch = s.firstCh; ch <= s.lastCh; ++ch) ends[ch] = std::min(last, std::max(1, live.view.tEnd[ch]));
    redrawCombinedCurves(live, ends);
}

void redrawCombinedCurves(Live& live, const PerChannel<int>& last) {
    const ConsoleState& s = live.s;
    const Curves& c = live.curves;
    Plots& plots = live.plots;
    const float hx = plots.hxfd16;
    // Every curve is scaled by the reference its plot's axis is labelled with.
    const double allRef = axisReference(s, 2);
    const auto yAll = [allRef](float V) { return yAllVoltage(V, allRef); };
    for (int ch = 0; ch < kChannels; ++ch) {
        const int end = std::min(last[ch], kLastSample);
        if (end < 1) continue;
        const double groupRef = axisReference(s, groupOf(ch));
        PlotSurface& gp = *plots.TV16[groupOf(ch)];
        // Combined plots use 50/hx units per sample, four times the spacing of a channel plot.
        const double dx = 50.0 / hx;
        const double gx0 = 400.0 * (ch % 3 + 1), ax0 = 400.0 * (ch + 1);
        const auto yGroup = [groupRef](float V) { return yGroupVoltage(V, groupRef); };
        gp.pixelPath(samplePath({gx0, 4000}, c.V[ch], end, gx0, dx, yGroup), groupColour(ch), 1);
        // The first segment of channels 4-6 takes their all-channel colour.
        if (ch >= 3) gp.line(gx0, 4000, xGroup(ch, 1, hx), yGroup(c.V[ch][1]), allColour(ch));
        plots.TV16[2]->pixelPath(samplePath({ax0, 8000}, c.V[ch], end, ax0, dx, yAll), allColour(ch), 1);
        // Label positions are updated only when there are at least two samples.
        if (end >= 2) {
            plots.groupLabel[ch] = QPointF(xGroup(ch, end, hx), yGroup(c.V[ch][end]));
            plots.allLabel[ch] = QPointF(xAll(ch, end, hx), yAll(c.V[ch][end]));
        }
    }
}

std::optional<QString> channelReadout(double x, double y, double refV, float hxfd) {
    if (x < 400 || x > 4500 || y < 0 || y > 4000) return std::nullopt;
    // The inverse of the channel plot's x spacing: with hxfd 1, x = 800 reads as 32 s. With y =
    // 1600 the share is 0.5, which reads as 0.75·refV and 10 mA.
    const double t = (x - 400) * 32 * hxfd / 400;
    const double share = 1 - (y + 400) / 4000;
    return readoutText(refV * share * 1.5, share * 20, t);
}

std::optional<QString> groupReadout(int p, double x, double y, double R, float hxfd16) {
    const double H = p == 2 ? 8000 : 4000;
    const double yMax = p == 2 ? 8000 : 4400;
    if (x < 400 || x > 13200 || y < 0 || y > yMax) return std::nullopt;
    // The inverse of the combined plots' spacing of 50/hxfd16 units per sample. The all-channel
    // plot is 8000 units high, and a group plot 4000.
    const double t = (x - 400) * 8 * hxfd16 / 400;
    const double share = 1 - y / H;
    return readoutText(R * share * 1.5, share * 20, t);
}

double groupReadoutReference(const ConsoleState& s, int p) {
    if (p < 2) return referenceVoltage(s, 2 * p + 1, s.kind[p + 2]);
    const double r4 = referenceVoltage(s, 3, s.kind[4]);
    const double r1 = referenceVoltage(s, 0, s.kind[2]);
    // The all-channel readout uses the larger of the two references.
    return r1 > r4 ? r1 : r4;
}

// Plans one image per channel in firstCh..lastCh and then one for each of the three combined
// plots. The unused index is −1: the combined index for a channel image, and the channel for a
// combined image.
std::vector<ExportItem> exportPlan(const ConsoleState& s, const Plots& plots, const QDate& today) {
    // The date in the names uses dashes: a short date with slashes would name folders.
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    std::vector<ExportItem> items;
    for (int ch = s.firstCh; ch <= s.lastCh; ++ch)
        items.push_back({plots.TV[ch].get(), date + QStringLiteral("-TV") + QString::number(ch + 1) + QStringLiteral(".bmp"),
                         ch, -1});
    for (int p = 0; p < 3; ++p)
        items.push_back({plots.TV16[p].get(), date + QStringLiteral("-TV16-") + QString::number(p) + QStringLiteral(".bmp"),
                         -1, p});
    return items;
}

QImage exportImage(const Live& live, const ExportItem& item, QSize size) {
    // An empty size means the on-screen surface's current size. The image is rendered afresh from
    // the stored curves up to drawnTo, not copied from the surface.
    if (size.isEmpty()) size = item.surface->image().size();
    const PlotPicture picture =
        item.channel >= 0
            ? channelPicture(live.s, live.curves, item.channel, live.plots.drawnTo[item.channel], live.currentVisible)
            : combinedPicture(live.s, live.curves, item.combined, live.plots.drawnTo);
    return pictureImage(picture, size);
}

bool writeImage(const QImage& image, const QString& fileName) {
    // A ".png" name in any letter case is saved as PNG; any other name is saved as BMP, whatever
    // its extension.
    const bool png = fileName.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    return image.save(fileName, png ? "PNG" : "BMP");
}

void drawPointA(Live& live, int ch, int k) {
    PlotSurface& group = *live.plots.TV16[groupOf(ch)];
    const double xg = xGroup(ch, k, live.plots.hxfd16);
    const double yg = live.curves.yGrp[ch];
    {
        const PlotSurface::Lane lane(group, xGroup(ch, 0, live.plots.hxfd16));
        // The tick on the group plot is in the channel's group colour for channels 1-3 and black
        // for channels 4-6.
        group.line(xg, yg - 100, xg, yg + 100, ch < 3 ? groupColour(ch) : kBlack);
        group.text(xg, live.curves.yTV[ch] + 200, QStringLiteral("A点"), kBlack);
    }
    const double xa = xAll(ch, k, live.plots.hxfd16);
    const double ya = live.curves.yAll[ch];
    {
        const PlotSurface::Lane lane(*live.plots.TV16[2], xAll(ch, 0, live.plots.hxfd16));
        live.plots.TV16[2]->line(xa, ya - 100, xa, ya + 100, kRed);
    }
    const QPointF at = markPointAC(live, ch, k);
    live.plots.TV[ch]->text(at.x(), at.y(), QStringLiteral("A点"), kBlack);
}

void drawEndMarks(Live& live, int ch) {
    const int tk = live.view.endSample[ch];
    PlotSurface& own = *live.plots.TV[ch];
    if (live.s.kind[ch] == TestKind::TV) {
        // Point B lies at the sample of the voltage peak and point C at the end sample.
        const QPointF b = markPointB(live, ch, static_cast<int>(live.view.tVmax[ch]));
        own.text(b.x(), b.y(), QStringLiteral("B点"), kBlack);
    }
    const QPointF c = markPointAC(live, ch, tk);
    own.text(c.x(), c.y(), QStringLiteral("C点"), kBlack);
    // The end's line on the channel's group plot: dotted black from the time axis to the newest point.
    PlotSurface& group = *live.plots.TV16[groupOf(ch)];
    const PlotSurface::Lane lane(group, xGroup(ch, 0, live.plots.hxfd16));
    const double x = xGroup(ch, tk, live.plots.hxfd16);
    group.line(x, 4000, x, live.curves.yGrp[ch], kBlack, 1, LineStyle::Dotted);
    if (live.s.kind[ch] == TestKind::Electrolyte)
        group.text(x, live.curves.yTV[ch], uiText(QStringLiteral("%1C点")).arg(QString::number(ch + 1)), kBlack);
}

}  // namespace varnot
