/*
 * Runs the history window's storage work on a folder's per-kind SQLite files through one kept
 * connection, which connection() points at the file of the kind asked for. Every query method
 * first turns the plan's condition into SQL with conditionSql and gives up with nullopt when that
 * fails. firstPage records the highest rowid, and later page() calls pass that maxRowid back, so
 * all pages read the same set of rows. deleteRecords, readRecord and modify find a record by rowid
 * and name together, so a rowid now held by another record is left alone. deleteRecords changes
 * the connection's busy wait while it runs and sets it back to kHistoryBusyWaitMs at the end.
 */
#include "storage/local_history.h"

#include "run/kind_table.h"
#include "storage/local_records.h"
#include "storage/sql_support.h"
#include "storage/store_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace varnot {

namespace {

const QString kRecordColumn = QString::fromUtf8(kRecordNameColumn);
// Another console may be saving into the same file: its write is waited for, this long.
constexpr int kHistoryBusyWaitMs = 5000;

// The ORDER BY of a plan: rowid (the stored order), or the column with rowid breaking ties.
QString orderBy(const GridPlan& plan) {
    const QString dir = plan.descending ? QStringLiteral(" DESC") : QString();
    const auto& cols = parameterColumns(plan.kind);
    // A sortColumn outside the kind's columns, such as -1, falls back to rowid order. With
    // descending set this gives "rowid DESC".
    if (plan.sortColumn < 0 || plan.sortColumn >= int(cols.size())) return QStringLiteral("rowid") + dir;
    // rowid sorts in the same direction to break ties. This makes the order total, so OFFSET pages
    // neither repeat nor skip rows with equal values. Example: column 2 descending gives `"name2"
    // DESC, rowid DESC`.
    return quoteIdentifier(cols[std::size_t(plan.sortColumn)].name) + dir + QStringLiteral(", rowid") + dir;
}

// Only ascending rowid order counts as stored order and can use rowid > after paging. A descending
// stored order takes the OFFSET path.
bool storedOrder(const GridPlan& plan) {
    const int columns = int(parameterColumns(plan.kind).size());
    return (plan.sortColumn < 0 || plan.sortColumn >= columns) && !plan.descending;
}

// Up to `limit` records of a plan: in stored order the page after the row `after` (0: the first
// page), in another order the page at position `position` in that order. False when the database
// failed.
bool readRows(QSqlDatabase db, const GridPlan& plan, const ConditionSql& condition, qint64 maxRowid, qint64 after,
              qint64 position, int limit, std::vector<GridRow>& out) {
    const auto& cols = parameterColumns(plan.kind);
    QStringList names;
    for (const LocalColumn& c : cols) names << quoteIdentifier(c.name);
    const bool stored = storedOrder(plan);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Stored order pages by key: the rows after rowid `after`, so deep pages cost no more than the
    // first. Example: after 250 and limit 100 reads rows from rowid 251 up to maxRowid, at most
    // 100 of them.
    if (stored) {
        q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE (%3) AND rowid > ? AND rowid <= ? ORDER BY rowid "
                                 "LIMIT ?")
                      .arg(names.join(u','), quoteIdentifier(parameterTable(plan.kind)), condition.where));
    } else {
        q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE (%3) AND rowid <= ? ORDER BY %4 LIMIT ? OFFSET ?")
                      .arg(names.join(u','), quoteIdentifier(parameterTable(plan.kind)), condition.where,
                           orderBy(plan)));
    }
    // Bind order must follow placeholder order. The condition's values come first because (%3)
    // precedes the rowid and LIMIT placeholders in both statements.
    for (const QVariant& v : condition.values) q.addBindValue(v);
    if (stored) {
        q.addBindValue(after);
        q.addBindValue(maxRowid);
        q.addBindValue(limit);
    } else {
        q.addBindValue(maxRowid);
        q.addBindValue(limit);
        q.addBindValue(position);
    }
    if (!q.exec()) return false;
    while (q.next()) {
        // Column 0 is rowid, so the parameter values start at column 1, in parameterColumns order.
        GridRow r{q.value(0).toLongLong(), {}};
        r.values.reserve(int(cols.size()));
        for (int c = 0; c < int(cols.size()); ++c) r.values << q.value(c + 1);
        out.push_back(std::move(r));
    }
    return true;
}

}  // namespace

