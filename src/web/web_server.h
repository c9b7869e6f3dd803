// The plant's read-only web view over the batch store: an HTTP(S) server on a pool of threads,
// each thread reading through a connection of its own that cannot write. Off loopback every page
// but the log-in needs a session.
#pragma once

#include "web/web_auth.h"

#include <QString>

#include <chrono>
#include <memory>
#include <thread>

namespace varnot::web {

struct WebOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;  // 0: any free port (port() tells which)
    // The batch store's ODBC source as the console names it; read through readOnlyConnectionText.
    QString source = QStringLiteral("result;UID=sa;Password=;");
    int timeoutSeconds = 5;
    QString accountsFile;
    // Log-in required even on loopback (off loopback it always is).
    bool requireLogin = false;
    QString certificateFile, keyFile;  // TLS when both are given
    QString company;                   // the company line of certificates
    int threads = 64;  // answering requests (each holds a connection while it is kept alive)
    int readers = 4;   // reading the store, each on a connection of its own
    std::chrono::seconds sessionIdle{30 * 60}, sessionLongest{12 * 3600};
    Clock clock = [] { return std::chrono::steady_clock::now(); };
};

// Whether an address to listen on is this machine's alone.
bool loopbackHost(const QString& host);

class WebServer {
public:
    explicit WebServer(WebOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Reaches the source, reads the accounts (when a log-in is required), binds and starts
    // serving. Empty on success, else why not.
    QString start();
    int port() const;
    bool loginRequired() const;
    bool tls() const;
    // Stops serving and waits for the requests under way.
    void stop();
    // Stops accepting, from any thread (a signal's), without waiting: wait() returns once the
    // requests under way are answered.
    void interrupt();
    // Waits until stopped.
    void wait();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace varnot::web
