#include "report/report_layout.h"

#include "acquisition/plot_surface.h"
#include "run/kind_table.h"
#include "ui_text/ui_text.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <vector>

namespace varnot {
namespace {

// The lines of a block, in their order: each a column's caption, its field's text and its unit,
// joined without blanks. The captions and the judgements are the console's words and print in its
// language; what the fields hold otherwise prints as it stands.
QStringList texts(const ConsoleState& s, int ch, TestKind kind, ReportLine::Block block) {
    std::vector<const KindColumn*> printed;
    for (const KindColumn& c : kindTable(kind).columns)
        if (c.report.block == block) printed.push_back(&c);
    std::sort(printed.begin(), printed.end(),
              [](const KindColumn* a, const KindColumn* b) { return a->report.line < b->report.line; });
    QStringList out;
    for (const KindColumn* c : printed) {
        const bool judgement =
            c->field == Field::TvJudgement || c->field == Field::LeakageJudgement || c->field == Field::ElecJudgement;
        const QString value = s.field(c->field, ch);
        QString caption = uiText(QString::fromUtf8(c->report.caption));
        // A caption joins its value with a colon in any language.
        if (!caption.endsWith(u'：') && !caption.endsWith(u':') && !caption.endsWith(QStringLiteral(": ")))
            caption += QStringLiteral(": ");
        // Nothing stored: the caption alone, no unit after an empty value.
        if (value.trimmed().isEmpty())
            out << caption;
        else
            out << caption + (judgement ? uiText(value) : value) + QString::fromUtf8(c->report.unit);
    }
    return out;
}

// Page positions (twips).
constexpr double kColumnLeft = 500, kColumnStep = 5100;
// The plots stand under the company line, which runs over the middle one, and end above the
// frames' headings.
constexpr double kImageTop = 1300, kImageSize = 5000, kImageHeight = 4600;
constexpr double kFrameTop = 6500, kFrameBottom = 11000;
constexpr double kHeadingTop = 6200, kLinesTop = 6700, kSparkOffset = 2500;
constexpr int kHeadingPoints = 14, kLinePoints = 12, kTitlePoints = 18, kPlotLabelPoints = 9;
constexpr QPointF kCompanyAt{7000, 1000}, kTitleAt{6600, 400};

constexpr double kColumnInset = 100;  // room kept between a column's lines and what is right of it

// A column of lines from its first line down, each line a gap below where the previous one left
// off, all in one size: 12 points, or the largest below at which every line fits `width`.
void addColumn(ReportPage& page, double x, double width, const QStringList& lines) {
    const int points = fittingPoints(lines, width - kColumnInset, kLinePoints);
    double y = kLinesTop;
    for (const QString& line : lines) {
        page.texts.push_back({QPointF(x, y), points, line});
        y += lineHeight(kLinePoints) + kLineGap;
    }
}

}  // namespace

int fittingPoints(const QStringList& lines, double width, int points) {
    installCjkFaces();
    QFont font(QStringLiteral("宋体"));
    for (; points > kSmallestPoints; --points) {
        font.setPixelSize(static_cast<int>(lineHeight(points)));
        const QFontMetricsF fm(font);
        if (std::all_of(lines.begin(), lines.end(), [&](const QString& l) { return fm.horizontalAdvance(l) <= width; }))
            break;
    }
    return points;
}

const PrintCommand* printCommand(QStringView key) {
    for (const PrintCommand& c : kPrintCommands)
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

QString rangeName(PrintRange range) {
    const int first = 3 * range.from + 1, last = 3 * range.to + 3;
    return uiText(QStringLiteral("%1-%2通道")).arg(first).arg(last);
}

QStringList channelLines(const ConsoleState& s, int ch) {
    return texts(s, ch, s.kind[ch], ReportLine::Block::Main);
}

QStringList sparkLines(const ConsoleState& s, int ch) {
    return QStringList{uiText(QStringLiteral("火化电压-时间数据"))} + texts(s, ch, TestKind::Electrolyte, ReportLine::Block::Sparks);
}

QString reportTitle(TestKind kind) { return uiText(QString::fromUtf8(kindTable(kind).reportTitle)); }

std::vector<ReportPage> layoutReport(const ConsoleState& s, const std::array<PlotPicture, kChannels>& plots,
                                     const QString& company, PrintRange range) {
    std::vector<ReportPage> pages;
    for (int g = std::max(range.from, 0); g <= std::min(range.to, kGroups - 1); ++g) {
        ReportPage page;
        page.group = g;
        for (int m = 0; m < 3; ++m) {
            const int ch = 3 * g + m;
            const double x = kColumnLeft + kColumnStep * m;
            const double frameRight = 5500 + 5000 * m;
            // Each plot is centred over its channel's frame.
            const double imageLeft = (x + frameRight - kImageSize) / 2;
            page.plots.push_back({QRectF(imageLeft, kImageTop, kImageSize, kImageHeight), plots[ch], kPlotLabelPoints});
            page.frames.push_back(QRectF(QPointF(x, kFrameTop), QPointF(frameRight, kFrameBottom)));
            page.texts.push_back(
                {QPointF(x, kHeadingTop), kHeadingPoints, uiText(QStringLiteral("TV通道%1数据显示")).arg(ch + 1)});
            const bool sparks = s.kind[ch] == TestKind::Electrolyte;
            addColumn(page, x, sparks ? kSparkOffset : frameRight - x, channelLines(s, ch));
            if (sparks) addColumn(page, x + kSparkOffset, frameRight - x - kSparkOffset, sparkLines(s, ch));
        }
        page.texts.push_back({kCompanyAt, kLinePoints, company});
        page.texts.push_back({kTitleAt, kTitlePoints, reportTitle(s.kind[3 * g + 2])});
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace varnot
