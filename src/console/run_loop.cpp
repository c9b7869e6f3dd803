#include "console/run_loop.h"

#include <algorithm>

namespace varnot {

RunLoop::RunLoop(Timing timing, RunLoopHost host) : timing_(timing), host_(std::move(host)) {
    acquisitionTimer_.setInterval(timing_.acquisitionMs());
    QObject::connect(&acquisitionTimer_, &QTimer::timeout, &acquisitionTimer_, [this] { host_.sampleDue(); });
    stepTimer_.setSingleShot(true);
    stepTimer_.setInterval(0);
    QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { step(); });
}

void RunLoop::start() {
    supervising_ = true;
    visit_ = 0;
    scheduleRound();
}

void RunLoop::startSampling() {
    if (!acquisitionTimer_.isActive()) acquisitionTimer_.start();
}

void RunLoop::scheduleRound() {
    if (!supervising_) return;
    pending_ = std::max(pending_, 3);
    if (!stepTimer_.isActive()) stepTimer_.start(0);
}

void RunLoop::tick(const std::function<void()>& sample) {
    if (supervising_) {
        while (pending_ > 0 && !host_.allStopped()) visitOnce();
        if (host_.allStopped()) {
            // The run is over: its end follows from the loop, and no further sample is stored.
            if (!stepTimer_.isActive()) stepTimer_.start(0);
            return;
        }
    }
    sample();
    scheduleRound();
}

void RunLoop::visitOnce() {
    host_.visit(visit_);
    visit_ = (visit_ + 1) % 3;
    if (pending_ > 0) --pending_;
    if (pending_ == 0 && supervising_) host_.roundDone();
}

void RunLoop::step() {
    if (!supervising_) return;
    if (pending_ > 0) {
        visitOnce();
        host_.visited();
    }
    if (host_.allStopped()) {
        // The end of the run waits until the model lets it: a box still open (the end's question
        // must never overtake the message it follows) or a link still closing.
        if (!host_.mayEnd()) {
            stepTimer_.start(timing_.scaled(50));
            return;
        }
        supervising_ = false;
        pending_ = 0;
        stepTimer_.stop();
        host_.end();
        return;
    }
    if (pending_ > 0) stepTimer_.start(0);
}

void RunLoop::abandon() {
    acquisitionTimer_.stop();
    stepTimer_.stop();
    pending_ = 0;
    supervising_ = false;
}

}  // namespace varnot
