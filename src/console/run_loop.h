// The run loop of a supervised run: the acquisition clock (Timer1) and the visits of channels 1,
// 2, 3 in turn, one visit per event-loop turn, a round of three after every sample and every stop.
// Every running channel is visited on sample n before sample n + 1 is stored, whatever the event
// loop has reached: a test ends at the same sample on a busy machine as on an idle one. Once every
// channel has stopped, the loop ends the run as soon as the model lets it.
#pragma once

#include "common/timing.h"

#include <QTimer>

#include <functional>

namespace varnot {

// What the loop asks of the model it runs.
struct RunLoopHost {
    // One visit: channel ch is evaluated on the samples stored so far.
    std::function<void(int ch)> visit;
    // A round of visits is complete.
    std::function<void()> roundDone;
    // A visit the event loop made (not one a tick made) is done.
    std::function<void()> visited;
    // Every channel of the run has stopped.
    std::function<bool()> allStopped;
    // Whether the run may end now (no box open, no link still closing); asked again a little later
    // while it may not.
    std::function<bool()> mayEnd;
    // The end of the run; the loop supervises nothing any more when it is called.
    std::function<void()> end;
    // The acquisition clock struck.
    std::function<void()> sampleDue;
};

class RunLoop {
public:
    RunLoop(Timing timing, RunLoopHost host);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // A run starts: channel 1 is visited first, a round follows at once.
    void start();
    bool supervising() const { return supervising_; }
    // Visits of the current round still queued.
    bool visitsPending() const { return supervising_ && pending_ > 0; }
    // A round of visits is queued (a sample was stored, a channel was stopped); the round under
    // way is never shortened.
    void scheduleRound();
    // An acquisition tick: the visits of the last round that the event loop has not reached run
    // first, in their order; then `sample` stores the next sample and a round is queued. When every
    // channel of the run has stopped, nothing is sampled and the loop goes on to the run's end.
    void tick(const std::function<void()>& sample);
    // The run goes without an end (the console closes under it): nothing more is sampled or
    // visited, and no end is called.
    void abandon();

    // The acquisition clock: started when the instrument's readings allow sampling, stopped at
    // the end of a run and when the link stops it.
    void startSampling();
    void stopSampling() { acquisitionTimer_.stop(); }

private:
    void step();
    void visitOnce();

    Timing timing_;
    RunLoopHost host_;
    QTimer acquisitionTimer_;  // Timer1
    QTimer stepTimer_;
    bool supervising_ = false;
    int visit_ = 0;    // the channel visited next
    int pending_ = 0;  // visits of the current round not yet made
};

}  // namespace varnot
