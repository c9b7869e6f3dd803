/*
 * Replaces the Chinese texts of a window and of all its child widgets with their uiText()
 * translations while the process's language is English. translateWindowsAsShown installs one
 * application-wide event filter that runs translateWidgets on each window when it is polished and
 * again each time it is shown. translateWidgets hands the window and each descendant to
 * translateOne, which picks what to translate by the widget's class. A selection box keeps each
 * translated entry's Chinese text in a custom item role, so chosenText can still return it and no
 * entry is translated twice. Only texts holding a CJK character are looked up, so walking a window
 * again leaves translated texts alone.
 */
#include "ui_text/widget_texts.h"

#include "ui_text/ui_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>

namespace varnot {

namespace {

// Where a selection box keeps the text the code gave an entry.
constexpr int kSourceRole = Qt::UserRole + 0x5678;
// Dynamic property marking a box whose model already has the rowsInserted hook; windows are walked
// on every Show, and without this mark each walk would connect the hook again.
const char* const kFollowed = "varnotTranslatedBox";
// Set by keepTextsAsData. translateOne returns before touching that widget or its actions; its
// children are still visited by translateWidgets and are judged on their own marks.
const char* const kData = "varnotTextsAreData";

class ShownWindows : public QObject {
  public:
    using QObject::QObject;
    // The filter sees every object's events, so isWidgetType is checked before the static_cast.
    // Only windows start a walk; their children are reached by the walk itself.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if ((e->type() == QEvent::Polish || e->type() == QEvent::Show) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) translateWidgets(w);
        }
        // False lets every event go on to its target unchanged.
        return false;
    }
};

void translateAction(QAction* a) {
    if (a->isSeparator()) return;
    const QString tip = a->toolTip();
    if (hasCjk(a->text())) a->setText(uiText(a->text()));
    // A tooltip of its own (one that did not follow the text just changed).
    if (hasCjk(a->toolTip())) a->setToolTip(uiText(tip));
    if (QMenu* m = a->menu(); m && hasCjk(m->title())) m->setTitle(uiText(m->title()));
}

// first and last are inclusive and clamped to count(); an empty box gives last = -1 and no pass. A
// valid source role marks an entry done, even one whose translation was missing and so still holds
// CJK.
void translateBoxEntries(QComboBox* box, int first, int last) {
    for (int i = first; i <= last && i < box->count(); ++i) {
        const QString text = box->itemText(i);
        if (!hasCjk(text) || box->itemData(i, kSourceRole).isValid()) continue;
        box->setItemData(i, text, kSourceRole);
        box->setItemText(i, uiText(text));
    }
}

void translateBox(QComboBox* box) {
    if (hasCjk(box->placeholderText())) box->setPlaceholderText(uiText(box->placeholderText()));
    translateBoxEntries(box, 0, box->count() - 1);
    if (box->property(kFollowed).toBool()) return;
    box->setProperty(kFollowed, true);
    // Entries added later (a box refilled as the choice before it changes) follow.
    QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box,
                     [box](const QModelIndex& parent, int first, int last) {
                         // The lambda outlives the walk that connected it, so the language is
                         // checked at each insertion. Only top-level rows (invalid parent) are
                         // entries of the box.
                         if (!parent.isValid() && uiLanguage() == UiLanguage::English)
                             translateBoxEntries(box, first, last);
                     });
}

// Only header items are translated; the cells are left as they are.
void translateTable(QTableWidget* table) {
    for (int c = 0; c < table->columnCount(); ++c)
        if (QTableWidgetItem* h = table->horizontalHeaderItem(c); h && hasCjk(h->text()))
            h->setText(uiText(h->text()));
    for (int r = 0; r < table->rowCount(); ++r)
        if (QTableWidgetItem* h = table->verticalHeaderItem(r); h && hasCjk(h->text()))
            h->setText(uiText(h->text()));
}

// The window title, tooltip and actions are handled for every widget. Then the first class that
// matches in the chain below wins, and only its texts are handled.
void translateOne(QWidget* w) {
    if (w->property(kData).toBool()) return;
    if (hasCjk(w->windowTitle())) w->setWindowTitle(uiText(w->windowTitle()));
    if (hasCjk(w->toolTip())) w->setToolTip(uiText(w->toolTip()));
    for (QAction* a : w->actions()) translateAction(a);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (hasCjk(b->text())) b->setText(uiText(b->text()));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (hasCjk(l->text())) l->setText(uiText(l->text()));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (hasCjk(g->title())) g->setTitle(uiText(g->title()));
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < t->count(); ++i) {
            if (hasCjk(t->tabText(i))) t->setTabText(i, uiText(t->tabText(i)));
            if (hasCjk(t->tabToolTip(i))) t->setTabToolTip(i, uiText(t->tabToolTip(i)));
        }
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
        if (hasCjk(m->title())) m->setTitle(uiText(m->title()));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        translateBox(c);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // What is typed is the operator's; only the hint shown in an empty field is the console's.
        if (hasCjk(e->placeholderText())) e->setPlaceholderText(uiText(e->placeholderText()));
    } else if (auto* tw = qobject_cast<QTableWidget*>(w)) {
        translateTable(tw);
    }
}

}  // namespace

void translateWindowsAsShown() {
    // Owned by the application: it goes with it.
    static QPointer<ShownWindows> shown;
    // QPointer goes null when the filter is destroyed with the application, so a later application
    // gets a new filter. With no application yet, nothing is installed.
    if (shown || !qApp) return;
    shown = new ShownWindows(qApp);
    qApp->installEventFilter(shown);
}

void translateWidgets(QWidget* window) {
    // In Chinese nothing is walked. findChildren searches recursively, so grandchildren are
    // reached too.
    if (!window || uiLanguage() != UiLanguage::English) return;
    translateOne(window);
    for (QWidget* w : window->findChildren<QWidget*>()) translateOne(w);
}

void keepTextsAsData(QWidget* widget) {
    widget->setProperty(kData, true);
}

// A translated entry returns its stored Chinese text. An entry never translated returns
// currentText, which is still the code's text; an empty box returns an empty text.
QString chosenText(const QComboBox* box) {
    const QVariant source = box->currentData(kSourceRole);
    return source.isValid() ? source.toString() : box->currentText();
}

}  // namespace varnot
