/*
 * Runs read work on a fixed pool of threads, each with one read-only connection; a caller queues a
 * pointer to a Job on its own stack and blocks until a reader marks it done.
 */
#include "storage/store_readers.h"

#include "storage/batch_reading.h"

namespace varnot {

StoreReaders::StoreReaders(QString readOnlyText, int timeoutSeconds, int threads)
    : text_(std::move(readOnlyText)), timeoutSeconds_(timeoutSeconds) {
    // A thread count of zero or less still starts one reader.
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { serve(); });
}

StoreReaders::~StoreReaders() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
}

QString StoreReaders::read(const std::function<QString(QSqlDatabase&)>& work) {
    Job job;
    job.work = &work;
    std::unique_lock lock(mutex_);
    jobs_.push_back(&job);
    queued_.notify_one();
    // Only this request is woken when its read is done.
    job.finished.wait(lock, [&] { return job.done; });
    return job.error;
}

void StoreReaders::serve() {
    std::unique_ptr<ScopedConnection> conn;
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
            // When stopping, queued jobs are still served; the loop ends only on an empty queue.
            if (jobs_.empty()) break;
            job = jobs_.front();
            jobs_.pop_front();
        }
        QString error;
        if (!conn) conn = openReadOnly(text_, timeoutSeconds_, &error);
        if (conn) {
            QSqlDatabase db = conn->db();
            error = (*job->work)(db);
        }
        if (!error.isEmpty()) conn.reset();
        const std::lock_guard lock(mutex_);
        job->error = error;
        // Set under the mutex the waiter's predicate reads, so the wakeup is never missed.
        job->done = true;
        job->finished.notify_one();
    }
}

}  // namespace varnot
