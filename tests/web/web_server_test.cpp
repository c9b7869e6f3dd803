// The web view served for real: pages, downloads and drawings of stored batches, their texts
// escaped; who may see them; what requests are refused; that it cannot write.
#include "support/csv_reader.h"
#include "support/hostile_texts.h"
#include "web/web_escape.h"
#include "web/web_fixture.h"
#include "web/web_pages.h"
#include "web/web_svg.h"

#include "storage/batch_reading.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace varnot::testing {
namespace {

using web::WebOptions;
using web::WebServer;

// Turns a response into text for the checks. A failed request (a falsy Result) gives an empty
// string, so later contains() checks fail instead of crashing. The body is decoded as UTF-8 with
// its explicit size, so a zero byte inside it is kept.
QString body(const httplib::Result& r) { return r ? QString::fromUtf8(r->body.data(), qsizetype(r->body.size())) : QString(); }

// Each test here runs once per engine given at INSTANTIATE_TEST_SUITE_P. SetUp makes the source
// and the store, start() launches the server and an HTTP client on it, and TearDown stops the
// server before the source goes away.
class WebView : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // ++tests gives every test a source name of its own, for example "web1" for the first and
        // "web2" for the next. setUp may fail an assertion itself, which ASSERT_NO_FATAL_FAILURE
        // carries up.
        ASSERT_NO_FATAL_FAILURE(source.setUp(GetParam(), QStringLiteral("web%1").arg(++tests), QDir(dir.path())));
        // When setUp skipped the test, no store is built and the body is skipped too.
        if (IsSkipped()) return;
        store = std::make_unique<BatchStore>(source.connectionText());
        // ensureSchema reports success as an empty string, as every start-up step here does.
        ASSERT_EQ(store->ensureSchema(), QString());
    }
    void TearDown() override {
        // server is null when a test never called start(). It is stopped first so that it no
        // longer reads the source when tearDown runs.
        if (server) server->stop();
        source.tearDown();
    }
    // Starts the server; empty on success.
    QString start(WebOptions options = {}) {
        // Whatever the caller passed, the server always reads this test's own source.
        options.source = source.connectionText();
        // A port of 8080 is swapped for 0 so the system picks a free port. server->port() then
        // reports the port taken, and the client uses it.
        if (options.port == 8080) options.port = 0;
        // The server reads the fixture's ManualClock, so tests move time with clock.seconds += n
        // instead of sleeping; the login waits and session expiry depend on this.
        options.clock = clock.clock();
        options.threads = 2;
        server = std::make_unique<WebServer>(options);
        const QString e = server->start();
        // The client exists only after a good start; get() before that would dereference null,
        // which is why tests assert start() returned empty.
        if (e.isEmpty()) client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        return e;
    }
    // Every call adds to the same "accounts" file in the test's directory. HashCost::Least keeps
    // password hashing cheap so tests stay fast. Calling it while serving adds a second account to
    // the running server's file.
    QString accounts(const QString& name, const std::string& password) {
        const QString file = dir.filePath(QStringLiteral("accounts"));
        EXPECT_EQ(web::addAccount(file, name, password, web::HashCost::Least), QString());
        return file;
    }
    // The Result is falsy on a connection error; tests check it with ASSERT_TRUE before reading
    // status or body.
    httplib::Result get(const std::string& path, httplib::Headers headers = {}) { return client->Get(path.c_str(), headers); }

    // Static, so the count runs across all WebView tests in the process.
    static inline int tests = 0;  // a source name of each test's own: the driver manager caches what it read
    QTemporaryDir dir;
    BatchSource source;
    std::unique_ptr<BatchStore> store;
    ManualClock clock;
    std::unique_ptr<WebServer> server;
    std::unique_ptr<httplib::Client> client;
};

