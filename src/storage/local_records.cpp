#include "storage/local_records.h"

#include "common/text_number.h"
#include "storage/sql_support.h"
#include "ui_text/ui_text.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace varnot {

namespace {

using T = LocalColumnType;

const QString kRecordColumn = QString::fromUtf8(kRecordNameColumn);
const QString kDuplicate = QStringLiteral("同名记录已经存在，请使用其他的表单编号！ (%1)");

QString sqlType(LocalColumnType type) {
    switch (type) {
        case T::Number: return QStringLiteral("REAL");
        case T::YesNo: return QStringLiteral("INTEGER");
        case T::Text:
        case T::Date: return QStringLiteral("TEXT");  // dates as "yyyy-MM-dd": they sort and compare as dates
    }
    return QStringLiteral("TEXT");
}

bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
        case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
        case QMetaType::UShort: case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

// The value a parameter column stores. Texts that do not read as the column's kind become NULL
// rather than being stored as text: a number column holding "abc" would compare and sort as
// text in SQLite and break the history queries that compare numbers.
QVariant columnValue(LocalColumnType type, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
        case T::Text:
            return v.toString();
        case T::Number: {
            if (isNumeric(v)) return v.toDouble();
            if (auto d = toDouble(v.toString())) return *d;
            return {};
        }
        case T::YesNo: {
            if (isNumeric(v)) return v.toDouble() != 0 ? 1 : 0;
            const QString s = v.toString().trimmed();
            if (auto d = toDouble(s)) return *d != 0 ? 1 : 0;
            if (s.compare(u"true", Qt::CaseInsensitive) == 0) return 1;
            if (s.compare(u"false", Qt::CaseInsensitive) == 0) return 0;
            return {};
        }
        case T::Date: {
            QDate d;
            if (v.typeId() == QMetaType::QDate) d = v.toDate();
            else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
            else {
                const QString s = v.toString().trimmed();
                d = QDate::fromString(s, QStringLiteral("yyyy/M/d"));
                if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("yyyy-M-d"));
            }
            if (!d.isValid()) return {};
            return d.toString(Qt::ISODate);
        }
    }
    return {};
}

QString failed(const QString& what, const QSqlQuery& q) {
    return what + QStringLiteral(": ") + errorText(q.lastError());
}

QString createParameterTableSql(TestKind kind) {
    QStringList cols;
    for (const auto& c : parameterColumns(kind)) cols << quoteIdentifier(c.name) + u' ' + sqlType(c.type);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quoteIdentifier(parameterTable(kind)), cols.join(QStringLiteral(", ")));
}

// A save finds the parameter row of its record name by this index, whatever the file holds (a
// file of an earlier console gets it with its next save).
QString createRecordIndexSql(TestKind kind) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoteIdentifier(parameterTable(kind) + QStringLiteral("_record")), quoteIdentifier(parameterTable(kind)),
             quoteIdentifier(kRecordColumn));
}

QString checkTest(const StoredTest& t) {
    if (t.recordName.isEmpty()) return QStringLiteral("record name is empty");
    if (t.volts.size() != t.amps.size())
        return QStringLiteral("record %1: %2 voltage samples but %3 current samples")
            .arg(t.recordName).arg(t.volts.size()).arg(t.amps.size());
    if (t.volts.size() > std::size_t(std::numeric_limits<std::int16_t>::max()))
        return QStringLiteral("record %1: more samples than vi_order can number").arg(t.recordName);
    if (holdsNonText(t.recordName)) return QStringLiteral("record name holds a NUL or an unpaired surrogate");
    const auto& cols = parameterColumns(t.kind);
    for (auto it = t.values.cbegin(); it != t.values.cend(); ++it) {
        bool known = false;
        for (const auto& c : cols) known = known || c.name == it.key();
        if (!known)
            return QStringLiteral("record %1: %2 has no column %3")
                .arg(t.recordName, parameterTable(t.kind), it.key());
        if (it.value().typeId() == QMetaType::QString && holdsNonText(it.value().toString()))
            return QStringLiteral("record %1: %2 holds a NUL or an unpaired surrogate").arg(t.recordName, it.key());
    }
    return {};
}

const QString kCurveTable = QStringLiteral("测试曲线");
const QString kVolts = QStringLiteral("电压");
const QString kAmps = QStringLiteral("电流");

QString createCurveTableSql() {
    // Record names match without regard to ASCII case, as the tables named by them always did.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT COLLATE NOCASE NOT NULL, vi_order INTEGER NOT NULL, "
                          "%3 REAL, %4 REAL, PRIMARY KEY (%2, vi_order)) WITHOUT ROWID")
        .arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn), quoteIdentifier(kVolts),
             quoteIdentifier(kAmps));
}

