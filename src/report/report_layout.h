// The printed report as positioned items: one landscape page per channel group, each with the
// three channels' plots (drawn as lines and texts with their axes, scales and units), a framed column of parameters and results per channel (in the
// layout of the channel's test kind), the company text and a title by the kind of the group's
// third channel. Positions are in twips (1/1440 inch) from the top left of the printable area, so
// the same page goes to paper, a PDF file or an image.
#pragma once

#include "acquisition/plot_picture.h"
#include "state/console_state.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

namespace varnot {

// The channel groups a print covers, as group indices: 0 for channels 1-3, 1 for channels 4-6.
struct PrintRange {
    int from = 0;
    int to = 0;
    bool operator==(const PrintRange&) const = default;
};

struct PrintCommand {
    const char* key;
    const char* caption;
    PrintRange range;
};
// 打印1-3通道, 打印4-6通道, 打印1-6通道.
inline constexpr PrintCommand kPrintCommands[] = {
    {"print13", "打印1-3通道", {0, 0}},
    {"print46", "打印4-6通道", {1, 1}},
    {"print16", "打印1-6通道", {0, 1}},
};
// The toolbar key that prints the range of the last print again (channels 1-3 before any).
inline constexpr char kReprintKey[] = "print2";
const PrintCommand* printCommand(QStringView key);
// "1-3通道", "4-6通道", "1-6通道".
QString rangeName(PrintRange range);

// A text line: its top-left corner and its size in points (the face is always "宋体").
struct ReportText {
    QPointF at;
    int points;
    QString text;
    double wrapWidth = 0;  // > 0: the text breaks between words into lines this wide
};
// A plot painted into its rectangle, its scale labels `labelPoints` high.
struct ReportPlot {
    QRectF rect;
    PlotPicture picture;
    int labelPoints = 9;
};
struct ReportPage {
    int group = 0;
    std::vector<ReportPlot> plots;
    std::vector<QRectF> frames;  // black outlines
    std::vector<ReportText> texts;
};

// The height a printed line takes before the gap to the next: the face's size (20 twips a point).
constexpr double lineHeight(int points) {
    return points * 20.0;
}
inline constexpr double kLineGap = 200;

// The size lines are printed at: `points`, or the largest size below it (not under 8 points) at
// which every line is at most `width` twips wide in the report's face.
inline constexpr int kSmallestPoints = 8;
int fittingPoints(const QStringList& lines, double width, int points);

// The framed column of a channel, in the layout of its kind (TV, leakage, electrolyte). A field
// that holds nothing prints its caption alone, without the unit.
QStringList channelLines(const ConsoleState& s, int ch);
// The second column of an electrolyte channel: its heading and the three sparks' voltages and
// times.
QStringList sparkLines(const ConsoleState& s, int ch);
QString reportTitle(TestKind kind);

// The pages of a print: one per group from range.from to range.to. plots holds each channel's
// plot.
std::vector<ReportPage> layoutReport(const ConsoleState& s, const std::array<PlotPicture, kChannels>& plots,
                                     const QString& company, PrintRange range);

}  // namespace varnot