// Fifty-three batches P000 to P052 are stored on consecutive days from 1 March. Newest first, page
// one holds kPageSize rows starting at P052. Page two holds the remaining three, so kPageSize is
// 50 here (53 = 50 + 3).
TEST_P(WebView, ListsNewestFirstInPagesAndSearchesBySerialGradeAndDates) {
    const QDate day(2026, 3, 1);
    for (int i = 0; i < 53; ++i) {
        BatchFields b;
        // Zero-padded to three digits: i = 7 gives "P007".
        b.serial = QStringLiteral("P%1").arg(i, 3, 10, QChar(u'0'));
        // Odd i gets KDB-460VF, which is 26 of the 53 batches (1, 3, …, 51).
        b.spec = i % 2 ? QStringLiteral("KDB-460VF") : QStringLiteral("KDB-520VF");
        ASSERT_TRUE(storeBatch(*store, b, day.addDays(i)).ok());
    }
    ASSERT_EQ(start(), QString());
    const auto serialsOf = [](const QString& html) {
        QStringList out;
        // Captures the serial from each row's link to its batch page, in page order.
        static const QRegularExpression row(QStringLiteral("<a href=\"/batch\\?serial=([^\"]+)\">"));
        for (const auto& m : row.globalMatch(html)) out << m.captured(1);
        return out;
    };
    auto r = get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    QStringList first = serialsOf(body(r));
    ASSERT_EQ(first.size(), web::kPageSize);
    EXPECT_EQ(first.front(), QStringLiteral("P052"));
    // The next link appears only when further pages follow, so page two lacks it.
    EXPECT_TRUE(body(r).contains(QStringLiteral("id=\"next\"")));
    r = get("/?page=2");
    EXPECT_EQ(serialsOf(body(r)), (QStringList{QStringLiteral("P002"), QStringLiteral("P001"), QStringLiteral("P000")}));
    EXPECT_FALSE(body(r).contains(QStringLiteral("id=\"next\"")));

    // The serial search ignores case and matches part of a serial: "p05" finds P050 to P052.
    // Adding the grade leaves only odd P051. The dates 2 to 4 March include both ends, giving i =
    // 1 to 3. "%25" decodes to "%"; it and "_" find nothing, so they are matched as plain
    // characters, not as wildcards.
    struct Case {
        const char* query;
        QStringList serials;
    } cases[] = {
        {"/?serial=p05", {QStringLiteral("P052"), QStringLiteral("P051"), QStringLiteral("P050")}},
        {"/?serial=p05&spec=KDB-460VF", {QStringLiteral("P051")}},
        {"/?from=2026-03-02&to=2026-03-04", {QStringLiteral("P003"), QStringLiteral("P002"), QStringLiteral("P001")}},
        {"/?spec=KDB-520VF&from=2026-03-01&to=2026-03-03", {QStringLiteral("P002"), QStringLiteral("P000")}},
        {"/?serial=%25", {}},
        {"/?serial=_", {}},
    };
    // A failure names the query that produced it.
    for (const Case& c : cases) EXPECT_EQ(serialsOf(body(get(c.query))), c.serials) << c.query;

    // The search's CSV: every batch it finds, one line each, newest first.
    r = get("/search.csv?spec=KDB-460VF");
    ASSERT_TRUE(r);
    const CsvRead csv = readCsvBytes(QByteArray::fromStdString(r->body));
    ASSERT_EQ(csv.fault, QString());
    // 27 rows: a heading row plus the 26 KDB-460VF batches. rows[1] is the newest odd serial,
    // P051.
    ASSERT_EQ(csv.rows.size(), 27u);
    EXPECT_EQ(csv.rows[1].value(0), QStringLiteral("P051"));
    EXPECT_EQ(csv.rows[1].value(1), QStringLiteral("KDB-460VF"));
}

