/*
 * Paints laid-out report pages on any painter. paintPage scales twips to device units and draws
 * plots, then black frames, then texts, so texts lie on top. paintPages opens the painter once and
 * starts a new page before every page after the first. writePdf sets up an A4 landscape PDF device
 * for paintPages, while reportFileName and freeFileName build a file name that does not replace an
 * existing file.
 */
#include "report/report_output.h"

#include "acquisition/plot_picture.h"
#include "acquisition/plot_surface.h"
#include "ui_text/ui_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>

namespace varnot {
namespace {

constexpr double kFrameWidth = 10;  // twips, half a point
constexpr double kPdfMarginMm = 5;

}  // namespace

void paintPage(QPainter& painter, const ReportPage& page, double unitsPerTwip) {
    installCjkFaces();
    painter.save();
    // Save and restore around the scale keep the factor from compounding when the same painter
    // paints page after page.
    painter.scale(unitsPerTwip, unitsPerTwip);
    // The plots as lines and texts at the device's resolution.
    for (const ReportPlot& plot : page.plots) paintPicture(painter, plot.rect, plot.picture, lineHeight(plot.labelPoints));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, kFrameWidth));
    for (const QRectF& frame : page.frames) painter.drawRect(frame);
    QFont font(QStringLiteral("宋体"));
    for (const ReportText& t : page.texts) {
        // Empty texts are skipped, so blank cells and empty company lines cost nothing.
        if (t.text.isEmpty()) continue;
        font.setPixelSize(static_cast<int>(lineHeight(t.points)));
        painter.setFont(font);
        // The line's top at its position; it runs on to the right as far as it needs.
        if (t.wrapWidth > 0) {
            painter.drawText(QRectF(t.at, QSizeF(t.wrapWidth, 20000)),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, t.text);
            continue;
        }
        // The box is far wider than any page and two lines high, and TextDontClip lets the text
        // run past it. Only the top-left corner matters.
        const QRectF box(t.at, QSizeF(20000, 2 * lineHeight(t.points)));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t.text);
    }
    painter.restore();
}

bool paintPages(QPagedPaintDevice& device, const std::vector<ReportPage>& pages) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // A twip is 1/1440 inch. At the 1200 dpi writePdf sets, one twip is 1200 / 1440 ≈ 0.833 device
    // units.
    const double unitsPerTwip = device.logicalDpiX() / 1440.0;
    bool ok = true;
    for (std::size_t i = 0; ok && i < pages.size(); ++i) {
        // The first page is already open once the painter begins. The loop stops at the first page
        // that cannot be started.
        if (i > 0) ok = device.newPage();
        if (ok) paintPage(painter, pages[i], unitsPerTwip);
    }
    return painter.end() && ok;
}

bool writePdf(const QString& file, const std::vector<ReportPage>& pages) {
    // The fonts go into the file (as subsets), so it reads the same on any machine.
    QPdfWriter pdf(file);
    pdf.setResolution(1200);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                  QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                                  QPageLayout::Millimeter));
    pdf.setTitle(QFileInfo(file).completeBaseName());
    pdf.setCreator(QStringLiteral("varnot-console"));
    // An empty file after painting also counts as failure.
    return paintPages(pdf, pages) && QFileInfo(file).size() > 0;
}

QString reportFileName(const QDateTime& at, PrintRange range) {
    // In the console's language, without blanks: "Report-…-Channels-1-3.pdf" in English.
    return uiText(QStringLiteral("报告-%1-%2.pdf"))
        .arg(at.toString(QStringLiteral("yyyy-MM-dd-HHmmss")), rangeName(range).replace(u' ', u'-'));
}

QString freeFileName(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QFileInfo info(name);
    QString candidate = dir.filePath(name);
    // "a.pdf" taken gives "a-2.pdf", then "a-3.pdf", until a free name is found.
    for (int k = 2; QFileInfo::exists(candidate); ++k)
        candidate = dir.filePath(info.completeBaseName() + QStringLiteral("-%1.").arg(k) + info.suffix());
    return candidate;
}

}  // namespace varnot
