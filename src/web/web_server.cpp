/*
 * Runs the web view as an HTTP or HTTPS server built on cpp-httplib. start sets everything up in
 * order: it checks the scratch folder, decides whether login is needed and loads accounts, opens
 * the store read-only, creates the server with a bounded thread pool, security headers, a
 * pre-routing gate and the routes, binds the port, widens the backlog and starts listening on its
 * own thread. Every route reads through the shared StoreReaders and renders with web_pages.
 * Sessions, login throttling and the cached accounts are shared by all worker threads, and each
 * request sets its thread's UI language for the time it runs.
 */
#include "web/web_server.h"

#include "common/text_number.h"
#include "report/certificate_layout.h"
#include "report/report_output.h"
#include "storage/batch_statistics_reads.h"
#include "storage/batch_reading.h"
#include "ui_text/ui_text.h"
#include "web/web_escape.h"
#include "storage/store_readers.h"
#include "web/web_pages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include <sys/socket.h>

namespace varnot::web {

namespace {

// Request limits beyond the library's own (request line and each header line at most 8 KiB).
constexpr std::size_t kMostHeaders = 64;
// The total header bytes allowed, counted in the pre-routing handler as each key and value plus 4
// bytes.
constexpr std::size_t kMostHeaderBytes = 16 * 1024;
constexpr std::size_t kMostBody = 4 * 1024;  // a log-in form
// Cap on rows in a search CSV export, which ignores paging.
constexpr int kMostCsvRows = 10000;
// Upper clamp for the page parameter, which keeps (page - 1) * kPageSize within int range.
constexpr int kMostPage = 100000;

const char kSessionCookie[] = "varnot_session";
const char kLanguageCookie[] = "varnot_lang";

const QString kTooMany = QStringLiteral("登录尝试过多，请%1秒后再试");
const QString kWrongLogin = QStringLiteral("用户名或密码错误");
const QString kNoBatch = QStringLiteral("批次不存在：%1");
const QString kUnreadable = QStringLiteral("批次数据库无法读取");
const QString kNoPage = QStringLiteral("页面不存在");
const QString kBadLimit = QStringLiteral("升压时间指标必须是数字！");

// Served at /style.css; the Content-Security-Policy allows styles only from the server's own
// origin, so the styles live here and not inline in the pages.
const char kStyle[] = R"css(body{font-family:"Noto Sans CJK SC","WenQuanYi Micro Hei",sans-serif;margin:0;color:#111}
nav{background:#234;padding:.5em 1em}nav a,nav span{color:#fff;margin-right:1em}nav .lang{float:right}
nav form{display:inline;float:right}main{padding:1em}table{border-collapse:collapse;margin:.5em 0}
th,td{border:1px solid #999;padding:.2em .6em;text-align:left}.curves svg,.charts svg{margin:.3em;border:1px solid #ccc}
.error{color:#b00}.search label,.login label{margin-right:1em}.verdict{font-size:1.3em;font-weight:bold}
)css";

// A pool of threads whose queue holds a bounded number of accepted connections: beyond it the
// accepting waits, and further connections wait in the system's backlog.
class BoundedPool : public httplib::TaskQueue {
public:
    // The workers start at once and wait on ready_; at most queued jobs wait at any time.
    BoundedPool(std::size_t threads, std::size_t queued) : most_(queued) {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        // The accepting thread blocks here while the queue is full; after shutdown it no longer
        // blocks and the job is queued anyway.
        room_.wait(lock, [&] { return jobs_.size() < most_ || shutdown_; });
        jobs_.push_back(std::move(fn));
        ready_.notify_one();
    }
    // The flag is set under the lock so no waiter misses it, then both conditions are notified so
    // blocked enqueuers and idle workers wake; the joins wait for every worker to finish.
    void shutdown() override {
        {
            const std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        ready_.notify_all();
        room_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !jobs_.empty() || shutdown_; });
                // A worker returns only once the queue is empty, so jobs queued before shutdown
                // still run.
                if (jobs_.empty()) return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
                // Popping frees a slot, so one enqueuer waiting for room is woken.
                room_.notify_one();
            }
            // The job runs outside the lock so that workers serve connections in parallel.
            fn();
        }
    }
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool shutdown_ = false;
};

// A server whose listening socket can be reached (to widen its backlog).
template <typename Server>
struct Listening : Server {
    using Server::Server;
    // Exposes the server's protected listening socket, which start uses to widen the backlog.
    int socket() const { return int(this->svr_sock_); }
};

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Scans every Cookie header, splits it on ';', skips leading spaces and returns the value of the
// first pair that starts with "name="; e.g. "a=1; varnot_lang=en" gives "en". Returns empty when
// there is no match.
std::string cookie(const httplib::Request& req, const char* name) {
    const std::string wanted = std::string(name) + '=';
    for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
        const std::string header = req.get_header_value("Cookie", i);
        std::size_t at = 0;
        while (at < header.size()) {
            std::size_t end = header.find(';', at);
            if (end == std::string::npos) end = header.size();
            std::size_t from = at;
            while (from < end && header[from] == ' ') ++from;
            if (header.compare(from, wanted.size(), wanted) == 0) return header.substr(from + wanted.size(), end - from - wanted.size());
            at = end + 1;
        }
    }
    return {};
}