// The batch is stored as "c7" but fetched as "C7" here and as "c7" for the certificate, so lookup
// accepts either case.
TEST_P(WebView, BatchPageShowsSheetsSideBySideCurvesAndCertificateInEitherLanguage) {
    BatchFields b;
    b.serial = QStringLiteral("c7");
    b.spec = QStringLiteral("KDB-520VF");
    ASSERT_TRUE(storeBatch(*store, b, QDate(2026, 5, 6)).ok());
    ASSERT_EQ(start(), QString());

    auto r = get("/batch?serial=C7");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const QString html = body(r);
    // Each channel's sheet before boiling beside its sheet after, judged: sheet 2 below its VF.
    static const QRegularExpression heads(QStringLiteral("<th data-sheet=\"(\\d)\">"));
    QStringList order;
    for (const auto& m : heads.globalMatch(html)) order << m.captured(1);
    EXPECT_EQ(order, (QStringList{"1", "4", "2", "5", "3", "6"}));
    // Sheet 2's Vt of 500 is below VF 520, so it fails. Sheet 5 has Vt 530 and passes. One failed
    // sheet fails the whole batch.
    EXPECT_TRUE(html.contains(QStringLiteral("<td data-sheet=\"2\">不合格</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td data-sheet=\"5\">合格</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("批次判定：不合格")));
    // Six curves with their axes named and a scale up to 1.5 × VF (780 V).
    EXPECT_EQ(html.count(QStringLiteral("<svg ")), 6);
    EXPECT_EQ(html.count(QStringLiteral("<polyline")), 6);
    EXPECT_EQ(html.count(QStringLiteral("时间(S)")), 6);
    EXPECT_TRUE(html.contains(QStringLiteral(">600</text>")));
    EXPECT_FALSE(html.contains(QStringLiteral(">800</text>")));
    EXPECT_FALSE(r->get_header_value("Content-Security-Policy").empty());

    // English by the browser's language, or by the switch, which is kept.
    r = get("/batch?serial=C7", {{"Accept-Language", "en-GB,en;q=0.8,zh;q=0.5"}});
    EXPECT_TRUE(body(r).contains(QStringLiteral("Batch verdict: Fail")));
    r = get("/batch?serial=C7&lang=en");
    EXPECT_NE(r->get_header_value("Set-Cookie").find("varnot_lang=en"), std::string::npos);
    r = get("/batch?serial=C7", {{"Cookie", "varnot_lang=en"}, {"Accept-Language", "zh-CN"}});
    EXPECT_TRUE(body(r).contains(QStringLiteral("Batch verdict: Fail")));

    // The certificate as the console prints it.
    for (const auto& [language, title] : {std::pair{"zh", "铝箔批次合格证"}, std::pair{"en", "Foil batch certificate"}}) {
        // Both languages write to the same c.pdf, and the second run overwrites the first. The
        // check needs pdftotext on PATH; if it cannot start, waitForFinished returns false and the
        // test fails.
        r = get(std::string("/certificate.pdf?serial=c7&lang=") + language);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/pdf");
        const QString pdf = dir.filePath(QStringLiteral("c.pdf"));
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r->body.data(), qint64(r->body.size()));
        f.close();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << language << text.toStdString();
        // The certificate shows the serial upper-cased, as stored.
        EXPECT_TRUE(text.contains(QStringLiteral("C7")));
    }
    // An unknown serial gives 404.
    EXPECT_EQ(get("/batch?serial=NONE")->status, 404);
}

// Four batches S0 to S3 are stored on 1 to 4 June with VF 380. The range 1 to 3 June keeps three
// batches, 18 sheets. With four charts and three batches, that makes 12 points.
TEST_P(WebView, StatisticsOfAGradeAsSvgCharts) {
    for (int i = 0; i < 4; ++i) {
        BatchFields b;
        b.serial = QStringLiteral("S%1").arg(i);
        b.spec = QStringLiteral("KDA-380VF");
        b.vf = QStringLiteral("380");
        ASSERT_TRUE(storeBatch(*store, b, QDate(2026, 6, 1 + i)).ok());
    }
    ASSERT_EQ(start(), QString());
    auto r = get("/statistics?spec=KDA-380VF&from=2026-06-01&to=2026-06-03");
    ASSERT_TRUE(r);
    const QString html = body(r);
    EXPECT_TRUE(html.contains(QStringLiteral("批数：3    片数：18"))) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<svg ")), 4);
    EXPECT_EQ(html.count(QStringLiteral("<circle")), 12);  // 3 batches on 4 charts
    EXPECT_TRUE(html.contains(QStringLiteral("UCL")));
    // Judged on VF alone, then with the rise-time limit: sheets 4 to 6 (Tr 44 to 46) over 43.5.
    EXPECT_TRUE(html.contains(QStringLiteral("不合格：0/18片（0.0%）")));
    const QString limited = body(get("/statistics?spec=KDA-380VF&from=2026-06-01&to=2026-06-03&limit=43.5"));
    EXPECT_TRUE(limited.contains(QStringLiteral("不合格：9/18片（50.0%）"))) << limited.toStdString();
    // A limit that is not a number gives a page saying the rise-time limit must be a number. A
    // grade with no batches gives the no-results message.
    EXPECT_TRUE(body(get("/statistics?spec=KDA-380VF&limit=abc")).contains(QStringLiteral("升压时间指标必须是数字！")));
    EXPECT_TRUE(body(get("/statistics?spec=NONE")).contains(QStringLiteral("没有符合条件的查询结果！")));
}

// Stored texts (serials, grades, lines, IQ numbers) and searched texts come back escaped in the
// page, in the drawings and in the CSV, whatever they hold.
TEST_P(WebView, HostileTextsComeBackEscaped) {
    // One record per hostile text kept. It holds the text as the store keys it, the text as
    // stored, and the serial of the batch holding it in other fields.
    struct Stored {
        QString serial;  // the text as a serial: trimmed, its letters upper-cased
        QString text;    // as stored in the other fields: trimmed
        QString other;   // the serial of the batch holding it in its other fields
    };
    std::vector<Stored> stored;
    int n = 0;
    // Entries that are not valid text, are empty once trimmed, or are longer than 64 code points
    // are left out; toUcs4 counts a surrogate pair as one. Each text kept is stored twice: as the
    // serial of a 1 July batch, and as grade, line and IQ number of batch H<n> on 2 July.
    for (const HostileText& h : hostileTexts()) {
        const QString t = h.text.trimmed();
        if (h.notText || t.isEmpty() || t.toUcs4().size() > 64) continue;
        BatchFields b;
        b.serial = t;
        b.spec = QStringLiteral("KDB-520VF");
        ASSERT_TRUE(storeBatch(*store, b, QDate(2026, 7, 1)).ok()) << h.name;
        BatchFields other;
        other.serial = QStringLiteral("H%1").arg(++n);
        other.spec = t;
        other.line = t;
        other.iq = t;
        ASSERT_TRUE(storeBatch(*store, other, QDate(2026, 7, 2)).ok()) << h.name;
        // batchSerial gives the serial as the store keeps it, so the lookups and the expected
        // heading use the same form.
        stored.push_back({batchSerial(t), t, other.serial});
    }
    ASSERT_EQ(start(), QString());
    // True when the raw text has none of < " ' or does not appear verbatim in the page.
    const auto noRawMarkup = [](const QString& html, const QString& raw) {
        return !(raw.contains(u'<') || raw.contains(u'"') || raw.contains(u'\'')) || !html.contains(raw);
    };
    for (const auto& [serial, text, other] : stored) {
        SCOPED_TRACE(serial.toStdString());
        // queryValue percent-encodes the serial for the URL.
        const std::string q = web::queryValue(serial).toStdString();
        auto r = get("/batch?serial=" + q);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        EXPECT_TRUE(body(r).contains(QStringLiteral("<h1 id=\"serial\">") + web::escaped(serial) + QStringLiteral("</h1>")));
        EXPECT_TRUE(noRawMarkup(body(r), serial));
        // The six curves are found by serial, however odd it is.
        EXPECT_EQ(body(r).count(QStringLiteral("<polyline")), 6);  // its curves read whatever the serial holds
        r = get("/batch?serial=" + web::queryValue(other).toStdString());
        // The line label and text are escaped together, as one string.
        EXPECT_TRUE(body(r).contains(web::escaped(QStringLiteral("线别：") + text)));
        EXPECT_TRUE(noRawMarkup(body(r), text));
        // Searched for: the field keeps the text, escaped.
        r = get("/?serial=" + q);
        // The search form's serial field shows back the searched value, escaped inside its
        // attribute.
        EXPECT_TRUE(body(r).contains(QStringLiteral("name=\"serial\" value=\"") + web::escaped(serial) + u'"'));
        EXPECT_TRUE(noRawMarkup(body(r), serial));
        // The batch's CSV reads back as stored; a formula-like text starts with an apostrophe.
        const CsvRead csv = readCsvBytes(QByteArray::fromStdString(get("/batch.csv?serial=" + web::queryValue(other).toStdString())->body));
        ASSERT_EQ(csv.fault, QString());
        ASSERT_GE(csv.rows.size(), 2u);
        EXPECT_EQ(csv.rows[1].value(1), web::csvText(text));
        EXPECT_EQ(csv.rows[1].value(7), web::csvText(text));
    }
    // The serials in the statistics drawings.
    const QString charts = body(get("/statistics?spec=KDB-520VF&from=2026-07-01&to=2026-07-01"));
    for (const Stored& s : stored) EXPECT_TRUE(charts.contains(u'>' + web::escaped(s.serial) + u' ')) << s.serial.toStdString();
    // A raw bold tag from the hostile texts must not reach the charts.
    EXPECT_FALSE(charts.contains(QStringLiteral("<b>bold")));
}

// Paths that do not name a page, however encoded, reach nothing; requests beyond the limits are
// refused before any page is made.
TEST_P(WebView, RefusesStrangePathsAndOversizeRequests) {
    // Default options: loopback host, so no log-in is asked.
    ASSERT_EQ(start(), QString());
    // Traversal tries include dots, slashes, backslashes and NUL written plainly or
    // percent-encoded. Each must give 404, and no passwd content ("root:") may come back.
    for (const char* path : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/batch/..%2f..%2fetc%2fpasswd",
                             "/style.css/../../../etc/passwd", "/%2fetc%2fpasswd", "//etc/passwd", "/batch%00.csv",
                             "/./style.css/..%5c..%5cwin.ini"}) {
        const auto r = get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_FALSE(r->body.find("root:") != std::string::npos) << path;
    }
    // A 9000-byte path gives 414. One hundred headers give 431. So do three headers of 7000 bytes
    // each, which shows the total header size is limited as well as the count.
    EXPECT_EQ(get("/" + std::string(9000, 'a'))->status, 414);
    httplib::Headers many;
    for (int i = 0; i < 100; ++i) many.emplace("X-Filler-" + std::to_string(i), "x");
    EXPECT_EQ(get("/", many)->status, 431);
    EXPECT_EQ(get("/", {{"X-Big", std::string(7000, 'b')}, {"X-Big2", std::string(7000, 'b')}, {"X-Big3", std::string(7000, 'b')}})->status, 431);
    // A 100000-byte body is refused with 413, and DELETE with 405.
    const auto post = client->Post("/login", std::string(100000, 'x'), "application/octet-stream");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 413);
    EXPECT_EQ(client->Delete("/")->status, 405);
}

