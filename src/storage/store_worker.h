// Database work off the window's thread. A job runs on the worker's own thread with connections of
// that thread, and its result comes back to the thread that gave the job, through the event loop:
// the window keeps redrawing and the instrument keeps being polled while a database thinks.
//
// A job is bounded: when its answer does not come within its deadline, the giver is told so at the
// deadline and the job is given up. A driver blocked on a server that stopped answering cannot be
// interrupted, so the thread it blocks is left to finish on its own (its result goes nowhere) and
// the next job runs on a new thread. A job given up may still complete later: the work given to
// the worker must therefore be safe to do again (a sheet replaces its row, a local record that
// turns up is recognised as the test's own).
#pragma once

#include "storage/batch_store.h"

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace varnot {

// What jobs on one thread share: the batch store they work on (a copy, so a job never reaches back
// into the console) and the connection of a save in progress. Destroyed on the worker's thread.
struct StoreContext {
    BatchStore batchStore;
    std::unique_ptr<BatchSession> session;

    // An object the jobs of one giver keep across jobs (a connection that is costly to open), made
    // by the first job that asks for it and ended with the thread, on it.
    template <class T, class... Args>
    T& keep(Args&&... args) {
        std::shared_ptr<void>& slot = kept[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>(std::forward<Args>(args)...);
        return *static_cast<T*>(slot.get());
    }
    std::map<std::type_index, std::shared_ptr<void>> kept;
};

// What the operator reads of a job given up at its deadline: which database gave no answer, and
// in how many seconds.
enum class StoreKind { Local, Batch };
QString notAnsweredText(StoreKind store, int deadlineMs);

class StoreWorker : public QObject {
    Q_OBJECT
public:
    explicit StoreWorker(QObject* parent = nullptr);
    ~StoreWorker() override;

    // Runs `job` on the worker's thread. `done` is called on this object's thread with its result,
    // or, when no result has come within deadlineMs, `late` instead (at the deadline), and the
    // result is dropped when it comes. Jobs run one after the other in the order given.
    template <class R>
    void submit(std::function<R(StoreContext&)> job, int deadlineMs, std::function<void(R)> done,
                std::function<void()> late) {
        submitAny([job = std::move(job)](StoreContext& c) { return std::any(job(c)); }, deadlineMs,
                  [done = std::move(done)](std::any r) { done(std::any_cast<R>(std::move(r))); }, std::move(late));
    }
    // Whether a job given is not answered (nor given up) yet.
    bool busy() const { return !pending_.empty(); }

    // Worker threads still running, a thread given up on included; waits up to `ms` for them to
    // end (for tests and for the end of the program). True when none runs any more.
    static int threadsRunning();
    // Jobs of any worker of the process whose answer has not been handled yet (for tests: a
    // command's work is over when none is left).
    static int jobsPending();
    static bool waitForThreads(int ms);

signals:
    void busyChanged(bool busy);

private:
    struct Lane;
    struct Hub;
    struct Pending {
        std::function<void(std::any)> done;
        std::function<void()> late;
    };
    void submitAny(std::function<std::any(StoreContext&)> job, int deadlineMs, std::function<void(std::any)> done,
                   std::function<void()> late);
    void deliver(quint64 id, std::any result);
    void giveUp(quint64 id);
    std::shared_ptr<Lane> lane();

    std::shared_ptr<Hub> hub_;
    std::shared_ptr<Lane> lane_;
    quint64 nextId_ = 0;
    std::map<quint64, Pending> pending_;
};

}  // namespace varnot
