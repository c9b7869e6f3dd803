// Every text a window shows, each with where it was found: titles, tooltips, actions, buttons,
// labels, group and tab titles, selection lists, line edits, and the headers and cells of every item
// view (whatever model lies behind it). Only widgets the window shows are walked.
#pragma once

#include "ui_text/ui_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

namespace varnot::testing {

// Returns one entry per non-empty text, shaped "ClassName objectName kind: text", for the window
// and each of its visible descendants.
inline QStringList shownTexts(QWidget* window) {
    QStringList out;
    // Empty texts are dropped here, so a widget with no tooltip or placeholder adds nothing.
    const auto add = [&out](const QObject* where, const QString& what, const QString& text) {
        if (!text.isEmpty())
            out << where->metaObject()->className() + QStringLiteral(" ") + where->objectName() + u' ' + what +
                       QStringLiteral(": ") + text;
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w != window && !w->isVisibleTo(window)) continue;
        // A title is recorded only for top-level windows.
        if (w->isWindow()) add(w, "title", w->windowTitle());
        add(w, "tooltip", w->toolTip());
        // Actions are recorded under the action's own class and object name, not the widget's.
        for (const QAction* a : w->actions()) add(a, "action", a->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(w, "text", b->text());
        if (auto* l = qobject_cast<QLabel*>(w)) add(w, "text", l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(w, "title", g->title());
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) add(w, "tab", t->tabText(i));
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(w, "entry", c->itemText(i));
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(w, "text", e->text());
            add(w, "placeholder", e->placeholderText());
        }
        auto* view = qobject_cast<QAbstractItemView*>(w);
        // A combo box's popup list is skipped because its entries were already taken from the
        // combo box itself.
        if (!view || !view->model() || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        const QAbstractItemModel* m = view->model();
        const auto* table = qobject_cast<QTableView*>(view);
        // Header texts are taken from the model for any view that is not a table, and for a table
        // only when that header is shown.
        if (!table || !table->horizontalHeader()->isHidden())
            for (int c = 0; c < m->columnCount(); ++c)
                add(w, "header", m->headerData(c, Qt::Horizontal).toString());
        if (!table || !table->verticalHeader()->isHidden())
            for (int r = 0; r < m->rowCount(); ++r) add(w, "row header", m->headerData(r, Qt::Vertical).toString());
        // Every row and column is read, with no row limit, for both the display text and the
        // tooltip.
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                add(w, "cell", m->index(r, c).data().toString());
                add(w, "cell tooltip", m->index(r, c).data(Qt::ToolTipRole).toString());
            }
    }
    return out;
}

// The texts among them that hold a Chinese character.
inline QStringList chineseTexts(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        if (hasCjk(t.mid(t.indexOf(QStringLiteral(": ")) + 2))) out << t;
    return out;
}

}  // namespace varnot::testing