// The language comes from the lang parameter, then the language cookie, then Accept-Language, and
// falls back to Chinese. Matching is by prefix, so "en-US" means English and "zh-TW" means
// Chinese.
UiLanguage languageOf(const httplib::Request& req) {
    const auto named = [](const std::string& v) -> std::optional<UiLanguage> {
        if (v.rfind("en", 0) == 0) return UiLanguage::English;
        if (v.rfind("zh", 0) == 0) return UiLanguage::Chinese;
        return std::nullopt;
    };
    if (auto l = named(req.get_param_value("lang"))) return *l;
    if (auto l = named(cookie(req, kLanguageCookie))) return *l;
    // The browser's languages in its order; the first of the two known decides.
    const QString accepted = fromUtf8(req.get_header_value("Accept-Language")).toLower();
    for (const QString& part : accepted.split(u',')) {
        const QString tag = part.section(u';', 0, 0).trimmed();
        // An entry weighted exactly q=0 is one the browser refuses, so it is skipped; "q=0.5"
        // contains "q=0." and is kept.
        if (part.contains(QStringLiteral("q=0")) && !part.contains(QStringLiteral("q=0."))) continue;
        if (auto l = named(tag.toStdString())) return *l;
    }
    return UiLanguage::Chinese;
}

// The page's own path and query without the language, for the language switch.
QString pathWithoutLanguage(const httplib::Request& req) {
    // The log-in form's fields stay out of links.
    if (req.path == "/login") return QStringLiteral("/login");
    // The query is rebuilt from the parsed parameters without lang, and every key and value is
    // encoded again.
    QStringList parts;
    for (const auto& [key, value] : req.params)
        if (key != "lang") parts << queryValue(fromUtf8(key)) + u'=' + queryValue(fromUtf8(value));
    const QString path = fromUtf8(req.path);
    return parts.isEmpty() ? path : path + u'?' + parts.join(u'&');
}

// Converts the page to UTF-8 and sends it with the given status.
void sendHtml(httplib::Response& res, const QString& html, int status = 200) {
    res.status = status;
    const QByteArray bytes = utf8(html);
    res.set_content(bytes.constData(), std::size_t(bytes.size()), "text/html; charset=utf-8");
}

}  // namespace

// True for "localhost" in any case or for a loopback IP literal; any other host name counts as not
// loopback, which makes login required.
bool loopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// Per-server state shared by all worker threads. scratch holds PDFs while they are written,
// painting lets only one certificate be painted at a time, and documents gives each PDF file a
// distinct name.
struct WebServer::Impl {
    WebOptions options;
    std::unique_ptr<httplib::Server> server;
    std::thread listening;
    int port = 0;
    bool login = false, tls = false;
    QString readText;
    std::unique_ptr<StoreReaders> readers;
    // The accounts as last read, and the file's time and size then.
    std::mutex accountsMutex;
    // A shared_ptr, so a request keeps the snapshot it verified against even if another thread
    // reloads the accounts meanwhile.
    std::shared_ptr<const Accounts> accounts;
    QDateTime accountsRead;
    // -1 with an unset time makes the first currentAccounts call always load.
    qint64 accountsSize = -1;
    LoginThrottle throttle;
    Sessions sessions;
    QTemporaryDir scratch;
    std::mutex painting;
    std::atomic<unsigned long long> documents{0};

    explicit Impl(WebOptions o)
        : options(std::move(o)), throttle(options.clock), sessions(options.clock, options.sessionIdle, options.sessionLongest) {}

