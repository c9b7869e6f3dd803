/*
 * Adds menu commands whose work goes through the hosting window's CommandRunner instead of running
 * directly: a triggered action hands its function to run, which calls it. WindowEntry adds one
 * such command to a menu bar, and its work is open(). open() makes the window through make_ only
 * while the QPointer is null, then shows and brings it forward.
 */
#include "widgets/window_entry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace varnot {

WindowEntry::WindowEntry(QMenuBar* bar, const QString& caption, const QString& name, CommandRunner run,
                         std::function<QWidget*()> make)
    : QObject(bar), make_(std::move(make)) {
    action_ = addMenuCommand(bar, caption, name, std::move(run), [this] { open(); });
}

QWidget* WindowEntry::open() {
    // The QPointer turns null once the window is destroyed, so a destroyed window is made anew,
    // while one that is only hidden is shown again.
    if (!window_) window_ = make_();
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_.data();
}

void WindowEntry::close() {
    if (window_) window_->close();
}

namespace {
template <class Where>
QAction* addCommandTo(Where* where, const QString& caption, const QString& name, CommandRunner run,
                      std::function<void()> action) {
    QAction* a = where->addAction(caption);
    // An empty name leaves the action's object name unset.
    if (!name.isEmpty()) a->setObjectName(name);
    // The connection's context is the menu or bar, so it ends when that is destroyed. The function
    // is handed to run, not called directly.
    QObject::connect(a, &QAction::triggered, where,
                     [run = std::move(run), action = std::move(action)] { run(action); });
    return a;
}
}  // namespace

QAction* addMenuCommand(QMenuBar* bar, const QString& caption, const QString& name, CommandRunner run,
                        std::function<void()> action) {
    return addCommandTo(bar, caption, name, std::move(run), std::move(action));
}

QAction* addMenuCommand(QMenu* menu, const QString& caption, const QString& name, CommandRunner run,
                        std::function<void()> action) {
    return addCommandTo(menu, caption, name, std::move(run), std::move(action));
}

}  // namespace varnot
