// The run loop on its own: the order of its visits across rounds and samples, and the end of a
// run once every channel has stopped, with a recorder standing in for the console.
#include "console/run_loop.h"
#include "support/event_wait.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace varnot;
using varnot::testing::waitFor;

namespace {

// Records what the loop does, in order: "v0".."v2" a visit, "round" a round completed, "S<k>" a
// sample stored, "end" the end of the run.
struct Recorder {
    QStringList events;
    bool stopped = false;
    bool mayEnd = true;
    int endAsked = 0;
    int samples = 0;
    std::function<void()> afterLoopVisit;  // after a visit the event loop made

    RunLoopHost host() {
        RunLoopHost h;
        h.visit = [this](int ch) { events << QStringLiteral("v%1").arg(ch); };
        h.roundDone = [this] { events << QStringLiteral("round"); };
        h.visited = [this] {
            if (afterLoopVisit) std::exchange(afterLoopVisit, nullptr)();
        };
        h.allStopped = [this] { return stopped; };
        h.mayEnd = [this] {
            ++endAsked;
            return mayEnd;
        };
        h.end = [this] { events << QStringLiteral("end"); };
        h.sampleDue = [] {};
        return h;
    }
    std::function<void()> sample() {
        return [this] { events << QStringLiteral("S%1").arg(++samples); };
    }
};

QStringList split(const char* text) { return QString::fromLatin1(text).split(u' '); }

}  // namespace

// Every channel is visited on sample n before sample n + 1 is stored, whether the event loop made
// the round's visits, part of them or none.
TEST(RunLoop, ATickFinishesTheRoundTheEventLoopHasNotBeforeItsSample) {
    Recorder r;
    RunLoop loop(Timing{}, r.host());
    loop.start();
    loop.tick(r.sample());  // the event loop has not turned: the whole first round comes first
    loop.tick(r.sample());
    EXPECT_EQ(r.events, split("v0 v1 v2 round S1 v0 v1 v2 round S2"));

    // The event loop makes the first visit of the next round; the tick makes the other two.
    r.events.clear();
    r.afterLoopVisit = [&] { loop.tick(r.sample()); };
    ASSERT_TRUE(waitFor([&] { return r.events.size() >= 9 && !loop.visitsPending(); }));
    EXPECT_EQ(r.events, split("v0 v1 v2 round S3 v0 v1 v2 round"));
    EXPECT_TRUE(loop.supervising());
}

// A stop during a round queues a new round of three from where the visits are, without shortening
// or restarting the one under way.
TEST(RunLoop, ARoundQueuedMidRoundGoesOnFromTheNextChannel) {
    Recorder r;
    RunLoop loop(Timing{}, r.host());
    loop.start();
    r.afterLoopVisit = [&] { loop.scheduleRound(); };
    ASSERT_TRUE(waitFor([&] { return !loop.visitsPending(); }));
    EXPECT_EQ(r.events, split("v0 v1 v2 v0 round"));
}

// Once every channel has stopped a tick stores nothing, and the run ends once, only when the model
// lets it: the visits go on meanwhile.
TEST(RunLoop, WithEveryChannelStoppedTheRunEndsOnceWhenTheModelLetsIt) {
    Recorder r;
    RunLoop loop(Timing{0.1}, r.host());
    loop.start();
    r.stopped = true;
    r.mayEnd = false;
    loop.tick(r.sample());
    EXPECT_EQ(r.samples, 0);
    ASSERT_TRUE(waitFor([&] { return r.endAsked >= 3; }));
    EXPECT_EQ(r.events, split("v0 v1 v2 round"));
    EXPECT_TRUE(loop.supervising());

    r.mayEnd = true;
    ASSERT_TRUE(waitFor([&] { return !loop.supervising(); }));
    EXPECT_EQ(r.events, split("v0 v1 v2 round end"));
    EXPECT_FALSE(loop.visitsPending());
    // A round queued after the end visits nothing.
    loop.scheduleRound();
    EXPECT_FALSE(loop.visitsPending());
}
