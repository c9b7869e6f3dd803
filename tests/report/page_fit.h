// Whether every line of a laid-out page has room: a single line must end before the next text to
// its right on the same row, inside the frame it starts in, and on the page; a wrapped text must
// stay inside the page's width.
#pragma once

#include "acquisition/plot_surface.h"
#include "report/report_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

namespace varnot::testing {

// The printable width of a landscape A4 page with the PDF's 5 mm margins, in twips.
inline constexpr double kPrintableWidth = 16270;

inline double printedWidth(const ReportText& t) {
    installCjkFaces();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(static_cast<int>(lineHeight(t.points)));
    return QFontMetricsF(font).horizontalAdvance(t.text);
}

// The texts without room, each with the room it has.
inline QStringList linesWithoutRoom(const ReportPage& page) {
    QStringList out;
    for (const ReportText& t : page.texts) {
        if (t.text.isEmpty()) continue;
        double right = kPrintableWidth;
        if (t.wrapWidth > 0) {
            if (t.at.x() + t.wrapWidth > right) out << t.text + QStringLiteral(" (wraps past the page)");
            continue;
        }
        const double top = t.at.y(), bottom = top + lineHeight(t.points);
        for (const QRectF& f : page.frames)
            if (f.contains(t.at)) right = std::min(right, f.right());
        for (const ReportText& o : page.texts) {
            const bool sameRow = o.at.y() < bottom && o.at.y() + lineHeight(o.points) > top;
            if (&o != &t && !o.text.isEmpty() && sameRow && o.at.x() > t.at.x()) right = std::min(right, o.at.x());
        }
        const double width = printedWidth(t);
        if (t.at.x() + width > right)
            out << QStringLiteral("%1 (%2 twips wide, %3 of room)").arg(t.text).arg(width).arg(right - t.at.x());
    }
    return out;
}

}  // namespace varnot::testing
