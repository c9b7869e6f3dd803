// A plot as a picture for paper, PDF files and exported images: the whole curve across its time
// axis, with the axes, their scale labels and units, drawn with a painter at whatever resolution
// the device has (lines and texts, no bitmap). The on-screen plots are persistent bitmaps at a
// fixed zoom; a picture is made from the stored curves and always shows every sample.
#pragma once

#include "acquisition/curves.h"
#include "state/console_state.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace varnot {

struct PictureCurve {
    QColor colour;
    bool current = false;         // read against the current axis (mA) on the right, else volts
    std::vector<QPointF> points;  // (seconds, volts or milliamperes)
};

// A characteristic point: a dotted line from the time axis up to it and its label beside it.
struct PictureMark {
    double seconds = 0;
    double volts = 0;
    QString text;
};

struct PlotPicture {
    double seconds = 0;       // the time axis holds at least 0..seconds
    double voltsTop = 0;      // the voltage axis runs 0..voltsTop
    double milliampsTop = 0;  // the current axis on the right runs 0..milliampsTop; none when 0
    std::vector<PictureCurve> curves;
    std::vector<PictureMark> marks;
};

// The step of at most `maxSteps` scale steps over 0..span: 1, 2 or 5 times a power of ten.
double niceStep(double span, int maxSteps);

// Samples 1..last of a stored curve as points one second apart.
std::vector<QPointF> samplePoints(const std::vector<float>& values, int last);

// A channel's test as its plot shows it: samples 1..last of the voltage in red and, when asked,
// the current in blue against 0..20 mA; the voltage axis up to 1.5 × the channel's reference (or
// higher, so every sample is inside); the points A, B and C its fields name (rise time or first
// spark, the peak's sample of a TV test, and the end once the test is judged 合格 or 不合格).
PlotPicture channelPicture(const ConsoleState& s, const Curves& curves, int ch, int last, bool withCurrent);
// A combined plot (0: channels 1-3, 1: channels 4-6, 2: all six): the voltage of every channel
// drawn so far (last[ch] samples) in the plot's colours, against the reference its axis carries.
PlotPicture combinedPicture(const ConsoleState& s, const Curves& curves, int p, const PerChannel<int>& last);

// Paints the picture into `area` (painter units); `fontHeight` is the height of the scale
// labels in the same units. The labels read in the console's language.
void paintPicture(QPainter& painter, const QRectF& area, const PlotPicture& picture, double fontHeight);

// The picture in an image of `size` pixels on white.
QImage pictureImage(const PlotPicture& picture, QSize size);

// The area of `area` the curves are drawn in, inside the scale labels.
QRectF pictureInside(const QRectF& area, const PlotPicture& picture, double fontHeight);

}  // namespace varnot
