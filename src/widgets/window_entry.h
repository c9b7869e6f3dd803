// A command in the console window's menu bar that opens a feature window: the window is made on
// first use, then shown, raised and activated; using the command again brings the open one
// forward. Each feature room attaches its own entries with it, so the console window only says
// where they go and what the feature is given.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace varnot {

// How the hosting window runs a command of the menu: it completes the entry being typed first,
// as it does for its own commands.
using CommandRunner = std::function<void(const std::function<void()>&)>;

class WindowEntry : public QObject {
    Q_OBJECT
public:
    // Adds the command `caption` (object name `name`) to the menu bar.
    WindowEntry(QMenuBar* bar, const QString& caption, const QString& name, CommandRunner run,
                std::function<QWidget*()> make);
    // Opens the window (made on first use) and brings it forward.
    QWidget* open();
    // The window when it is open (or was made and not yet destroyed), else null.
    QWidget* window() const { return window_.data(); }
    template <class W>
    W* window() const {
        return qobject_cast<W*>(window_.data());
    }
    void close();
    QAction* action() const { return action_; }

private:
    QAction* action_ = nullptr;
    std::function<QWidget*()> make_;
    QPointer<QWidget> window_;
};

// A plain command in the menu bar (object name `name`), run as the hosting window runs its own.
QAction* addMenuCommand(QMenuBar* bar, const QString& caption, const QString& name, CommandRunner run,
                        std::function<void()> action);
QAction* addMenuCommand(QMenu* menu, const QString& caption, const QString& name, CommandRunner run,
                        std::function<void()> action);

}  // namespace varnot
