// The local test databases: one SQLite file per test kind, each with a parameter table (one row
// per stored test) and the curve table "测试曲线" (one row per sample of every stored test).
//
// A record name is the test number directly followed by the channel's position code ("A7" on an
// "HL" channel gives "A7HL"). It is the value of `测试编号` in the parameter table and in the
// curve table, whose row (name, k) is sample k of the test. Record names match without regard to
// ASCII case, as they always did.
//
// Files written before the curves shared one table hold a curve table per stored test, named by
// its record name, with an index of its own. A file holding thousands of such tables is slow to
// open (the whole schema is read first), so their rows are moved into the shared table, a few
// hundred tables per transaction (moveOldCurves); until then every read, check and delete finds
// a curve in either place.
#pragma once

#include "common/channel.h"
#include "run/kind_table.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace varnot {

using LocalColumnType = ColumnType;

struct LocalColumn {
    QString name;
    LocalColumnType type;
};

// The kind's file and parameter table, as the kinds table names them: "lb53A100.db",
// "ldl53A100.db", "djy53A100.db"; "铝箔TV参数", "漏电流参数", "电解液参数".
QString testDatabaseFile(TestKind kind);
QString parameterTable(TestKind kind);
// The columns of the kind's parameter table (the kinds table's), in the order the history grid
// shows them.
const std::vector<LocalColumn>& parameterColumns(TestKind kind);

// The record name of a channel's test: test number followed by position code.
QString recordName(const QString& testNumber, const QString& positionCode);

// The shared curve table of a file: "测试曲线".
QString curveTable();
// A curve table of the older layout: its columns in order (vi_order, 测试编号, 电压, 电流), and the
// name of its index on `vi_order` ("按编号索引_" and the record name).
inline constexpr int kCurveTableColumns = 4;
QString curveIndexName(const QString& recordName);

// A stored curve: sample k at index k - 1.
struct LocalCurve {
    std::vector<float> volts, amps;
};
// The record's curve, at most `maxSamples` of it, from the shared table or else from a table of
// its own; nullopt with `why` set when neither holds it or the file could not be read.
std::optional<LocalCurve> readCurve(QSqlDatabase db, const QString& recordName, int maxSamples, QString* why);
// Deletes the record's curve wherever it is kept, inside the caller's transaction; false with
// `why` set when the database failed.
bool deleteCurve(QSqlDatabase db, const QString& recordName, QString* why);

// One step of moving the older layout's curve tables into the shared table of `filePath`: up to
// `maxTables` tables, each moved whole (its rows in their order, then the table dropped) in one
// transaction, waiting at most `waitMs` for another program's lock. With `budgetMs`, the step
// commits once that time is spent, so it holds the file's lock no longer (dropping a table reads
// the whole schema: on a file of many tables each one takes milliseconds). A step that fails or is
// killed leaves every table where it was.
struct LayoutStep {
    int moved = 0;
    qint64 left = 0;  // older tables still in the file after the step
    QString error;
};
LayoutStep moveOldCurves(const QString& filePath, int maxTables, int waitMs = 5000, int budgetMs = 0);
// The older layout's curve tables in the file (0 for a missing file).
qint64 oldCurveTables(const QString& filePath);

struct StoredTest {
    TestKind kind = TestKind::TV;
    QString recordName;
    // Parameter column -> value. Number columns take numbers or number texts, Date columns a
    // QDate (or a "yyyy/mm/dd" or "yyyy-MM-dd" text), YesNo columns a bool. A column left out,
    // a null value, or a text that is not a number/date is stored as NULL.
    QMap<QString, QVariant> values;
    // Samples 1..N: row k of the curve table holds volts[k-1], amps[k-1].
    std::vector<float> volts, amps;
};

class LocalRecords {
public:
    explicit LocalRecords(QString folder);
    QString folder() const;
    QString filePath(TestKind kind) const;

    // True only when the kind's file exists and holds a curve table of that name with at least
    // one row. A missing file, a missing table or an empty table answer false. Never creates a
    // file. The read-only connection of each file stays open for the next check (a new one reads
    // the whole schema first); closeReaders() closes them all.
    bool recordExists(TestKind kind, const QString& recordName) const;
    // The same, waiting at most `waitMs` for a file another program holds locked: nullopt when
    // the file could not be read in that time.
    std::optional<bool> recordFound(TestKind kind, const QString& recordName, int waitMs) const;
    static void closeReaders();

    // Writes the parameter row and the curve table in one transaction, creating the folder, the
    // file and the parameter table when missing. Refuses, writing nothing, when the record
    // already exists with rows; an existing empty curve table (and a parameter row left with it)
    // is replaced. Returns an empty string on success, else a readable error.
    QString save(const StoredTest& test) const;
    // Several tests of one kind in one transaction: all are written or none (an import, or a
    // prepared database for trials). Tests of different kinds are refused.
    QString save(const std::vector<StoredTest>& tests) const;

private:
    QString folder_;
};

}  // namespace varnot