// Off loopback nothing is shown without a log-in; a wrong password keeps the address waiting;
// sessions end.
TEST_P(WebView, OffLoopbackEveryPageNeedsALogin) {
    WebOptions o;
    o.host = QStringLiteral("0.0.0.0");
    o.accountsFile = accounts(QStringLiteral("qa"), "right horse");
    ASSERT_EQ(start(o), QString());
    ASSERT_TRUE(server->loginRequired());
    BatchFields b;
    b.serial = QStringLiteral("L1");
    b.spec = QStringLiteral("KDB-520VF");
    // The batch is stored after the server started and is still served, so each request reads the
    // store afresh.
    ASSERT_TRUE(storeBatch(*store, b, QDate(2026, 1, 1)).ok());
    // Even a path that names no page redirects to /login rather than giving 404, and no body
    // mentions L1.
    for (const char* path : {"/", "/batch?serial=L1", "/batch.csv?serial=L1", "/certificate.pdf?serial=L1",
                             "/statistics?spec=KDB-520VF", "/search.csv", "/nothing"}) {
        const auto r = get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 303) << path;
        EXPECT_EQ(r->get_header_value("Location"), "/login") << path;
        EXPECT_EQ(r->body.find("L1"), std::string::npos) << path;
    }
    // A made-up session cookie does not pass.
    EXPECT_EQ(get("/batch?serial=L1", {{"Cookie", "varnot_session=" + std::string(64, '0')}})->status, 303);

    const auto login = [&](const char* password) {
        return client->Post("/login", httplib::Params{{"user", "qa"}, {"password", password}});
    };
    // A wrong password gives 401 and starts a one-second wait for the address. During the wait,
    // even the right password gets 429 with no cookie. Another failure after the wait raises it to
    // two seconds. Once those pass, log-in gives 303.
    auto r = login("wrong horse");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    // Slowed: the right password is not even tried until the address's wait is over.
    r = login("right horse");
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(r->get_header_value("Retry-After"), "1");
    EXPECT_TRUE(r->get_header_value("Set-Cookie").empty());
    clock.seconds += 1;
    EXPECT_EQ(login("wrong again")->status, 401);
    EXPECT_EQ(login("right horse")->get_header_value("Retry-After"), "2");
    clock.seconds += 2;
    r = login("right horse");
    ASSERT_EQ(r->status, 303);
    const std::string setCookie = r->get_header_value("Set-Cookie");
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(setCookie.find("SameSite=Strict"), std::string::npos);
    // Without TLS the cookie lacks Secure; WebViewTls checks the TLS case.
    EXPECT_EQ(setCookie.find("Secure"), std::string::npos);  // no TLS here
    // Keeps the "name=value" part of Set-Cookie, before the first ';', to send back.
    const std::string session = setCookie.substr(0, setCookie.find(';'));
    r = get("/batch?serial=L1", {{"Cookie", session}});
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(body(r).contains(QStringLiteral("L1")));
    // Idle past its time, the session is over.
    clock.seconds += 30 * 60;
    EXPECT_EQ(get("/", {{"Cookie", session}})->status, 303);
    // An account added while serving may log in.
    accounts(QStringLiteral("auditor"), "other horse");
    r = client->Post("/login", httplib::Params{{"user", "auditor"}, {"password", "other horse"}});
    EXPECT_EQ(r->status, 303);
}

