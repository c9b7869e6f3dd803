// The threads that read the batch store for a program answering many requests (the web view), each on a connection of its own that
// cannot write, opened at its first read and kept (opened anew after a failure). Requests are
// answered on many more threads than these: a request's reads wait here for a free reader, so the
// store sees a few connections however many clients there are. Qt's connections stay on the
// thread that opened them.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnot {

class StoreReaders {
public:
    // `readOnlyText`: a text of readOnlyConnectionText.
    StoreReaders(QString readOnlyText, int timeoutSeconds, int threads);
    ~StoreReaders();
    StoreReaders(const StoreReaders&) = delete;
    StoreReaders& operator=(const StoreReaders&) = delete;

    // Runs `work` on a reader's connection and waits for it. Its answer is the error it returns
    // (empty: none), or why no connection could be opened. After an error the reader's connection
    // is opened anew for its next work.
    QString read(const std::function<QString(QSqlDatabase&)>& work);

private:
    // A read waiting for a reader, on the stack of the request that waits for it.
    struct Job {
        const std::function<QString(QSqlDatabase&)>* work;
        QString error;
        bool done = false;
        std::condition_variable finished;
    };
    void serve();

    QString text_;
    int timeoutSeconds_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Job*> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace varnot