// The file's own tables, which no record name may stand for in the older layout.
bool ownTable(const QString& name) {
    if (name.compare(kCurveTable, Qt::CaseInsensitive) == 0) return true;
    for (const KindTable& k : kindTables())
        if (name.compare(QString::fromUtf8(k.parameterTable), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool noSuchTable(const QSqlQuery& q) { return q.lastError().databaseText().startsWith(QLatin1String("no such table")); }

bool busy(const QSqlQuery& q) {
    const QString code = q.lastError().nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// The older layout's curve tables not moved yet: those with rows of their own, not in the shared
// table under their name (a leftover beside a curve stored since stays where it is, unread).
// The older layout's curve tables not moved yet: those with rows of their own, not in the shared
// table under their name (a leftover beside a curve stored since stays where it is, unread).
QString oldCurveTablesSql(bool sharedTableThere) {
    const QString tables = QStringLiteral(
        "FROM sqlite_master AS m WHERE m.type = 'table' AND m.sql LIKE '%vi_order%' AND m.name <> '%1' COLLATE NOCASE")
                               .arg(kCurveTable);
    if (!sharedTableThere) return tables;
    return tables + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 AS c WHERE c.%2 = m.name)")
                        .arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn));
}

// Writes one test inside the open transaction of db; empty on success.
QString writeTest(QSqlDatabase& db, const StoredTest& t) {
    const QString params = quoteIdentifier(parameterTable(t.kind));

    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                  .arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn)));
    q.addBindValue(t.recordName);
    if (!q.exec()) return failed(QStringLiteral("looking up ") + t.recordName, q);
    const bool stored = q.next();
    q.finish();
    if (stored) return uiText(kDuplicate).arg(t.recordName);

    // A curve table of the older layout under the name (SQLite matches table names without regard to
    // ASCII case, as the shared table does): a stored test when it holds rows; an empty one makes way.
    if (!ownTable(t.recordName)) {
        const QString table = quoteIdentifier(t.recordName);
        if (q.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table))) {
            const bool hasRows = q.next();
            q.finish();
            if (hasRows) return uiText(kDuplicate).arg(t.recordName);
            if (!q.exec(QStringLiteral("DROP TABLE %1").arg(table)))
                return failed(QStringLiteral("replacing empty ") + t.recordName, q);
        } else if (!noSuchTable(q)) {
            return failed(QStringLiteral("reading ") + t.recordName, q);
        }
    }
    // A parameter row without a stored curve is not a stored test; it makes way for this one.
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(params, quoteIdentifier(kRecordColumn)));
    q.addBindValue(t.recordName);
    if (!q.exec()) return failed(QStringLiteral("clearing ") + t.recordName, q);

    QStringList names, marks;
    for (const auto& c : parameterColumns(t.kind)) {
        names << quoteIdentifier(c.name);
        marks << QStringLiteral("?");
    }
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(params, names.join(u','), marks.join(u',')));
    for (const auto& c : parameterColumns(t.kind))
        q.addBindValue(c.name == kRecordColumn ? QVariant(t.recordName) : columnValue(c.type, t.values.value(c.name)));
    if (!q.exec()) return failed(QStringLiteral("storing parameters of ") + t.recordName, q);

    q.prepare(QStringLiteral("INSERT INTO %1 (%2, vi_order, %3, %4) VALUES (?, ?, ?, ?)")
                  .arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn), quoteIdentifier(kVolts),
                       quoteIdentifier(kAmps)));
    for (std::size_t k = 0; k < t.volts.size(); ++k) {
        q.bindValue(0, t.recordName);
        q.bindValue(1, int(k + 1));
        q.bindValue(2, shownDecimal(t.volts[k]));  // the decimal shown, not the widened float
        q.bindValue(3, shownDecimal(t.amps[k]));
        if (!q.exec()) return failed(QStringLiteral("storing samples of ") + t.recordName, q);
    }
    return {};
}

}  // namespace

QString testDatabaseFile(TestKind kind) { return QString::fromUtf8(kindTable(kind).databaseFile); }

QString parameterTable(TestKind kind) { return QString::fromUtf8(kindTable(kind).parameterTable); }

const std::vector<LocalColumn>& parameterColumns(TestKind kind) {
    static const auto columns = [] {
        std::vector<std::vector<LocalColumn>> all;
        for (const KindTable& k : kindTables()) {
            std::vector<LocalColumn> cols;
            for (const KindColumn& c : k.columns) cols.push_back({QString::fromUtf8(c.name), c.type});
            all.push_back(std::move(cols));
        }
        return all;
    }();
    return columns[static_cast<std::size_t>(kind)];
}

QString recordName(const QString& testNumber, const QString& positionCode) {
    return testNumber + positionCode;
}

QString curveIndexName(const QString& recordName) {
    return QStringLiteral("按编号索引_%1").arg(recordName);
}