    // The accounts, read again when the file changed since (an account added while serving); a
    // file that cannot be read keeps the accounts read before.
    std::shared_ptr<const Accounts> currentAccounts() {
        const std::lock_guard lock(accountsMutex);
        const QFileInfo file(options.accountsFile);
        if (file.lastModified() != accountsRead || file.size() != accountsSize) {
            QString error;
            auto read = std::make_shared<const Accounts>(Accounts::load(options.accountsFile, &error));
            if (error.isEmpty()) {
                accounts = std::move(read);
                accountsRead = file.lastModified();
                accountsSize = file.size();
            } else {
                std::fprintf(stderr, "varnot-web: the accounts stay as they were: %s\n", qPrintable(error));
            }
        }
        return accounts;
    }

    // No session cookie means no user; otherwise Sessions decides whether the token is still
    // valid.
    std::optional<QString> user(const httplib::Request& req) {
        const std::string token = cookie(req, kSessionCookie);
        if (token.empty()) return std::nullopt;
        return sessions.user(token);
    }

    PageFrame frame(const httplib::Request& req, UiLanguage language) {
        PageFrame f;
        f.language = language;
        // The user is looked up only when login is on, so the logout form never appears on an open
        // server.
        if (login) f.user = user(req).value_or(QString());
        f.path = pathWithoutLanguage(req);
        return f;
    }

    std::string cookieAttributes() const {
        // Secure is added only when serving TLS, so plain-HTTP browsers still return the cookie.
        return std::string("; Path=/; HttpOnly; SameSite=Strict") + (tls ? "; Secure" : "");
    }

    // Logs the store error to stderr and shows the user a generic message with status 503.
    void unreadable(httplib::Response& res, const PageFrame& f, const QString& error) {
        std::fprintf(stderr, "varnot-web: the batch store could not be read: %s\n", qPrintable(error));
        sendHtml(res, errorPage(f, uiText(kUnreadable)), 503);
    }

    // Every page: in the language asked for, the language kept when switched.
    template <typename Page>
    httplib::Server::Handler page(Page&& handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            const UiLanguage language = languageOf(req);
            ThreadUiLanguage speaking(language);
            if (req.has_param("lang"))
                res.set_header("Set-Cookie", std::string(kLanguageCookie) + '=' +
                                                 (language == UiLanguage::English ? "en" : "zh") + cookieAttributes());
            handler(req, res, frame(req, language));
        };
    }

    void routes();
    BatchSearch searchOf(const httplib::Request& req, int limit) const;
};

// Serial and spec are cut to 64 characters. A missing or non-numeric page gives offset 0.
// Otherwise page is clamped to 1..kMostPage, e.g. page=3 gives offset 100 and page=0 gives offset
// 0.
BatchSearch WebServer::Impl::searchOf(const httplib::Request& req, int limit) const {
    BatchSearch s;
    s.serial = fromUtf8(req.get_param_value("serial")).left(64);
    s.spec = fromUtf8(req.get_param_value("spec")).left(64);
    s.from = formDate(fromUtf8(req.get_param_value("from")));
    s.to = formDate(fromUtf8(req.get_param_value("to")));
    bool ok = false;
    const int page = std::clamp(fromUtf8(req.get_param_value("page")).toInt(&ok), 1, kMostPage);
    s.limit = limit;
    s.offset = ok ? (page - 1) * kPageSize : 0;
    return s;
}