// A column must be in the kinds table for this kind and have condition > 0. The statement then
// uses the table's own name for it, quoted, and every value is bound, not spliced into the text.
std::optional<ConditionSql> conditionSql(TestKind kind, const LocalCondition& c) {
    // Only a column the history query offers, named as the kinds table names it.
    const KindColumn* column = kindColumn(kind, c.column);
    if (!column || column->condition <= 0) return std::nullopt;
    const QString name = quoteIdentifier(QString::fromUtf8(column->name));
    switch (c.op) {
        case Comparison::SameText:
            // Without regard to case ("a7hl" finds A7HL), as record names are looked up.
            return ConditionSql{name + QStringLiteral(" = ? COLLATE NOCASE"), {c.value1}};
        case Comparison::Between:
            return ConditionSql{name + QStringLiteral(" BETWEEN ? AND ?"), {c.value1, c.value2}};
        case Comparison::Greater:
            return ConditionSql{name + QStringLiteral(" > ?"), {c.value1}};
        case Comparison::Less:
            return ConditionSql{name + QStringLiteral(" < ?"), {c.value1}};
        case Comparison::Equal:
            return ConditionSql{name + QStringLiteral(" = ?"), {c.value1}};
    }
    // Reached only for an op value outside the enumerators.
    return std::nullopt;
}

LocalHistory::LocalHistory(QString folder)
    : folder_(std::move(folder)),
      file_(std::make_unique<KeptFileConnection>(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kHistoryBusyWaitMs))) {}

LocalHistory::~LocalHistory() = default;

void LocalHistory::close() { file_->close(); }

QSqlDatabase LocalHistory::connection(TestKind kind) {
    return file_->open(QFileInfo(QDir(folder_).filePath(testDatabaseFile(kind))).absoluteFilePath());
}

std::optional<FirstPage> LocalHistory::firstPage(const GridPlan& plan, int pageSize) {
    const std::optional<ConditionSql> condition = conditionSql(plan.kind, plan.condition);
    if (!condition) return std::nullopt;
    QSqlDatabase db = connection(plan.kind);
    if (!db.isValid()) return std::nullopt;
    FirstPage page;
    // The list is what was stored when the query ran: later pages stop at the last row there was.
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // On an empty table MAX(rowid) is NULL, which toLongLong turns into 0. readRows then finds
        // no rows and found becomes 0.
        if (!q.exec(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(quoteIdentifier(parameterTable(plan.kind)))) ||
            !q.next())
            return std::nullopt;
        page.maxRowid = q.value(0).toLongLong();
    }
    // after = 0 and position = 0 both mean the first page in either paging mode.
    if (!readRows(db, plan, *condition, page.maxRowid, 0, 0, pageSize, page.rows)) return std::nullopt;
    // A short page already holds every match, so the count query is skipped. Example: pageSize 100
    // with 37 matches gives found = 37.
    if (int(page.rows.size()) < pageSize) {
        page.found = qint64(page.rows.size());
        return page;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The count is bounded by the same maxRowid as the pages, so found agrees with what scrolling
    // can reach.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2) AND rowid <= ?")
                  .arg(quoteIdentifier(parameterTable(plan.kind)), condition->where));
    for (const QVariant& v : condition->values) q.addBindValue(v);
    q.addBindValue(page.maxRowid);
    if (!q.exec() || !q.next()) return std::nullopt;
    page.found = q.value(0).toLongLong();
    return page;
}

std::optional<std::vector<GridRow>> LocalHistory::page(const PageRequest& r) {
    const std::optional<ConditionSql> condition = conditionSql(r.plan.kind, r.plan.condition);
    if (!condition) return std::nullopt;
    QSqlDatabase db = connection(r.plan.kind);
    if (!db.isValid()) return std::nullopt;
    std::vector<GridRow> rows;
    if (!readRows(db, r.plan, *condition, r.maxRowid, r.after, r.position, r.limit, rows)) return std::nullopt;
    return rows;
}

