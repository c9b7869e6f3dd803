// What the history window does on the local test databases, as storage operations: the records a
// condition finds, a page at a time and in the order asked for; deleting records whole; reading
// one back whole; correcting one column of one record. Every statement is built here from the
// kinds table: a column is named only as the table names it (quoted), and every value is bound.
//
// The window's connection to a folder's files (LocalHistory) is kept open while the window is:
// a new connection reads the schema of every stored test before its first statement.
#pragma once

#include "common/channel.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace varnot {

class KeptFileConnection;
struct StoreContext;

// A stored test as the history lists it: its row in the parameter table and its record name.
struct RecordRef {
    qint64 rowid = 0;
    QString name;
};

// A stored test read back whole: its parameter row and its curve.
struct StoredRecord {
    TestKind kind = TestKind::TV;
    QString name;
    QMap<QString, QVariant> values;  // parameter column -> stored value
    std::vector<float> volts, amps;  // samples 1..N
};

// A condition on one parameter column of a kind: the column by its name in the kinds table (one
// the history query offers), how it compares, and the values it compares with, as the column
// stores them (numbers as numbers, dates as "yyyy-MM-dd" texts). SameText compares a text for
// equality without regard to ASCII case.
enum class Comparison { Greater, Less, Equal, Between, SameText };
struct LocalCondition {
    QString column;
    Comparison op = Comparison::Equal;
    QVariant value1, value2;  // value2 for Between only
};

// The statement text of a condition (the quoted column and placeholders only) and the values bound
// to it; nullopt when the kind has no such column to query.
struct ConditionSql {
    QString where;
    QVariantList values;
};
std::optional<ConditionSql> conditionSql(TestKind kind, const LocalCondition& condition);

// A record as the grid lists it: its rowid and its parameter columns in the grid's order.
struct GridRow {
    qint64 rowid = 0;
    QVariantList values;
};

// How a query reads its records: its condition and the order of the rows, by the kind's column at
// `sortColumn` (in the grid's order; rowid breaks ties) or, when none is given, the stored order.
struct GridPlan {
    TestKind kind = TestKind::TV;
    LocalCondition condition;
    int sortColumn = -1;
    bool descending = false;
};

// A query's first page and the number of records it finds.
struct FirstPage {
    qint64 maxRowid = 0;
    qint64 found = 0;
    std::vector<GridRow> rows;
};

// A later page: in stored order the rows after the row `after`, in another order those from
// position `position` on; never past the last row there was when the query ran.
struct PageRequest {
    GridPlan plan;
    qint64 maxRowid = 0;
    qint64 after = 0;
    qint64 position = 0;
    int limit = 0;
};

// What a delete did: the records deleted, and those left with the database's reason.
struct DeleteOutcome {
    QStringList deleted;
    QStringList left;
    QString reason;  // of the first record left
};

// The history's connection to the database files of a folder: one read-write connection to the
// file of the kind last asked for, kept open across queries, deletions and scrolling. A file that
// was removed or replaced gets a new connection; a missing file is never created. Another console
// saving into the same file is waited for, up to five seconds a statement. It belongs to the
// thread that uses it.
class LocalHistory {
  public:
    explicit LocalHistory(QString folder);
    ~LocalHistory();
    LocalHistory(const LocalHistory&) = delete;
    LocalHistory& operator=(const LocalHistory&) = delete;

    const QString& folder() const { return folder_; }

    // A query's first page of `pageSize` rows; nullopt when the kind's file is missing, the plan
    // names a column the kind cannot be queried by, or the database failed.
    std::optional<FirstPage> firstPage(const GridPlan& plan, int pageSize);
    std::optional<std::vector<GridRow>> page(const PageRequest& request);

    // Deletes each record whole or not at all: its parameter row and its curve in one
    // transaction. A record whose row is no longer there (deleted meanwhile) is left alone, its
    // curve included; a row without a curve is deleted. A file another program holds locked is
    // waited for `waitMs` in all, not per record: once the wait is spent, every record not yet
    // deleted is left.
    DeleteOutcome deleteRecords(TestKind kind, const std::vector<RecordRef>& records, int waitMs = 2000);

    // The record listed: its parameter row and its curve, at most `maxSamples` of it. Nullopt with `why` set (the
    // database's reason, or "数据库文件不存在", "记录已不存在", "曲线表不存在") when the file, the row
    // or the curve is missing.
    std::optional<StoredRecord> readRecord(TestKind kind, const RecordRef& record, int maxSamples, QString* why);

    // Writes the value into the column of the one record named; false when the column is not one
    // the kinds table lets be corrected, the database failed or the record is no longer there.
    // Nothing else changes: not the record name, not its curve.
    bool modify(TestKind kind, const RecordRef& record, const QString& column, const QVariant& value);

    // The open connection to the kind's file, the one the operations above use (invalid when the
    // file is missing): for checks of the file itself, as a test or a measurement makes them.
    QSqlDatabase connection(TestKind kind);
    void close();

  private:
    QString folder_;
    std::unique_ptr<KeptFileConnection> file_;
};

// The history of a folder that the jobs of a store worker keep: made on the worker's thread by the
// first job that asks for it, and ended with that thread, on it.
LocalHistory& keptHistory(StoreContext& context, const QString& folder);

}  // namespace varnot