void WebServer::Impl::routes() {
    httplib::Server& s = *server;
    // Not wrapped in page and let through the login gate, so the login page is styled; browsers
    // may cache it for an hour.
    s.Get("/style.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(kStyle, "text/css; charset=utf-8");
    });

    s.Get("/", page([this](const httplib::Request& req, httplib::Response& res, const PageFrame& f) {
        const BatchSearch search = searchOf(req, kPageSize);
        BatchList list;
        QStringList specs;
        // Returning a non-empty error ends the read early; the list's own error is checked before
        // the specs are read.
        const QString error = readers->read([&](QSqlDatabase& db) {
            list = searchBatches(db, search);
            if (!list.error.isEmpty()) return list.error;
            QString e;
            specs = statisticsSpecificationsOn(db, &e);
            return e;
        });
        if (!error.isEmpty()) return unreadable(res, f, error);
        sendHtml(res, batchListPage(f, search, list, specs));
    }));

    s.Get("/search.csv", page([this](const httplib::Request& req, httplib::Response& res, const PageFrame& f) {
        // The offset is forced to 0, so an export always starts at the first match whatever page
        // is in the query.
        BatchSearch search = searchOf(req, kMostCsvRows);
        search.offset = 0;
        BatchList list;
        const QString error = readers->read([&](QSqlDatabase& db) {
            list = searchBatches(db, search);
            return list.error;
        });
        if (!error.isEmpty()) return unreadable(res, f, error);
        const QByteArray bytes = searchCsv(list);
        res.set_header("Content-Disposition", "attachment; filename=\"batches.csv\"");
        res.set_content(bytes.constData(), std::size_t(bytes.size()), "text/csv; charset=utf-8");
    }));

    // A batch by its serial: the page, its CSV, its certificate.
    const auto withBatch = [this](auto&& then) {
        return page([this, then](const httplib::Request& req, httplib::Response& res, const PageFrame& f) {
            const QString serial = fromUtf8(req.get_param_value("serial"));
            BatchContents contents;
            const QString error = readers->read([&](QSqlDatabase& db) {
                contents = BatchStore::readBatch(db, serial);
                return contents.error;
            });
            if (!error.isEmpty()) return unreadable(res, f, error);
            if (!contents.batch) return sendHtml(res, errorPage(f, uiText(kNoBatch).arg(serial)), 404);
            then(res, f, contents);
        });
    };
    s.Get("/batch", withBatch([](httplib::Response& res, const PageFrame& f, const BatchContents& c) {
        sendHtml(res, batchPage(f, c));
    }));
    s.Get("/batch.csv", withBatch([](httplib::Response& res, const PageFrame&, const BatchContents& c) {
        const QByteArray bytes = batchCsv(c);
        res.set_header("Content-Disposition", "attachment; filename=\"batch.csv\"");
        res.set_content(bytes.constData(), std::size_t(bytes.size()), "text/csv; charset=utf-8");
    }));
    s.Get("/certificate.pdf", withBatch([this](httplib::Response& res, const PageFrame& f, const BatchContents& c) {
        const QDate today = QDate::currentDate();
        // Unlike the batch page, the PDF carries the configured company name.
        const Certificate cert = certificateOf(c, options.company, today);
        // Painted as the console prints it, into a file of this server's own folder.
        const QString file = scratch.filePath(QStringLiteral("certificate-%1.pdf").arg(++documents));
        QByteArray bytes;
        {
            const std::lock_guard lock(painting);
            const bool written = writePdf(file, {layoutCertificate(cert)});
            QFile pdf(file);
            if (written && pdf.open(QIODevice::ReadOnly)) bytes = pdf.readAll();
            // The file is removed whether or not writing or reading it succeeded.
            QFile::remove(file);
        }
        // A failed write or an empty file gives status 500.
        if (bytes.isEmpty()) return sendHtml(res, errorPage(f, uiText(kUnreadable)), 500);
        const QString name = certificateFileName(c.batch->serial, today);
        // A plain ASCII filename is given for every client, plus an encoded UTF-8 filename*
        // carrying the real certificate name.
        res.set_header("Content-Disposition", "attachment; filename=\"certificate.pdf\"; filename*=UTF-8''" +
                                                  queryValue(name).toStdString());
        res.set_content(bytes.constData(), std::size_t(bytes.size()), "application/pdf");
    }));

    s.Get("/statistics", page([this](const httplib::Request& req, httplib::Response& res, const PageFrame& f) {
        StatisticsQuery q;
        q.spec = fromUtf8(req.get_param_value("spec")).left(64);
        q.from = formDate(fromUtf8(req.get_param_value("from")));
        q.to = formDate(fromUtf8(req.get_param_value("to")));
        q.limit = fromUtf8(req.get_param_value("limit")).trimmed().left(16);
        const std::optional<double> limit = toDouble(q.limit);
        const QDate today = QDate::currentDate();
        // With no dates given the range is the year up to today; with only an end date it is the
        // year before that date.
        if (!q.to.isValid()) q.to = today;
        if (!q.from.isValid()) q.from = q.to.addYears(-1);
        QStringList specs;
        SheetRecords read;
        const bool chosen = !q.spec.trimmed().isEmpty();
        const QString error = readers->read([&](QSqlDatabase& db) {
            QString e;
            specs = statisticsSpecificationsOn(db, &e);
            // Sheet records are read only when a spec is chosen; the spec list is always read for
            // the form.
            if (e.isEmpty() && chosen) e = (read = readSheetRecordsOn(db, q.spec, q.from, q.to)).error;
            return e;
        });
        if (!error.isEmpty()) return unreadable(res, f, error);
        std::optional<BatchStatistics> statistics;
        QString message;
        // On the first visit there is no spec parameter and no message. A submitted empty spec
        // asks for one, a limit that is not a number is rejected, and an empty read reports no
        // result. Only then are statistics computed.
        if (!chosen) {
            if (req.has_param("spec")) message = kNoSpec;
        } else if (!q.limit.isEmpty() && !limit) {
            message = kBadLimit;
        } else if (read.sheets.empty()) {
            message = kNoResult;
        } else {
            statistics = batchStatistics(read.sheets, limit);
        }
        sendHtml(res, statisticsPage(f, q, specs, statistics, message));
    }));

    s.Get("/login", page([this](const httplib::Request&, httplib::Response& res, const PageFrame& f) {
        // With login off, both login routes just redirect home.
        if (!login) return res.set_redirect("/", 303);
        sendHtml(res, loginPage(f, {}));
    }));
    s.Post("/login", page([this](const httplib::Request& req, httplib::Response& res, const PageFrame& f) {
        if (!login) return res.set_redirect("/", 303);
        const std::string& address = req.remote_addr;
        if (const auto wait = throttle.waitFor(address); wait.count() > 0) {
            // The throttle's wait in milliseconds is rounded up to whole seconds: 1500 ms gives 2.
            const long long seconds = (wait.count() + 999) / 1000;
            res.set_header("Retry-After", std::to_string(seconds));
            return sendHtml(res, loginPage(f, uiText(kTooMany).arg(seconds)), 429);
        }
        const QString name = fromUtf8(req.get_param_value("user"));
        // Each failure is counted against the client address; a success clears its record.
        if (!currentAccounts()->verify(name, req.get_param_value("password"))) {
            throttle.failed(address);
            return sendHtml(res, loginPage(f, uiText(kWrongLogin)), 401);
        }
        throttle.succeeded(address);
        // The new session token is set as the cookie, and a 303 sends the browser to the list with
        // a GET.
        res.set_header("Set-Cookie", std::string(kSessionCookie) + '=' + sessions.start(name) + cookieAttributes());
        res.set_redirect("/", 303);
    }));
    // Not wrapped in page and not gated, so it works without a valid session; it ends the session
    // if one exists and expires the cookie with Max-Age=0.
    s.Post("/logout", [this](const httplib::Request& req, httplib::Response& res) {
        sessions.end(cookie(req, kSessionCookie));
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Max-Age=0" + cookieAttributes());
        res.set_redirect(login ? "/login" : "/", 303);
    });
}