DeleteOutcome LocalHistory::deleteRecords(TestKind kind, const std::vector<RecordRef>& records, int waitMs) {
    DeleteOutcome out;
    QSqlDatabase db = connection(kind);
    const QString table = parameterTable(kind);
    QElapsedTimer waited;
    // One timer spans the whole call, so waitMs limits the total wait across all records.
    waited.start();
    // The wait for a lock is one budget for the whole delete, set afresh before each record.
    const auto setBusyWait = [&db](qint64 ms) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max<qint64>(ms, 0)));
    };
    const auto leave = [&out](const QString& name, const QString& why) {
        out.left << name;
        if (out.reason.isEmpty()) out.reason = why;
    };
    if (!db.isValid()) {
        for (const RecordRef& r : records) leave(r.name, QStringLiteral("数据库文件不存在"));
        return out;
    }
    for (const RecordRef& r : records) {
        // The budget left for this record. Example: waitMs 2000 with 1500 ms spent lets the next
        // BEGIN wait at most 500 ms.
        const qint64 left = waitMs - waited.elapsed();
        // Once the budget is spent after a failure, the remaining records are left untried with
        // the first reason. If nothing has been left yet, the record is still tried with a zero
        // wait, so an unlocked file still goes ahead.
        if (left <= 0 && !out.left.isEmpty()) {
            leave(r.name, out.reason);
            continue;
        }
        setBusyWait(left);
        // A write lock from the start: the wait for another program's lock happens here, once.
        QSqlQuery begin(db);
        // When BEGIN fails no transaction is open, so nothing needs rolling back.
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            leave(r.name, begin.lastError().databaseText());
            continue;
        }
        bool ok = false;
        QString why;
        {
            QSqlQuery q(db);
            // Matching the name as well keeps a rowid reused by a newer record from being deleted.
            q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ? AND %2 = ?")
                          .arg(quoteIdentifier(table), quoteIdentifier(kRecordColumn)));
            q.addBindValue(r.rowid);
            q.addBindValue(r.name);
            ok = q.exec();
            if (!ok) why = q.lastError().databaseText();
            // No row affected means the row is already gone. The rollback below then keeps its
            // curve, as the header promises.
            if (ok && q.numRowsAffected() != 1) {
                ok = false;
                why = QStringLiteral("记录已不存在");
            }
            // The curve goes with its row.
            if (ok) ok = deleteCurve(db, r.name, &why);
        }
        QSqlQuery end(db);
        if (ok && end.exec(QStringLiteral("COMMIT"))) {
            out.deleted << r.name;
        } else {
            // why keeps the delete's own reason and is replaced only when the commit itself
            // failed.
            if (ok) why = end.lastError().databaseText();
            end.exec(QStringLiteral("ROLLBACK"));
            leave(r.name, why);
        }
    }
    // Restores the normal wait so later queries on the kept connection wait five seconds again.
    setBusyWait(kHistoryBusyWaitMs);
    return out;
}

std::optional<StoredRecord> LocalHistory::readRecord(TestKind kind, const RecordRef& record, int maxSamples,
                                                      QString* why) {
    const auto fail = [why](const QString& text) {
        if (why) *why = text;
        return std::nullopt;
    };
    QSqlDatabase db = connection(kind);
    if (!db.isValid()) return fail(QStringLiteral("数据库文件不存在"));
    StoredRecord r;
    r.kind = kind;
    r.name = record.name;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // SELECT * puts every column the file's table has into values, keyed by the file's column
    // names.
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ? AND %2 = ?")
                  .arg(quoteIdentifier(parameterTable(kind)), quoteIdentifier(kRecordColumn)));
    q.addBindValue(record.rowid);
    q.addBindValue(record.name);
    if (!q.exec() || !q.next()) return fail(QStringLiteral("记录已不存在"));
    const QSqlRecord columns = q.record();
    for (int c = 0; c < columns.count(); ++c) r.values.insert(columns.fieldName(c), q.value(c));
    // Ends this read before readCurve runs its own statements on the same connection.
    q.finish();
    QString curveWhy;
    std::optional<LocalCurve> curve = readCurve(db, record.name, maxSamples, &curveWhy);
    // The curve's reason, such as "曲线表不存在", is passed on unchanged.
    if (!curve) return fail(curveWhy);
    r.volts = std::move(curve->volts);
    r.amps = std::move(curve->amps);
    return r;
}

bool LocalHistory::modify(TestKind kind, const RecordRef& record, const QString& column, const QVariant& value) {
    // Only a column the kinds table lets be corrected: the record name, say, also names the curve.
    const KindColumn* c = kindColumn(kind, column);
    // Only columns with editItem > 0 can be written. A name column is refused, so a record and its
    // curve keep matching names.
    if (!c || c->editItem <= 0) return false;
    QSqlDatabase db = connection(kind);
    if (!db.isValid()) return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ? AND %3 = ?")
                  .arg(quoteIdentifier(parameterTable(kind)), quoteIdentifier(QString::fromUtf8(c->name)),
                       quoteIdentifier(kRecordColumn)));
    q.addBindValue(value);
    q.addBindValue(record.rowid);
    q.addBindValue(record.name);
    // True only when exactly one row changed. It is false when the row was deleted or its name no
    // longer matches.
    return q.exec() && q.numRowsAffected() == 1;
}

LocalHistory& keptHistory(StoreContext& context, const QString& folder) {
    return context.keep<LocalHistory>(folder);
}

}  // namespace varnot
