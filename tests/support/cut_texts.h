// The texts a window shows cut short: a label, button, read-only box, tab or table header whose
// text needs more width than its widget gives it (Qt then clips or elides it). Only widgets the
// window shows are looked at, at the size they have.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QWidget>

namespace varnot::testing {

// Formats one finding as the widget's class name, its object name, the text in quotes, then the
// width the text needs and the width it has, both in pixels.
inline QString cutText(const QWidget* w, const QString& text, int needs, int has) {
    return QStringLiteral("%1 %2: \"%3\" needs %4 px, has %5").arg(QString::fromLatin1(w->metaObject()->className()),
                                                                      w->objectName(), text)
        .arg(needs)
        .arg(has);
}

// Returns one line per cut text, or an empty list when nothing is cut. The window itself is
// prepended because findChildren returns only its descendants.
inline QStringList cutTexts(QWidget* window) {
    QStringList out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // Widgets hidden relative to the window are skipped, so a tab page that is not current is
        // not looked at until it is shown.
        if (w != window && !w->isVisibleTo(window)) continue;
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Empty labels and labels showing a pixmap have no text to measure.
            if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
            QString text = l->text();
            // Rich text is turned into plain text first, so markup tags do not count towards the
            // width.
            if (Qt::mightBeRichText(text)) {
                QTextDocument doc;
                doc.setHtml(text);
                text = doc.toPlainText();
            }
            // The width for text is the contents width less the margin and the indent on both
            // sides. A negative indent counts as zero.
            const int has = l->contentsRect().width() - 2 * l->margin() - 2 * std::max(l->indent(), 0);
            if (l->wordWrap()) {
                // A wrapped label cannot be too narrow, only too low. It is reported when the
                // height it needs at its width exceeds its height, with the two heights and "
                // high" appended.
                if (l->heightForWidth(l->width()) > l->height()) out << cutText(w, text, l->heightForWidth(l->width()), l->height()) + QStringLiteral(" high");
                continue;
            }
            // Each line of a multi-line label is measured on its own against the same width. For
            // example, "ab\ncdef" is judged only by "cdef".
            for (const QString& line : text.split(u'\n'))
                if (fm.horizontalAdvance(line) > has) out << cutText(w, line, fm.horizontalAdvance(line), has);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // Buttons whose parent is a tab bar are skipped, since the tab bar branch below
            // measures the tabs themselves.
            if (b->text().isEmpty() || qobject_cast<QTabBar*>(w->parentWidget())) continue;
            // A button shows its text whole when it is at least as wide as its size hint asks.
            if (b->sizeHint().width() > b->width()) out << cutText(w, b->text(), b->sizeHint().width(), b->width());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Only read-only boxes are checked; editable or empty boxes are skipped.
            if (!e->isReadOnly() || e->text().isEmpty()) continue;
            QStyleOptionFrame option;
            option.initFrom(e);
            // The style's contents rectangle is the inner area of the box, inside its frame.
            const QRect inner = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
            const int has = inner.width() - 4;  // the box keeps two pixels either side of its text
            if (fm.horizontalAdvance(e->text()) > has) out << cutText(w, e->text(), fm.horizontalAdvance(e->text()), has);
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            // Each tab's text width is increased by the style's horizontal tab padding before it
            // is compared with the tab's width.
            const int space = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
            for (int i = 0; i < t->count(); ++i) {
                // An ampersand only marks a shortcut and is not drawn, so it is removed before
                // measuring.
                const QString text = QString(t->tabText(i)).remove(u'&');
                const int needs = fm.horizontalAdvance(text) + space;
                if (needs > t->tabRect(i).width()) out << cutText(w, text, needs, t->tabRect(i).width());
            }
        } else if (auto* v = qobject_cast<QTableView*>(w)) {
            // The cells' texts, as far as a screenful of rows goes.
            if (!v->model()) continue;
            // The text gets the focus-frame margin plus one pixel on each side; a margin metric of
            // 2 gives 6 px in all.
            const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
            const QAbstractItemModel* m = v->model();
            // At most 60 rows are checked, however many the model has.
            for (int r = 0; r < std::min(m->rowCount(), 60); ++r)
                for (int c = 0; c < m->columnCount(); ++c) {
                    // Hidden rows and columns are skipped.
                    if (v->isColumnHidden(c) || v->isRowHidden(r)) continue;
                    const QString text = m->index(r, c).data().toString();
                    const int needs = fm.horizontalAdvance(text.trimmed()) + margin;
                    // Cells that are empty or hold only whitespace are skipped, and only the
                    // trimmed text is measured.
                    if (!text.trimmed().isEmpty() && needs > v->columnWidth(c))
                        out << cutText(w, text.trimmed(), needs, v->columnWidth(c));
                }
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            // Only horizontal headers are checked; vertical headers and headers without a model
            // are skipped.
            if (!h->model() || h->orientation() != Qt::Horizontal) continue;
            // The header margin is counted on both sides of the section text.
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            const QFontMetrics hfm(h->font());
            for (int c = 0; c < h->count(); ++c) {
                if (h->isSectionHidden(c)) continue;
                const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
                const int needs = hfm.horizontalAdvance(text) + margin;
                if (!text.isEmpty() && needs > h->sectionSize(c)) out << cutText(w, text, needs, h->sectionSize(c));
            }
        }
    }
    // Duplicates are possible when the same window is checked again; callers drop them.
    return out;
}

}  // namespace varnot::testing