WebServer::WebServer(WebOptions options) : d_(std::make_unique<Impl>(std::move(options))) {}

// Destroying the server stops it and joins the listening thread.
WebServer::~WebServer() { stop(); }

int WebServer::port() const { return d_->port; }
bool WebServer::loginRequired() const { return d_->login; }
bool WebServer::tls() const { return d_->tls; }

// Returns an empty string on success or a message saying what failed; every step must succeed
// before the next one runs.
QString WebServer::start() {
    Impl& d = *d_;
    const WebOptions& o = d.options;
    if (!d.scratch.isValid()) return QStringLiteral("no folder for the certificates being written");
    // Login is forced for any host that is not loopback, even when not asked for.
    d.login = o.requireLogin || !loopbackHost(o.host);
    if (d.login) {
        QString error;
        const Accounts first = Accounts::load(o.accountsFile, &error);
        if (!error.isEmpty()) return error;
        if (first.empty()) return QStringLiteral("no accounts in %1 (add one with --add-user)").arg(o.accountsFile);
        // Fills the accounts cache now, so the first login does not have to load the file.
        d.currentAccounts();
    }
    QString error;
    d.readText = readOnlyConnectionText(o.source, o.timeoutSeconds, &error);
    if (d.readText.isEmpty()) return QStringLiteral("the batch store cannot be reached: ") + error;
    if (!openReadOnly(d.readText, o.timeoutSeconds, &error)) return QStringLiteral("the batch store cannot be read: ") + error;
    d.readers = std::make_unique<StoreReaders>(d.readText, o.timeoutSeconds, o.readers);

    // Either file alone turns TLS on; the SSL server then fails is_valid unless both can be used.
    d.tls = !o.certificateFile.isEmpty() || !o.keyFile.isEmpty();
    if (d.tls) {
        auto ssl = std::make_unique<Listening<httplib::SSLServer>>(QFile::encodeName(o.certificateFile).constData(),
                                                        QFile::encodeName(o.keyFile).constData());
        if (!ssl->is_valid()) return QStringLiteral("the TLS certificate or key cannot be used");
        d.server = std::move(ssl);
    } else {
        d.server = std::make_unique<Listening<httplib::Server>>();
    }
    httplib::Server& s = *d.server;
    const int threads = std::max(o.threads, 1);
    // The queue holds eight connections for each thread, e.g. 4 threads allow 32 to wait.
    s.new_task_queue = [threads] { return new BoundedPool(std::size_t(threads), std::size_t(threads) * 8); };
    // Bodies beyond 4 KiB are refused; the largest expected body is the login form.
    s.set_payload_max_length(kMostBody);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(10, 0);
    // A thread serves one connection while it is kept alive: there are threads enough for every
    // client of a plant, each waiting on the store's readers for its reads.
    s.set_keep_alive_max_count(100);
    // An idle kept-alive connection frees its thread after 5 seconds.
    s.set_keep_alive_timeout(5);
    httplib::Headers headers = {
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
    if (d.tls) headers.emplace("Strict-Transport-Security", "max-age=31536000");
    s.set_default_headers(headers);

    // Too many headers or too many header bytes gives 431, and any method other than GET, HEAD or
    // POST gives 405. With login on, only /login, /style.css and requests with a valid session
    // reach the routes; other POSTs get 401 and other GETs are redirected to the login page.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        Impl& d = *d_;
        std::size_t bytes = 0;
        for (const auto& [k, v] : req.headers) bytes += k.size() + v.size() + 4;
        if (req.headers.size() > kMostHeaders || bytes > kMostHeaderBytes) {
            res.status = 431;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
            res.status = 405;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!d.login || req.path == "/login" || req.path == "/style.css") return httplib::Server::HandlerResponse::Unhandled;
        if (d.user(req)) return httplib::Server::HandlerResponse::Unhandled;
        // Without a session nothing but the log-in.
        if (req.method == "POST") res.status = 401;
        else res.set_redirect("/login", 303);
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // A response that already has a body, such as a rendered error page, is left as it is;
        // otherwise a plain-text status line is written in the request's language.
        if (!res.body.empty()) return;
        ThreadUiLanguage speaking(languageOf(req));
        const QString text = res.status == 404 ? uiText(kNoPage) : QString::number(res.status);
        const QByteArray bytes = utf8(text + u'\n');
        res.set_content(bytes.constData(), std::size_t(bytes.size()), "text/plain; charset=utf-8");
    });
    // Any exception escaping a handler becomes a bare 500.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("500\n", "text/plain; charset=utf-8");
    });
    d.routes();

    const std::string host = o.host.toStdString();
    // Port 0 lets the system choose a free port; port() then reports the one chosen.
    if (o.port == 0) {
        d.port = s.bind_to_any_port(host);
        if (d.port <= 0) return QStringLiteral("cannot listen on %1").arg(o.host);
    } else {
        if (!s.bind_to_port(host, o.port)) return QStringLiteral("cannot listen on %1:%2").arg(o.host).arg(o.port);
        d.port = o.port;
    }
    // The library listens with a backlog of 5 connections: clients connecting at once beyond it
    // would wait for their connection attempt to be repeated, a second or more. Widened.
    const int socket = d.tls ? static_cast<Listening<httplib::SSLServer>&>(s).socket() : static_cast<Listening<httplib::Server>&>(s).socket();
    ::listen(socket, SOMAXCONN);
    // The thread holds a reference to the server owned by Impl, which lives until the destructor;
    // stop joins the thread first.
    d.listening = std::thread([&s] { s.listen_after_bind(); });
    return {};
}

void WebServer::stop() {
    // Does nothing when start never created a server.
    if (!d_->server) return;
    d_->server->stop();
    wait();
}

// Stops the server without joining the listening thread; wait does the join.
void WebServer::interrupt() {
    if (d_->server) d_->server->stop();
}

void WebServer::wait() {
    // The joinable check lets wait be called more than once and after stop.
    if (d_->listening.joinable()) d_->listening.join();
}

}  // namespace varnot::web