QString curveTable() { return kCurveTable; }

std::optional<LocalCurve> readCurve(QSqlDatabase db, const QString& name, int maxSamples, QString* why) {
    const auto fail = [why](const QString& text) {
        if (why) *why = text;
        return std::nullopt;
    };
    LocalCurve curve;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file no test was saved into since the curves shared a table has none.
    if (q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY vi_order LIMIT ?")
                      .arg(quoteIdentifier(kVolts), quoteIdentifier(kAmps), quoteIdentifier(kCurveTable),
                           quoteIdentifier(kRecordColumn)))) {
        q.addBindValue(name);
        q.addBindValue(maxSamples);
        if (!q.exec()) return fail(errorText(q.lastError()));
        while (q.next()) {
            curve.volts.push_back(q.value(0).toFloat());
            curve.amps.push_back(q.value(1).toFloat());
        }
    } else if (!noSuchTable(q)) {
        return fail(errorText(q.lastError()));
    }
    if (!curve.volts.empty() || ownTable(name)) {
        if (curve.volts.empty()) return fail(QStringLiteral("曲线表不存在"));
        return curve;
    }
    // Row k of a table of the older layout is sample k, in the order the table holds them.
    if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid LIMIT %4")
                    .arg(quoteIdentifier(kVolts), quoteIdentifier(kAmps), quoteIdentifier(name))
                    .arg(std::max(0, maxSamples))))
        return fail(busy(q) ? errorText(q.lastError()) : QStringLiteral("曲线表不存在"));
    while (q.next()) {
        curve.volts.push_back(q.value(0).toFloat());
        curve.amps.push_back(q.value(1).toFloat());
    }
    return curve;
}

bool deleteCurve(QSqlDatabase db, const QString& name, QString* why) {
    QSqlQuery q(db);
    if (q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn)))) {
        q.addBindValue(name);
        if (!q.exec()) {
            if (why) *why = q.lastError().databaseText();
            return false;
        }
    } else if (!noSuchTable(q)) {
        if (why) *why = q.lastError().databaseText();
        return false;
    }
    // A table of the older layout goes with its record; the file's own tables never do.
    if (name.isEmpty() || ownTable(name)) return true;
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(name)))) {
        if (why) *why = q.lastError().databaseText();
        return false;
    }
    return true;
}

namespace {

// A connection of its own to a file that exists (never creating it), waiting `waitMs` for locks;
// null with `error` set when the file is missing or cannot be opened.
std::unique_ptr<ScopedConnection> openExisting(const QString& path, int waitMs, QString* error) {
    if (!QFileInfo(path).isFile()) {
        if (error) *error = QStringLiteral("no file ") + path;
        return nullptr;
    }
    auto c = std::make_unique<ScopedConnection>(QStringLiteral("QSQLITE"), path,
                                                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs));
    if (c->open()) return c;
    if (error) *error = c->errorText();
    return nullptr;
}

}  // namespace

qint64 oldCurveTables(const QString& filePath) {
    const std::unique_ptr<ScopedConnection> c = openExisting(filePath, 5000, nullptr);
    if (!c) return 0;
    QSqlQuery q(c->db());
    q.setForwardOnly(true);
    // Before the first move there is no shared table to look into.
    const QString from = oldCurveTablesSql(c->db().tables().contains(kCurveTable));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) ") + from) || !q.next()) return 0;
    return q.value(0).toLongLong();
}

LayoutStep moveOldCurves(const QString& filePath, int maxTables, int waitMs, int budgetMs) {
    LayoutStep step;
    const std::unique_ptr<ScopedConnection> c = openExisting(filePath, waitMs, &step.error);
    if (!c) return step;
    QSqlDatabase db = c->db();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto fail = [&](const QString& what) {
        step.error = what + QStringLiteral(": ") + errorText(q.lastError());
        step.moved = 0;
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return step;
    };
    // A write lock from the start: the wait for another program happens here, once.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(QStringLiteral("locking"));
    if (!q.exec(createCurveTableSql())) return fail(QStringLiteral("creating ") + kCurveTable);
    QStringList tables;
    if (!q.exec(QStringLiteral("SELECT m.name ") + oldCurveTablesSql(true) + QStringLiteral(" LIMIT %1").arg(maxTables + 1)))
        return fail(QStringLiteral("listing"));
    while (q.next()) tables << q.value(0).toString();
    q.finish();
    step.left = tables.size() > maxTables ? 1 : 0;
    if (tables.size() > maxTables) tables.removeLast();
    QElapsedTimer spent;
    spent.start();
    for (const QString& name : tables) {
        if (budgetMs > 0 && step.moved > 0 && spent.elapsed() >= budgetMs) {
            step.left = 1;
            break;
        }
        const QString table = quoteIdentifier(name);
        // Row k in the order the table holds its rows is sample k.
        q.prepare(QStringLiteral("INSERT INTO %1 (%2, vi_order, %3, %4) SELECT ?, ROW_NUMBER() OVER (ORDER BY rowid), "
                                 "%3, %4 FROM %5")
                      .arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn), quoteIdentifier(kVolts),
                           quoteIdentifier(kAmps), table));
        q.addBindValue(name);
        if (!q.exec()) return fail(QStringLiteral("moving ") + name);
        if (!q.exec(QStringLiteral("DROP TABLE %1").arg(table))) return fail(QStringLiteral("dropping ") + name);
        ++step.moved;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) return fail(QStringLiteral("committing"));
    return step;
}