// The store is read through a connection that cannot write, whatever the source allows.
TEST_P(WebView, ReadsThroughAConnectionThatCannotWrite) {
    BatchFields b;
    b.serial = QStringLiteral("W1");
    b.spec = QStringLiteral("KDB-520VF");
    ASSERT_TRUE(storeBatch(*store, b, QDate(2026, 1, 1)).ok());
    QString error;
    // Derives the read-only connection text from the test source. DELETE and CREATE TABLE must
    // fail on it, while SELECT still sees the one stored batch.
    const QString text = readOnlyConnectionText(source.connectionText(), 5, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();
    {
        auto conn = openReadOnly(text, 5, &error);
        ASSERT_TRUE(conn) << error.toStdString();
        QSqlQuery q(conn->db());
        EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM Whole_Parameter")));
        EXPECT_FALSE(q.exec(QStringLiteral("CREATE TABLE web_wrote (a INTEGER)")));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Whole_Parameter")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    // For SQLite, the derived text opened as an ordinary QODBC connection still refuses DELETE.
    if (GetParam() == Engine::SQLite) {
        // The file itself is opened read-only, whatever the session then asks.
        ScopedConnection plain(QStringLiteral("QODBC"), text);
        ASSERT_TRUE(plain.open()) << plain.errorText().toStdString();
        QSqlQuery q(plain.db());
        EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM Whole_Parameter")));
    }
    // The source's own connection still counts one batch.
    EXPECT_EQ(source.query(QStringLiteral("SELECT COUNT(*) FROM Whole_Parameter")), QStringLiteral("1"));
}

// PostgreSQL runs are skipped when no cluster is available.
INSTANTIATE_TEST_SUITE_P(Engines, WebView, ::testing::Values(Engine::SQLite, Engine::PostgreSQL));

// On a plant's server the view logs in as a role that may only read: the server refuses its
// writes even on a connection that did not ask to be read-only.
TEST(WebViewOnServer, TheReadOnlyRoleCannotWrite) {
    // PostgreSQL only; the test is skipped without a cluster.
    QTemporaryDir dir;
    BatchSource admin;
    ASSERT_NO_FATAL_FAILURE(admin.setUp(Engine::PostgreSQL, QStringLiteral("webadmin"), QDir(dir.path())));
    if (IsSkipped()) return;
    BatchStore store(admin.connectionText());
    ASSERT_EQ(store.ensureSchema(), QString());
    BatchFields b;
    b.serial = QStringLiteral("R1");
    b.spec = QStringLiteral("KDB-520VF");
    ASSERT_TRUE(storeBatch(store, b, QDate(2026, 1, 1)).ok());
    // The README's statements, for this test's schema.
    const QString role = QStringLiteral("web_") + admin.schema;
    for (const QString& sql : {QStringLiteral("CREATE ROLE %1 LOGIN").arg(role),
                               QStringLiteral("ALTER ROLE %1 SET default_transaction_read_only = on").arg(role),
                               QStringLiteral("GRANT USAGE ON SCHEMA %2 TO %1").arg(role, admin.schema),
                               QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %2 TO %1").arg(role, admin.schema)})
        ASSERT_EQ(admin.query(sql), QString()) << sql.toStdString();
    // The ini holds the admin source plus a "webro" source for the new role, with an empty
    // password. Its search_path points at the test schema, so unqualified table names resolve
    // there.
    const QString port = QString::fromLocal8Bit(qgetenv("VARNOT_PG_PORT"));
    QString ini = postgresSource(QStringLiteral("webadmin"), port, admin.schema);
    ini += QStringLiteral("[webro]\nDriver = PostgreSQL Unicode\nServername = 127.0.0.1\nPort = %1\nDatabase = result\n"
                          "Username = %2\nPassword =\nConnSettings = SET search_path TO %3\n\n")
               .arg(port, role, admin.schema);
    ASSERT_TRUE(registerSources(ini));
    {
        ScopedConnection plain(QStringLiteral("QODBC"), QStringLiteral("webro"));
        ASSERT_TRUE(plain.open()) << plain.errorText().toStdString();
        QSqlQuery q(plain.db());
        // Turning off default read-only first, in one batch or on its own (result ignored), still
        // lets no write through. The role holds only USAGE and SELECT, so DELETE, INSERT and
        // CREATE TABLE all fail.
        EXPECT_FALSE(q.exec(QStringLiteral("SET default_transaction_read_only = off; DELETE FROM Whole_Parameter")));
        q.exec(QStringLiteral("SET default_transaction_read_only = off"));
        EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM Whole_Parameter")));
        EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO Criterion (Speci) VALUES ('X')")));
        EXPECT_FALSE(q.exec(QStringLiteral("CREATE TABLE %1.web_wrote (a INTEGER)").arg(admin.schema)));
    }
    // And the view serves from it.
    WebOptions o;
    // The server opens the "webro" source by name, on loopback, so no log-in is needed.
    o.source = QStringLiteral("webro");
    o.port = 0;
    o.threads = 2;
    WebServer server(o);
    ASSERT_EQ(server.start(), QString());
    httplib::Client client("127.0.0.1", server.port());
    const auto r = client.Get("/batch?serial=R1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The server is stopped before cleanup. DROP OWNED BY removes the role's grants so the later
    // DROP ROLE can succeed.
    server.stop();
    EXPECT_EQ(admin.query(QStringLiteral("SELECT COUNT(*) FROM Whole_Parameter")), QStringLiteral("1"));
    admin.query(QStringLiteral("DROP OWNED BY %1").arg(role));
    admin.tearDown();
    admin.query(QStringLiteral("DROP ROLE %1").arg(role));
}

// Under TLS the session cookie is Secure and the server says to keep to HTTPS.
TEST(WebViewTls, SessionCookieIsSecure) {
    // Makes a self-signed certificate valid for one day, with an unencrypted key (-nodes). This
    // needs openssl on PATH.
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    BatchSource source;
    ASSERT_NO_FATAL_FAILURE(source.setUp(Engine::SQLite, QStringLiteral("webtls"), QDir(dir.path())));
    // A temporary store only creates the schema.
    ASSERT_EQ(BatchStore(source.connectionText()).ensureSchema(), QString());
    WebOptions o;
    o.source = source.connectionText();
    o.port = 0;
    // Login is forced even on loopback.
    o.requireLogin = true;
    o.accountsFile = dir.filePath(QStringLiteral("accounts"));
    ASSERT_EQ(web::addAccount(o.accountsFile, QStringLiteral("qa"), "pw", web::HashCost::Least), QString());
    o.certificateFile = dir.filePath(QStringLiteral("cert.pem"));
    o.keyFile = dir.filePath(QStringLiteral("key.pem"));
    WebServer server(o);
    ASSERT_EQ(server.start(), QString());
    httplib::SSLClient client("127.0.0.1", server.port());
    // Verification is off because the certificate is self-signed.
    client.enable_server_certificate_verification(false);
    const auto r = client.Post("/login", httplib::Params{{"user", "qa"}, {"password", "pw"}});
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 303);
    // The cookie carries Secure, and Strict-Transport-Security is sent.
    EXPECT_NE(r->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
    EXPECT_FALSE(r->get_header_value("Strict-Transport-Security").empty());
    // Plain HTTP on the TLS port gets nothing.
    httplib::Client plain("127.0.0.1", server.port());
    // A plain HTTP request to the TLS port fails the handshake and gives a falsy Result.
    EXPECT_FALSE(plain.Get("/login"));
    server.stop();
}

// The escaping itself, over the hostile texts: nothing that ends a text or an attribute survives,
// and what is text reads back unchanged.
TEST(WebEscape, HtmlKeepsEveryTextAndNoMarkup) {
    // Checks escaping over every hostile text. Reversing the entities with &amp; last means
    // "&amp;lt;" comes back as "&lt;", not "<". Valid text must come back whole, and text that is
    // not valid must show U+FFFD.
    for (const HostileText& h : hostileTexts()) {
        const QString e = web::escaped(h.text);
        for (QChar c : {u'<', u'>', u'"', u'\''}) EXPECT_FALSE(e.contains(c)) << h.name;
        EXPECT_FALSE(e.contains(QChar(0))) << h.name;
        QString back = e;
        back.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        if (!h.notText) EXPECT_EQ(back, h.text) << h.name;
        else EXPECT_TRUE(back.contains(QChar(0xFFFD))) << h.name;
    }
    // A leading = or - gets an apostrophe, but a - inside a value does not.
    EXPECT_EQ(web::csvText(QStringLiteral("=SUM(A1)")), QStringLiteral("'=SUM(A1)"));
    EXPECT_EQ(web::csvText(QStringLiteral("-1+2")), QStringLiteral("'-1+2"));
    EXPECT_EQ(web::csvText(QStringLiteral("A-1")), QStringLiteral("A-1"));
}

// Worked cases: 0 to 780 asking for 5 gives a step of 200, so ticks stop at 600, below 780. -3 to
// 3 asking for 4 gives a step of 2. A zero-width range gives no ticks.
TEST(WebAxes, TicksAreRoundStepsCoveringTheRange) {
    struct Case {
        double low, high;
        int wanted;
        std::vector<double> ticks;
    } cases[] = {
        {0, 780, 5, {0, 200, 400, 600}},
        {0, 119, 5, {0, 20, 40, 60, 80, 100}},
        {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {-3, 3, 4, {-2, 0, 2}},
        {5, 5, 4, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> t = web::axisTicks(c.low, c.high, c.wanted);
        // Sizes are asserted first so the indexed loop stays in range. The 1e-9 tolerance absorbs
        // floating error in steps like 0.2.
        ASSERT_EQ(t.size(), c.ticks.size()) << c.high;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-9) << c.high;
    }
}

}  // namespace
}  // namespace varnot::testing
