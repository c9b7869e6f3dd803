// Waiting in tests: runs the event loop until a condition holds or a generous deadline passes.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <functional>

namespace varnot::testing {

inline bool waitFor(const std::function<bool()>& condition, int deadlineMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// Runs the event loop for a while (to see that something does NOT happen).
inline void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// Watches the event loop while a test waits for something slow: how often a 5 ms timer came round
// and the longest pause between two of its turns, from the watch's start.
class LoopWatch {
public:
    LoopWatch() {
        clock_.start();
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longestGap_ = std::max(longestGap_, now - last_);
            last_ = now;
            ++turns_;
        });
        beat_.start(5);
    }
    void stop() { beat_.stop(); }
    int turns() const { return turns_; }
    qint64 longestGapMs() const { return longestGap_; }
    qint64 elapsedMs() const { return clock_.elapsed(); }
    // The figure, as the tests print it for the notes.
    void print(const char* what) const {
        std::printf("[ figure ] %s: after %lld ms; longest event-loop gap %lld ms over %d turns\n", what,
                    static_cast<long long>(elapsedMs()), static_cast<long long>(longestGap_), turns_);
    }

private:
    QElapsedTimer clock_;
    QTimer beat_;
    qint64 last_ = 0, longestGap_ = 0;
    int turns_ = 0;
};

}  // namespace varnot::testing