LocalRecords::LocalRecords(QString folder) : folder_(std::move(folder)) {}

QString LocalRecords::folder() const { return folder_; }

QString LocalRecords::filePath(TestKind kind) const {
    return QDir(folder_).filePath(testDatabaseFile(kind));
}

namespace {

// Existence checks keep one read-only connection per database file open. A new SQLite connection
// reads the whole schema (a table and an index for every stored test of an older file) before its
// first statement, some 100 ms at 10 000 stored tests; an open one reads it again only when the
// schema changed, whoever changed it. A file that was removed or replaced gets a new connection.
// Connections belong to the thread that made them: each thread that checks keeps its own.
constexpr int kReaderBusyWaitMs = 5000;

std::map<QString, std::unique_ptr<KeptFileConnection>>& readers() {
    thread_local std::map<QString, std::unique_ptr<KeptFileConnection>> r;
    return r;
}

}  // namespace

void LocalRecords::closeReaders() { readers().clear(); }

bool LocalRecords::recordExists(TestKind kind, const QString& name) const {
    return recordFound(kind, name, kReaderBusyWaitMs).value_or(false);
}

std::optional<bool> LocalRecords::recordFound(TestKind kind, const QString& name, int waitMs) const {
    if (name.isEmpty()) return false;
    const QString path = QFileInfo(filePath(kind)).absoluteFilePath();
    std::unique_ptr<KeptFileConnection>& reader = readers()[path];
    // Read-only: opening never creates the file, even if it vanished since it was looked at.
    if (!reader) reader = std::make_unique<KeptFileConnection>(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QSqlDatabase db = reader->open(path);
    if (!db.isValid()) return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(0, waitMs)));
    if (q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                      .arg(quoteIdentifier(kCurveTable), quoteIdentifier(kRecordColumn)))) {
        q.addBindValue(name);
        if (q.exec()) {
            const bool found = q.next();
            q.finish();
            if (found) return true;
        } else if (busy(q)) {
            return std::nullopt;
        }
    } else if (busy(q)) {
        return std::nullopt;
    }
    // A curve table of the older layout under the name: stored when it holds rows.
    if (ownTable(name)) return false;
    if (q.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdentifier(name)))) {
        const bool found = q.next();
        q.finish();
        return found;
    }
    // A missing table is a record not stored; a file held locked past the wait is not known.
    if (busy(q)) return std::nullopt;
    return false;
}

QString LocalRecords::save(const StoredTest& test) const {
    return save(std::vector<StoredTest>{test});
}

QString LocalRecords::save(const std::vector<StoredTest>& tests) const {
    if (tests.empty()) return {};
    const TestKind kind = tests.front().kind;
    for (const auto& t : tests) {
        if (t.kind != kind) return QStringLiteral("tests of different kinds in one save");
        if (QString bad = checkTest(t); !bad.isEmpty()) return bad;
    }
    if (!QDir().mkpath(folder_)) return QStringLiteral("cannot create folder ") + folder_;

    ScopedConnection conn(QStringLiteral("QSQLITE"), filePath(kind));
    if (!conn.open()) return QStringLiteral("cannot open ") + filePath(kind) + QStringLiteral(": ") + conn.errorText();
    QSqlDatabase db = conn.db();
    if (!db.transaction()) return QStringLiteral("cannot begin: ") + conn.errorText();

    QString error;
    {
        QSqlQuery q(db);
        if (!q.exec(createParameterTableSql(kind))) error = failed(QStringLiteral("creating ") + parameterTable(kind), q);
        else if (!q.exec(createRecordIndexSql(kind))) error = failed(QStringLiteral("indexing ") + parameterTable(kind), q);
        else if (!q.exec(createCurveTableSql())) error = failed(QStringLiteral("creating ") + kCurveTable, q);
    }
    for (std::size_t i = 0; error.isEmpty() && i < tests.size(); ++i) error = writeTest(db, tests[i]);

    if (error.isEmpty() && !db.commit()) error = QStringLiteral("cannot commit: ") + conn.errorText();
    if (!error.isEmpty()) db.rollback();
    return error;
}

}  // namespace varnot
