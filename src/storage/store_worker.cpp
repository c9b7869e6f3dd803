#include "storage/store_worker.h"

#include "storage/local_records.h"
#include "ui_text/ui_text.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace varnot {
namespace {

// Every worker thread of the process, given up or not.
std::mutex threadsMutex;
std::condition_variable threadsEnded;
int threadCount = 0;
// Jobs given by any worker of the process and not answered nor given up yet.
std::atomic<int> jobsWaiting{0};

}  // namespace

// One thread and the jobs queued for it.
struct StoreWorker::Lane {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<quint64, std::function<void(StoreContext&)>>> jobs;
    bool closing = false;
};

// What the worker's threads share with the worker: where results go, and how each job stands.
struct StoreWorker::Hub {
    enum class Job { Queued, Posted, GivenUp };
    std::mutex m;
    StoreWorker* owner = nullptr;
    std::map<quint64, Job> jobs;
};

namespace {

template <class Lane>
void laneMain(std::shared_ptr<Lane> lane) {
    {
        StoreContext context;
        for (;;) {
            std::function<void(StoreContext&)> job;
            {
                std::unique_lock lock(lane->m);
                lane->cv.wait(lock, [&] { return lane->closing || !lane->jobs.empty(); });
                if (lane->jobs.empty()) break;  // closing, nothing left
                job = std::move(lane->jobs.front().second);
                lane->jobs.pop_front();
            }
            job(context);
        }
        // The connections of this thread end with it, on it.
        context.session.reset();
        context.kept.clear();
        LocalRecords::closeReaders();
    }
    std::lock_guard lock(threadsMutex);
    --threadCount;
    threadsEnded.notify_all();
}

}  // namespace

QString notAnsweredText(StoreKind store, int deadlineMs) {
    return uiText(store == StoreKind::Batch ? QStringLiteral("批次数据库在%1秒内没有应答，已停止等待。")
                                            : QStringLiteral("本地测试数据库在%1秒内没有应答，已停止等待。"))
        .arg(deadlineMs / 1000);
}

StoreWorker::StoreWorker(QObject* parent) : QObject(parent), hub_(std::make_shared<Hub>()) { hub_->owner = this; }

StoreWorker::~StoreWorker() {
    {
        std::lock_guard lock(hub_->m);
        hub_->owner = nullptr;  // nothing is posted here any more
    }
    jobsWaiting -= int(pending_.size());
    if (lane_) {
        std::lock_guard lock(lane_->m);
        lane_->jobs.clear();
        lane_->closing = true;
        lane_->cv.notify_all();
    }
}

std::shared_ptr<StoreWorker::Lane> StoreWorker::lane() {
    if (!lane_) {
        lane_ = std::make_shared<Lane>();
        {
            std::lock_guard lock(threadsMutex);
            ++threadCount;
        }
        std::thread(laneMain<Lane>, lane_).detach();
    }
    return lane_;
}

void StoreWorker::submitAny(std::function<std::any(StoreContext&)> job, int deadlineMs, std::function<void(std::any)> done,
                            std::function<void()> late) {
    const quint64 id = ++nextId_;
    ++jobsWaiting;
    const bool wasBusy = busy();
    pending_[id] = Pending{std::move(done), std::move(late)};
    {
        std::lock_guard lock(hub_->m);
        hub_->jobs[id] = Hub::Job::Queued;
    }
    auto run = [hub = hub_, id, job = std::move(job)](StoreContext& context) {
        {
            std::lock_guard lock(hub->m);
            if (hub->jobs[id] == Hub::Job::GivenUp || !hub->owner) {
                hub->jobs.erase(id);
                return;
            }
        }
        std::any result = job(context);
        std::lock_guard lock(hub->m);
        if (hub->jobs[id] == Hub::Job::GivenUp || !hub->owner) {
            hub->jobs.erase(id);
            return;
        }
        hub->jobs[id] = Hub::Job::Posted;
        StoreWorker* owner = hub->owner;
        QMetaObject::invokeMethod(
            owner, [owner, id, result = std::move(result)]() mutable { owner->deliver(id, std::move(result)); },
            Qt::QueuedConnection);
    };
    {
        const std::shared_ptr<Lane> l = lane();
        std::lock_guard lock(l->m);
        l->jobs.emplace_back(id, std::move(run));
        l->cv.notify_all();
    }
    QTimer::singleShot(deadlineMs, Qt::PreciseTimer, this, [this, id] { giveUp(id); });
    if (!wasBusy) emit busyChanged(true);
}

void StoreWorker::deliver(quint64 id, std::any result) {
    {
        std::lock_guard lock(hub_->m);
        hub_->jobs.erase(id);
    }
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    const Pending p = std::move(it->second);
    pending_.erase(it);
    if (!busy()) emit busyChanged(false);
    p.done(std::move(result));
    --jobsWaiting;  // after what follows from it was given
}

void StoreWorker::giveUp(quint64 id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    {
        std::lock_guard lock(hub_->m);
        auto job = hub_->jobs.find(id);
        if (job != hub_->jobs.end() && job->second == Hub::Job::Posted) return;  // its answer is on the way
        if (job != hub_->jobs.end()) job->second = Hub::Job::GivenUp;
    }
    // The thread may be blocked in a driver for good: it is left to finish its job alone, and the
    // jobs waiting behind it move to a new thread.
    if (lane_) {
        std::deque<std::pair<quint64, std::function<void(StoreContext&)>>> waiting;
        {
            std::lock_guard lock(lane_->m);
            waiting.swap(lane_->jobs);
            lane_->closing = true;
            lane_->cv.notify_all();
        }
        lane_.reset();
        for (auto& item : waiting) {
            const std::shared_ptr<Lane> l = lane();
            std::lock_guard lock(l->m);
            l->jobs.push_back(std::move(item));
            l->cv.notify_all();
        }
    }
    const Pending p = std::move(it->second);
    pending_.erase(it);
    if (!busy()) emit busyChanged(false);
    p.late();
    --jobsWaiting;
}

int StoreWorker::jobsPending() { return jobsWaiting; }

int StoreWorker::threadsRunning() {
    std::lock_guard lock(threadsMutex);
    return threadCount;
}

bool StoreWorker::waitForThreads(int ms) {
    std::unique_lock lock(threadsMutex);
    return threadsEnded.wait_for(lock, std::chrono::milliseconds(ms), [] { return threadCount == 0; });
}

}  // namespace varnot
