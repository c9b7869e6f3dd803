// The batch store through QODBC and unixODBC, once on the SQLite ODBC driver and once on
// psqlODBC against the PostgreSQL cluster named by VARNOT_PG_PORT.
#include "storage/batch_store.h"

#include "storage/odbc_source.h"
#include "storage/qt_print.h"
#include "storage/sql_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <thread>
#include <functional>

namespace varnot {
namespace {

// Test parameter naming the ODBC driver behind the source; every TEST_P below runs once for each
// value.
enum class Engine { SQLite, PostgreSQL };

// googletest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure messages, so a failure reads "SQLite ODBC" or "PostgreSQL" instead of a raw enum
// value.
void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::SQLite ? "SQLite ODBC" : "PostgreSQL"); }

// Fixed save date passed to every storeSheet call, so the ProDate column can be checked against
// one known slash-separated text.
const QDate kToday(2026, 3, 7);

// Builds a valid batch in field order serial, spec, VF, length, area, weight, IQ, line, joints.
// Length, area and weight stay empty, so tests can check the NULL handling of optional numbers and
// set only the field they vary.
BatchFields batchOf(const QString& serial, const QString& spec = QStringLiteral("KDB-520VF")) {
    return {serial, spec, QStringLiteral("520"), {}, {}, {}, QStringLiteral("IQ-7"), QStringLiteral("L2"), QStringLiteral("2")};
}

SheetFields sheetOf(const QString& vt = QStringLiteral("498.5")) {
    // Valid sheet in column order SpecVot, Bend, Pull, Tr, Vm, Vt (the order checked against
    // Part_Parameter below). Bend is left empty as an optional number; only Vt is chosen by the
    // caller, so a later write can be told from an earlier one.
    return {QStringLiteral("0.812"), {}, QStringLiteral("30.5"), QStringLiteral("25"), QStringLiteral("530.2"), vt};
}

// Column "0" holds 0, column i a voltage that differs from every other one.
std::vector<float> curveOf(int n) {
    // std::max keeps a negative length from converting to a huge size_t; curveOf(0) is empty and
    // curveOf(1) is just {0}.
    std::vector<float> c(std::size_t(std::max(n, 0)));
    // Column 0 stays 0. For example, curveOf(3) gives {0, 101.7, 103.4}. Values rise strictly, so
    // a sample stored in the wrong column shows up as a mismatch.
    for (int i = 1; i < n; ++i) c[std::size_t(i)] = 100.0f + 1.7f * float(i);
    return c;
}

// A data source "result" of its own for every test; the store's tables start absent.
class SourceTest : public ::testing::TestWithParam<Engine> {
protected:
    // Gives each test a freshly registered source and a BatchStore on it. On PostgreSQL it also
    // makes a schema of its own, so concurrent test processes on one cluster never see each
    // other's tables.
    void SetUp() override {
        // Under ctest every test has a process of its own and meets the source as "result".
        // unixODBC keeps what it read of odbc.ini for the life of the process, so a later test
        // in the same process registers a source under a name not used before.
        static int tests = 0;
        // The first test in a process gets "result", the second "result2", the third "result3",
        // and so on; the counter is static, so it counts across all tests of both fixtures.
        dsn_ = ++tests == 1 ? QStringLiteral("result") : QStringLiteral("result%1").arg(tests);
        store = BatchStore(dsn_ + QStringLiteral(";UID=sa;Password=;"));
        if (GetParam() == Engine::PostgreSQL) {
            const QString port = QString::fromLocal8Bit(qgetenv("VARNOT_PG_PORT"));
            if (port.isEmpty()) {
                // FAIL() returns from SetUp at once, so with VARNOT_REQUIRE_PG=1 a missing port is
                // a failure and the skip below is never reached.
                if (qgetenv("VARNOT_REQUIRE_PG") == "1") FAIL() << "VARNOT_PG_PORT is not set but VARNOT_REQUIRE_PG=1";
                GTEST_SKIP() << "no PostgreSQL cluster (VARNOT_PG_PORT unset)";
            }
            // Schema name is "t", the process id, "_" and eight zero-padded hex digits of a random
            // 32-bit value, for example t4242_00af31c9. It starts with a letter, so it is valid
            // unquoted SQL.
            schema_ = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid())
                          .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
            ASSERT_TRUE(testing::registerSources(testing::postgresSource(dsn_, port, schema_)));
            // The schema must exist before any store call touches the source; exec returns an
            // empty string only on success.
            ASSERT_EQ(exec(QStringLiteral("CREATE SCHEMA ") + schema_), QString());
        } else {
            // The SQLite database file lives in the temporary directory, which QTemporaryDir
            // deletes when the fixture is destroyed.
            ASSERT_TRUE(dir_.isValid());
            ASSERT_TRUE(testing::registerSources(
                testing::sqliteSource(dsn_, dir_.filePath(QStringLiteral("result.db")))));
        }
    }
    void TearDown() override {
        // schema_ is set only on the PostgreSQL path after the port check. Skipped and SQLite runs
        // therefore drop nothing, and CASCADE removes every table the test made.
        if (!schema_.isEmpty()) exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema_));
    }

    // A statement on a connection of the test's own; empty on success, else the error.
    QString exec(const QString& sql) {
        // A connection separate from the store's own, so DDL issued by a test does not depend on
        // BatchStore's behaviour.
        ScopedConnection conn(QStringLiteral("QODBC"), dsn_ + QStringLiteral(";UID=sa;Password=;"));
        if (!conn.open()) return conn.errorText();
        QSqlQuery q(conn.db());
        return q.exec(sql) ? QString() : errorText(q.lastError());
    }

    QStringList columns(const QString& table) {
        ScopedConnection conn(QStringLiteral("QODBC"), dsn_ + QStringLiteral(";UID=sa;Password=;"));
        if (!conn.open()) return {};
        QSqlQuery q(conn.db());
        q.setForwardOnly(true);
        // WHERE 1 = 0 returns no rows, but the record still carries the column names. A failing
        // query, such as one on a missing table, yields an empty list, which the table-dropping
        // test relies on.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))) return {};
        QStringList names;
        for (int i = 0; i < q.record().count(); ++i) names << q.record().fieldName(i);
        return names;
    }

    // SELECT what FROM table for a serial (and a sheet, when one is given).
    BatchStore::RunResult select(const char* what, const char* table, const QString& serial, int sheet) {
        // Only the column expression and the table name are spliced into the text. Serial and
        // sheet are bound as parameters, in the order the placeholders appear.
        QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE SerNum = ?")
                          .arg(QString::fromLatin1(what), QString::fromLatin1(table));
        QVariantList values{serial};
        // A sheet of 0 or less adds no NumCurve filter, so the query covers every sheet of the
        // serial.
        if (sheet > 0) {
            sql += QStringLiteral(" AND NumCurve = ?");
            values << sheet;
        }
        return store.run(sql, values);
    }

    // Counts rows for a serial, or for one sheet of it when sheet is positive. It returns -1 when
    // the query yields no row, so a failed query is never mistaken for a count of 0.
    int count(const char* table, const QString& serial, int sheet = 0) {
        const auto r = select("COUNT(*)", table, serial, sheet);
        EXPECT_EQ(r.rows.size(), 1u) << r.status.toStdString();
        return r.rows.empty() ? -1 : r.rows[0].value(0).toInt();
    }

    // The one row of a table for a serial (and sheet); an empty record when there is none.
    QSqlRecord row(const char* table, const QString& serial, int sheet = 0) {
        const auto r = select("*", table, serial, sheet);
        EXPECT_LE(r.rows.size(), 1u);
        return r.rows.empty() ? QSqlRecord() : r.rows[0];
    }

    // Rebuilt in every SetUp from the test's data source name plus fixed credentials; tests that
    // need a second client build their own store from store.connectionText().
    BatchStore store;
    QTemporaryDir dir_;
    // dsn_ is the registered source name without credentials; schema_ stays empty unless the
    // PostgreSQL path created one.
    QString dsn_, schema_;
};

// Fixture for tests that start with the store's tables already made by ensureSchema; SourceTest
// tests begin with the tables absent.
class BatchStoreTest : public SourceTest {
protected:
    void SetUp() override {
        SourceTest::SetUp();
        // A skip or fatal assertion in the base SetUp only returns from that function, so this
        // check keeps ensureSchema from running on a source that was never registered.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(store.ensureSchema(), QString());
    }
    // Stores one sheet with a curve of the given length and asserts it is Stored, printing the
    // store's detail text when it is not.
    void storeOk(const BatchFields& b, int sheet, const SheetFields& s, int curveLength) {
        const StoreResult r = store.storeSheet(b, sheet, s, curveOf(curveLength), kToday);
        ASSERT_EQ(r.status, StoreResult::Stored) << r.detail.toStdString();
    }
};

// Names as a server may report them: PostgreSQL folds unquoted names to lower case.
QStringList folded(QStringList names) {
    // Both sides of each column comparison are lower-cased, so one expected list holds on SQLite,
    // which keeps the declared case, and on PostgreSQL, which folds it.
    for (QString& n : names) n = n.toLower();
    return names;
}

TEST_P(SourceTest, SchemaIsCreatedOnceWithItsColumnsAndSeededSpecifications) {
    ASSERT_EQ(store.ensureSchema(), QString());
    EXPECT_EQ(folded(columns(QStringLiteral("Whole_Parameter"))),
              folded(QString("SerNum Speci VF Length Area Weight IQNum PLNum NodeNum ProDate Pace Conner").split(u' ')));
    EXPECT_EQ(folded(columns(QStringLiteral("Part_Parameter"))),
              folded(QString("SerNum NumCurve SpecVot Bend Pull Tr Vm Vt TrLimit").split(u' ')));
    QStringList curve{QStringLiteral("SerNum"), QStringLiteral("NumCurve")};
    // The Curve table is SerNum, NumCurve, then one column per sample index named "0" to
    // kCurveColumns - 1.
    for (int i = 0; i < kCurveColumns; ++i) curve << QString::number(i);
    EXPECT_EQ(folded(columns(QStringLiteral("Curve"))), folded(curve));
    EXPECT_EQ(folded(columns(QStringLiteral("Criterion"))), QStringList{QStringLiteral("speci")});
    QStringList specs = store.specifications(), seeds = BatchStore::seedSpecifications();
    // Sorting both lists makes the comparison independent of the order the store returns
    // specifications in.
    specs.sort();
    seeds.sort();
    EXPECT_EQ(specs, seeds);

    // A second call keeps what is stored and seeds nothing again.
    ASSERT_EQ(store.storeSheet(batchOf(QStringLiteral("S1")), 1, sheetOf(), curveOf(10), kToday).status, StoreResult::Stored);
    // Adding one specification before ensureSchema runs again: if seeding repeated, the count
    // after the call would differ from seeds + 1.
    ASSERT_EQ(store.addSpecification(QStringLiteral("KDZ-100VF")), QString());
    ASSERT_EQ(store.ensureSchema(), QString());
    EXPECT_EQ(store.specifications().size(), seeds.size() + 1);
    EXPECT_EQ(count("Whole_Parameter", QStringLiteral("S1")), 1);

    // Only a missing table is created again.
    ASSERT_EQ(exec(QStringLiteral("DROP TABLE Criterion")), QString());
    ASSERT_EQ(store.ensureSchema(), QString());
    EXPECT_EQ(store.specifications().size(), seeds.size());
    EXPECT_EQ(count("Curve", QStringLiteral("S1")), 1);
}

TEST_P(BatchStoreTest, BatchAndSheetRowsHoldNullForEmptyOptionalNumbers) {
    BatchFields filled = batchOf(QStringLiteral("B2"));
    filled.length = QStringLiteral("1200");
    // The spaces around " 0.35 " are expected to be trimmed; the stored Area reads back as 0.35.
    filled.area = QStringLiteral(" 0.35 ");
    filled.weight = QStringLiteral("12.5");
    storeOk(batchOf(QStringLiteral("B1")), 1, sheetOf(), 10);
    // Sheet 4 of B2 leaves SpecVot and Pull empty and fills Bend. Because sheet 4 writes the batch
    // row, B2's filled lengths also reach Whole_Parameter.
    storeOk(filled, 4, {QStringLiteral(""), QStringLiteral("3"), QStringLiteral(""), QStringLiteral("25"),
                        QStringLiteral("530"), QStringLiteral("498")}, 10);

    const QSqlRecord empty = row("Whole_Parameter", QStringLiteral("B1"));
    ASSERT_FALSE(empty.isEmpty());
    // B1 came from batchOf with empty length, area and weight, and each must read back as SQL NULL
    // rather than 0 or an empty string.
    for (const char* c : {"Length", "Area", "Weight"}) EXPECT_TRUE(empty.isNull(c)) << c;
    EXPECT_EQ(empty.value("Speci").toString(), QStringLiteral("KDB-520VF"));
    EXPECT_EQ(empty.value("VF").toDouble(), 520.0);
    EXPECT_EQ(empty.value("IQNum").toString(), QStringLiteral("IQ-7"));
    EXPECT_EQ(empty.value("PLNum").toString(), QStringLiteral("L2"));
    EXPECT_EQ(empty.value("NodeNum").toInt(), 2);

    const QSqlRecord full = row("Whole_Parameter", QStringLiteral("B2"));
    ASSERT_FALSE(full.isEmpty());
    EXPECT_EQ(full.value("Length").toDouble(), 1200.0);
    EXPECT_EQ(full.value("Area").toDouble(), 0.35);
    EXPECT_EQ(full.value("Weight").toDouble(), 12.5);
    for (const QSqlRecord& r : {empty, full}) {
        // Pace, Conner and ProDate are not fields of BatchFields; both rows must carry the same
        // values, and ProDate is kToday written as year/month/day with slashes.
        EXPECT_EQ(r.value("Pace").toInt(), 1000);
        EXPECT_EQ(r.value("Conner").toString(), QStringLiteral("OQC"));
        EXPECT_EQ(r.value("ProDate").toString(), QStringLiteral("2026/03/07"));
    }

    const QSqlRecord s1 = row("Part_Parameter", QStringLiteral("B1"), 1);
    ASSERT_FALSE(s1.isEmpty());
    EXPECT_EQ(s1.value("SpecVot").toDouble(), 0.812);
    EXPECT_TRUE(s1.isNull("Bend"));
    EXPECT_EQ(s1.value("Pull").toDouble(), 30.5);
    EXPECT_EQ(s1.value("Tr").toDouble(), 25.0);
    EXPECT_EQ(s1.value("Vm").toDouble(), 530.2);
    EXPECT_EQ(s1.value("Vt").toDouble(), 498.5);
    const QSqlRecord s4 = row("Part_Parameter", QStringLiteral("B2"), 4);
    ASSERT_FALSE(s4.isEmpty());
    EXPECT_TRUE(s4.isNull("SpecVot"));
    EXPECT_EQ(s4.value("Bend").toDouble(), 3.0);
    EXPECT_TRUE(s4.isNull("Pull"));
}

TEST_P(BatchStoreTest, StoringASheetAgainReplacesItsRows) {
    // The first save stores a 205-sample curve; the second, of the same serial and sheet, stores
    // only 100 samples with another spec and Vt.
    storeOk(batchOf(QStringLiteral("R1")), 1, sheetOf(QStringLiteral("498.5")), 205);
    storeOk(batchOf(QStringLiteral("R1"), QStringLiteral("KDA-380VF")), 1, sheetOf(QStringLiteral("401")), 100);

    EXPECT_EQ(count("Whole_Parameter", QStringLiteral("R1")), 1);
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("R1"), 1), 1);
    EXPECT_EQ(count("Curve", QStringLiteral("R1"), 1), 1);
    EXPECT_EQ(row("Whole_Parameter", QStringLiteral("R1")).value("Speci").toString(), QStringLiteral("KDA-380VF"));
    EXPECT_EQ(row("Part_Parameter", QStringLiteral("R1"), 1).value("Vt").toDouble(), 401.0);
    const QSqlRecord curve = row("Curve", QStringLiteral("R1"), 1);
    // Columns 0 to 99 come from the second curve. Column 100 being NULL shows the old row was
    // removed rather than updated column by column, since the first curve had filled up to 204.
    EXPECT_FALSE(curve.isNull("99"));
    EXPECT_TRUE(curve.isNull("100")) << "the longer first curve is gone, not merged";
}

TEST_P(BatchStoreTest, CurveValuesLandInColumnsZeroToNMinusOne) {
    // Curve length 180 + 25 = 205, so columns 0 to 204 are filled and 205 onwards must be NULL.
    const int delay = 180, rise = 25;
    const std::vector<float> curve = curveOf(delay + rise);
    ASSERT_EQ(store.storeSheet(batchOf(QStringLiteral("C1")), 2, sheetOf(), curve, kToday).status, StoreResult::Stored);
    const std::vector<float> full = curveOf(kCurveColumns);
    ASSERT_EQ(store.storeSheet(batchOf(QStringLiteral("C1")), 3, sheetOf(), full, kToday).status, StoreResult::Stored);

    const QSqlRecord r = row("Curve", QStringLiteral("C1"), 2);
    // The record holds SerNum, NumCurve and all kCurveColumns sample columns, whatever the curve
    // length.
    ASSERT_EQ(r.count(), 2 + kCurveColumns);
    EXPECT_EQ(r.value("SerNum").toString(), QStringLiteral("C1"));
    EXPECT_EQ(r.value("NumCurve").toInt(), 2);
    for (int i = 0; i < 205; ++i)
        ASSERT_EQ(float(r.value(QString::number(i)).toDouble()), curve[std::size_t(i)]) << "column " << i;
    for (int i : {205, 206, kCurveColumns - 1}) EXPECT_TRUE(r.isNull(QString::number(i))) << "column " << i;

    const QSqlRecord last = row("Curve", QStringLiteral("C1"), 3);
    // A curve of exactly kCurveColumns samples fills the last column, so that length is accepted.
    EXPECT_EQ(float(last.value(QString::number(kCurveColumns - 1)).toDouble()), full.back());
}

// Sheets 1 and 4 rewrite the batch row; any other sheet makes it only when the batch has none yet
// (its first sheet declined), so 打开 finds every stored sheet.
TEST_P(BatchStoreTest, OnlySheetsOneAndFourWriteTheBatchRow) {
    // W1 has no batch row yet, so even sheet 2 must create it with its spec "A", along with its
    // own Part_Parameter row.
    storeOk(batchOf(QStringLiteral("W1"), QStringLiteral("A")), 2, sheetOf(), 5);
    EXPECT_EQ(count("Whole_Parameter", QStringLiteral("W1")), 1);
    EXPECT_EQ(row("Whole_Parameter", QStringLiteral("W1")).value("Speci").toString(), u"A");
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("W1"), 2), 1);
    // Its batch values are checked as sheet 1's are, when it has to make the row.
    BatchFields unfit = batchOf(QStringLiteral("W2"));
    unfit.length = QStringLiteral("1200m");
    // W2 has no batch row, so sheet 3 must create one; "1200m" fails as Length, and the refusal
    // leaves no sheet row for W2 at all.
    const StoreResult refused = store.storeSheet(unfit, 3, sheetOf(), curveOf(5), kToday);
    EXPECT_EQ(refused.status, StoreResult::InvalidValue);
    EXPECT_EQ(refused.detail, u"Length");
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("W2")), 0);

    struct Step { int sheet; const char* spec; const char* after; };
    // Expected Speci after each step: sheet 1 rewrites it to B; sheets 2, 3, 5 and 6 find a row
    // and leave B; sheet 4 rewrites it to G.
    for (const Step& s : {Step{1, "B", "B"}, Step{2, "C", "B"}, Step{3, "D", "B"}, Step{5, "E", "B"}, Step{6, "F", "B"},
                          Step{4, "G", "G"}}) {
        storeOk(batchOf(QStringLiteral("W1"), QString::fromLatin1(s.spec)), s.sheet, sheetOf(), 5);
        EXPECT_EQ(row("Whole_Parameter", QStringLiteral("W1")).value("Speci").toString(), QString::fromLatin1(s.after))
            << "after sheet " << s.sheet;
    }
    // Sheet 2 was stored twice, first with "A" and again in the loop; replacement keeps one row
    // per sheet, so sheets 1 to 6 give 6 rows.
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("W1")), 6);
    EXPECT_EQ(count("Curve", QStringLiteral("W1")), 6);
}

TEST_P(BatchStoreTest, RefusedSheetsWriteNothing) {
    // A valid first save; every refused case below targets the same serial and sheet 1, so a
    // partial write would change these rows.
    storeOk(batchOf(QStringLiteral("V1")), 1, sheetOf(QStringLiteral("498.5")), 205);

    struct Case { const char* what; int sheet; int curve; StoreResult::Status status; const char* detail;
                  std::function<void(BatchFields&, SheetFields&)> change; };
    // Each case starts from a valid base and changes one thing. The base uses spec KDX-1 and Vt 1,
    // which differ from the stored row, so any leak shows. detail is nullptr where the detail text
    // is not checked.
    const std::vector<Case> cases = {
        {"curve of 1501", 1, kCurveColumns + 1, StoreResult::CurveTooLong, nullptr, [](BatchFields&, SheetFields&) {}},
        {"VF not a number", 1, 10, StoreResult::InvalidValue, "VF", [](BatchFields& b, SheetFields&) { b.vf = "abc"; }},
        {"VF empty", 1, 10, StoreResult::InvalidValue, "VF", [](BatchFields& b, SheetFields&) { b.vf = ""; }},
        {"length with comma", 1, 10, StoreResult::InvalidValue, "Length", [](BatchFields& b, SheetFields&) { b.length = "12,5"; }},
        {"joints not whole", 1, 10, StoreResult::InvalidValue, "NodeNum", [](BatchFields& b, SheetFields&) { b.joints = "2.5"; }},
        {"bending not a number", 1, 10, StoreResult::InvalidValue, "Bend", [](BatchFields&, SheetFields& s) { s.bending = "x"; }},
        {"Tr empty", 1, 10, StoreResult::InvalidValue, "Tr", [](BatchFields&, SheetFields& s) { s.tr = ""; }},
        {"Vt not a number", 1, 10, StoreResult::InvalidValue, "Vt", [](BatchFields&, SheetFields& s) { s.vt = "4 98"; }},
        {"sheet 7", 7, 10, StoreResult::InvalidValue, "NumCurve", [](BatchFields&, SheetFields&) {}},
        {"sheet 0", 0, 10, StoreResult::InvalidValue, "NumCurve", [](BatchFields&, SheetFields&) {}},
    };
    for (const Case& c : cases) {
        BatchFields b = batchOf(QStringLiteral("V1"), QStringLiteral("KDX-1"));
        SheetFields s = sheetOf(QStringLiteral("1"));
        // Applies the single change of this case to fresh copies of the valid base before storing.
        c.change(b, s);
        const StoreResult r = store.storeSheet(b, c.sheet, s, curveOf(c.curve), kToday);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.detail) {
            EXPECT_EQ(r.detail, QString::fromLatin1(c.detail)) << c.what;
        }
    }
    // A serial of spaces only is refused, which implies the serial is trimmed before it is
    // checked.
    BatchFields blank = batchOf(QStringLiteral("   "));
    EXPECT_EQ(store.storeSheet(blank, 1, sheetOf(), curveOf(10), kToday).status, StoreResult::InvalidValue);

    // Still exactly one batch row and one sheet row in the whole database, which covers refusals
    // that may have used other serials.
    EXPECT_EQ(store.run(QStringLiteral("SELECT * FROM Whole_Parameter")).rows.size(), 1u);
    EXPECT_EQ(store.run(QStringLiteral("SELECT * FROM Part_Parameter")).rows.size(), 1u);
    EXPECT_EQ(row("Whole_Parameter", QStringLiteral("V1")).value("Speci").toString(), QStringLiteral("KDB-520VF"));
    EXPECT_EQ(row("Part_Parameter", QStringLiteral("V1"), 1).value("Vt").toDouble(), 498.5);
    const QSqlRecord curve = row("Curve", QStringLiteral("V1"), 1);
    // The stored curve keeps its 205 samples (columns 0 to 204), so the refused curve of
    // kCurveColumns + 1 samples replaced nothing.
    EXPECT_FALSE(curve.isNull("204"));
    EXPECT_TRUE(curve.isNull("205"));
}

TEST_P(BatchStoreTest, FailureInsideTheSheetRollsItAllBack) {
    storeOk(batchOf(QStringLiteral("F1")), 1, sheetOf(QStringLiteral("498.5")), 20);
    // With Curve gone, a save can still write the batch and sheet rows and then fail at the curve;
    // the checks below require that those earlier writes are undone too.
    ASSERT_EQ(exec(QStringLiteral("DROP TABLE Curve")), QString());

    const StoreResult again = store.storeSheet(batchOf(QStringLiteral("F1"), QStringLiteral("KDX-1")), 1,
                                               sheetOf(QStringLiteral("1")), curveOf(20), kToday);
    EXPECT_EQ(again.status, StoreResult::DatabaseError);
    EXPECT_FALSE(again.detail.isEmpty());
    // F2 has no rows at all yet; sheet 4 would create its batch row, so this covers a failed save
    // that would otherwise leave a new batch behind.
    EXPECT_EQ(store.storeSheet(batchOf(QStringLiteral("F2")), 4, sheetOf(), curveOf(20), kToday).status,
              StoreResult::DatabaseError);

    EXPECT_EQ(row("Whole_Parameter", QStringLiteral("F1")).value("Speci").toString(), QStringLiteral("KDB-520VF"));
    EXPECT_EQ(row("Part_Parameter", QStringLiteral("F1"), 1).value("Vt").toDouble(), 498.5);
    EXPECT_EQ(count("Whole_Parameter", QStringLiteral("F2")), 0);
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("F2")), 0);
}

TEST_P(BatchStoreTest, HostileTextsAreStoredVerbatim) {
    // Serial, spec, IQ and line carry quotes, backslashes, statement separators, comments and
    // non-Latin text; each must come back exactly as given, except the serial's case.
    const BatchFields hostile{QStringLiteral("O'Brien"), QStringLiteral("'; drop table \"Curve\"; --"), QStringLiteral("520"),
                              {}, QStringLiteral("1.5"), {}, QStringLiteral("IQ\"7\"); delete from \"Criterion\"; --"),
                              QStringLiteral("线别'甲'\\"), QStringLiteral("3")};
    storeOk(hostile, 1, sheetOf(), 30);
    // Two sheets, so the count of 2 on Curve shows neither statement was cut short by the text.
    storeOk(hostile, 2, sheetOf(), 30);

    // Found however typed; the serial stored by its one rule (a to z upper-cased), every other
    // text verbatim.
    const auto found = store.findBatch(QStringLiteral("O'Brien"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->serial, QStringLiteral("O'BRIEN"));
    EXPECT_EQ(found->spec, hostile.spec);
    EXPECT_EQ(found->vf, QStringLiteral("520"));
    EXPECT_EQ(found->length, QString());
    EXPECT_EQ(found->area, QStringLiteral("1.5"));
    EXPECT_EQ(found->iq, hostile.iq);
    EXPECT_EQ(found->line, hostile.line);
    EXPECT_EQ(found->joints, QStringLiteral("3"));
    EXPECT_EQ(count("Curve", QStringLiteral("O'BRIEN")), 2);
    // The spec and IQ texts name "Curve" and "Criterion"; unchanged counts show those texts were
    // never run as SQL.
    EXPECT_EQ(store.specifications().size(), BatchStore::seedSpecifications().size());
    // serialsLike matches a part of the serial regardless of case: "'Bri" finds O'BRIEN.
    EXPECT_EQ(store.serialsLike(QStringLiteral("'Bri")), QStringList{QStringLiteral("O'BRIEN")});

    const auto r = store.run(QStringLiteral("SELECT * FROM Whole_Parameter WHERE Speci = ?"),
                             {QStringLiteral("x' OR '1'='1")});
    EXPECT_EQ(r.status, QStringLiteral("查询到0条记录"));
}

TEST_P(BatchStoreTest, RunReportsWhatItDid) {
    const QString insert = QStringLiteral(" Criterion (Speci) VALUES (?)");
    int n = 0;
    // The status echoes the statement's first word exactly as typed and appends "query
    // successful", for example "Insert" gives "Insertquery successful".
    for (const char* word : {"insert", "INSERT", "Insert", "iNSERT", "insert", "insert", "insert"}) {
        const auto r = store.run(QString::fromLatin1(word) + QStringLiteral(" INTO") + insert,
                                 {QStringLiteral("KDR-%1").arg(++n)});
        EXPECT_EQ(r.status, QString::fromLatin1(word) + QStringLiteral("query successful"));
        EXPECT_TRUE(r.rows.empty());
    }
    const auto all = store.run(QStringLiteral("  select * from Criterion  "));
    // 7 inserted KDR rows plus the seeded specifications give 12, so there are 5 seeds; the padded
    // statement shows surrounding spaces are tolerated.
    EXPECT_EQ(all.status, QStringLiteral("查询到12条记录"));
    EXPECT_EQ(all.rows.size(), 12u);

    struct Case { const char* statement; const char* status; };
    // The update renames KDR-1 to KDR-0, which the delete still matches, so all 7 KDR rows go and
    // the 5 seeds remain. The leading spaces before "Delete" do not appear in its status.
    for (const Case& c : {Case{"update Criterion set Speci = 'KDR-0' where Speci = 'KDR-1'", "updatequery successful"},
                          Case{"  Delete from Criterion where Speci like 'KDR-%'", "Deletequery successful"},
                          Case{"SELECT Speci FROM Criterion", "查询到5条记录"}}) {
        EXPECT_EQ(store.run(QString::fromLatin1(c.statement)).status, QString::fromUtf8(c.status)) << c.statement;
    }

    // A missing table on select or insert, and a misspelt keyword, must all yield the error prefix
    // followed by the database's own message, and no rows.
    for (const char* bad : {"select * from NoSuchTable", "insert into NoSuchTable values (1)", "selec 1"}) {
        const auto r = store.run(QString::fromLatin1(bad));
        EXPECT_TRUE(r.status.startsWith(QStringLiteral("查询错误:"))) << bad << " -> " << r.status.toStdString();
        EXPECT_GT(r.status.size(), QStringLiteral("查询错误:").size()) << "carries the database's text";
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST_P(BatchStoreTest, BatchScreenLookups) {
    // A_B and A%B hold the LIKE wildcard characters. AB12 also gets sheet 4 below, so it has two
    // sheets but one batch.
    for (const char* serial : {"AB12", "XAB123", "A_B", "A%B", "QQ1"}) storeOk(batchOf(QString::fromLatin1(serial)), 1, sheetOf(), 5);
    storeOk(batchOf(QStringLiteral("AB12")), 4, sheetOf(), 5);

    auto sorted = [](QStringList l) { l.sort(); return l; };
    // The pattern is trimmed and matched anywhere in the serial: " AB1 " finds AB12 and XAB123 but
    // not A_B.
    EXPECT_EQ(sorted(store.serialsLike(QStringLiteral(" AB1 "))), (QStringList{QStringLiteral("AB12"), QStringLiteral("XAB123")}));
    // "_" and "%" are matched as plain characters: each finds only the serial that contains it,
    // not every serial.
    EXPECT_EQ(store.serialsLike(QStringLiteral("_")), QStringList{QStringLiteral("A_B")});
    EXPECT_EQ(store.serialsLike(QStringLiteral("%")), QStringList{QStringLiteral("A%B")});
    EXPECT_EQ(store.serialsLike(QStringLiteral("ZZ")), QStringList());
    // An empty pattern lists every batch once: 5 serials, although AB12 has two sheets.
    EXPECT_EQ(store.serialsLike(QString()).size(), 5);

    // findBatch needs the whole serial, so the prefix AB1 finds nothing, while " AB12 " is trimmed
    // and found.
    EXPECT_FALSE(store.findBatch(QStringLiteral("AB1")).has_value());
    ASSERT_TRUE(store.findBatch(QStringLiteral(" AB12 ")).has_value());

    // Deleting AB12 removes its rows from every table, including both curves, but leaves XAB123,
    // which contains "AB12" as a part.
    ASSERT_EQ(store.deleteBatch(QStringLiteral("AB12")), QString());
    EXPECT_FALSE(store.findBatch(QStringLiteral("AB12")).has_value());
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("AB12")), 0);
    EXPECT_EQ(count("Curve", QStringLiteral("AB12")), 0);
    EXPECT_EQ(count("Curve", QStringLiteral("XAB123")), 1);

    ASSERT_EQ(store.addSpecification(QStringLiteral(" KDQ-700VF ")), QString());
    // The trimmed name is already present, so the second add succeeds without adding a duplicate.
    ASSERT_EQ(store.addSpecification(QStringLiteral("KDQ-700VF")), QString());
    EXPECT_EQ(store.specifications().count(QStringLiteral("KDQ-700VF")), 1);
    EXPECT_FALSE(store.addSpecification(QStringLiteral("  ")).isEmpty());
}

// Suffix for test names; googletest accepts only letters, digits and underscores there, so no
// space as PrintTo uses.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLiteOdbc" : "PostgreSQL";
}

TEST_P(BatchStoreTest, CurveSamplesAreStoredAsTheDecimalsShown) {
    // 128.2 as a single-precision sample widens to 128.199996948242; the decimal shown is stored.
    std::vector<float> curve = {0.0f, 128.2f, 0.1f, 502.3f};
    // Stores through a BatchSession opened once, the same path a console uses, instead of
    // store.storeSheet.
    BatchSession session(store);
    ASSERT_EQ(session.open(), QString());
    ASSERT_TRUE(session.storeSheet(batchOf(QStringLiteral("D1")), 1, sheetOf(), curve, kToday).ok());
    const QSqlRecord r = row("Curve", QStringLiteral("D1"), 1);
    // The value is read as text and then parsed, so a stored 128.199996948242 would fail this
    // equality while "128.2" passes.
    EXPECT_EQ(r.value("1").toString().toDouble(), 128.2) << r.value("1").toString().toStdString();
    EXPECT_EQ(r.value("2").toString().toDouble(), 0.1);
    EXPECT_EQ(r.value("3").toString().toDouble(), 502.3);
}

TEST_P(SourceTest, EverySessionMakesTheTablesOfADatabaseThatCameBackEmpty) {
    {
        BatchSession session(store);
        ASSERT_EQ(session.open(), QString());
        ASSERT_TRUE(session.storeSheet(batchOf(QStringLiteral("E1")), 1, sheetOf(), curveOf(5), kToday).ok());
    }
    // The database is emptied behind the console's back (a server rebuilt, a file put back).
    for (const char* table : {"Curve", "Part_Parameter", "Whole_Parameter", "Criterion"})
        ASSERT_TRUE(store.run(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(table))).rows.empty());
    // Confirms Curve is really gone before the new session opens.
    EXPECT_TRUE(columns(QStringLiteral("Curve")).isEmpty());
    BatchSession session(store);
    ASSERT_EQ(session.open(), QString());
    // E1 now has no batch row, so sheet 2 must create the tables' contents on a fresh schema and
    // its own batch row.
    const StoreResult r = session.storeSheet(batchOf(QStringLiteral("E1")), 2, sheetOf(), curveOf(5), kToday);
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(count("Part_Parameter", QStringLiteral("E1")), 1);
}

// The lookups of a batch compare upper-cased serials, which the primary keys cannot serve: a
// database made before the indexes (by an earlier console) gets them at its next connection, and
// the statements of a save, 打开 and 删除 use them instead of reading whole tables.
TEST_P(BatchStoreTest, ADatabaseWithoutTheLookupIndexesGetsThemAndTheLookupsUseThem) {
    // Index names the store is expected to create; dropping them all returns the database to the
    // state before those indexes existed.
    const char* const names[] = {"whole_parameter_upper_sernum", "part_parameter_upper_sernum", "curve_upper_sernum",
                                 "whole_parameter_speci_prodate"};
    for (const char* name : names) {
        const QString status = store.run(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(name))).status;
        // Each drop must succeed, which also proves that ensureSchema in SetUp had created every
        // index.
        ASSERT_FALSE(status.startsWith(QStringLiteral("查询错误:"))) << name << ": " << status.toStdString();
    }
    // Asks the engine's catalog (pg_indexes in the current schema, or sqlite_master) whether one
    // index of that name exists.
    const auto indexed = [&](const char* name) {
        const QString sql = GetParam() == Engine::PostgreSQL
                                ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ? AND schemaname = current_schema()")
                                : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
        const BatchStore::RunResult r = store.run(sql, {QString::fromLatin1(name)});
        return !r.rows.empty() && r.rows[0].value(0).toInt() == 1;
    };
    for (const char* name : names) ASSERT_FALSE(indexed(name)) << name;
    BatchSession session(store);
    // Opening a session is what must restore the indexes; the save through storeOk uses the
    // fixture's store, and the session is closed before the check.
    ASSERT_EQ(session.open(), QString());
    storeOk(batchOf(QStringLiteral("ix1")), 1, sheetOf(), 5);
    session.close();
    for (const char* name : names) EXPECT_TRUE(indexed(name)) << name;
    if (GetParam() != Engine::SQLite) return;  // a server's planner may scan a table this small
    for (const char* table : {"Whole_Parameter", "Part_Parameter", "Curve"}) {
        const BatchStore::RunResult plan =
            store.run(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE UPPER(SerNum) = UPPER(?)").arg(QString::fromLatin1(table)),
                      {QStringLiteral("IX1")});
        QString text;
        // The last column of each EXPLAIN QUERY PLAN row is the plan text; the lines are joined so
        // one search covers every step.
        for (const QSqlRecord& row : plan.rows) text += row.value(row.count() - 1).toString() + u'\n';
        EXPECT_TRUE(text.contains(QStringLiteral("USING INDEX"))) << table << ": " << text.toStdString();
    }
}

TEST_P(BatchStoreTest, ASheetIsReportedStoredOnlyWhereOpeningFindsIt) {
    // The test removes and replaces the database file, which only the SQLite source has.
    if (GetParam() != Engine::SQLite) GTEST_SKIP() << "a server has no file to remove";
    // With the write-ahead log as the console registers its file, and with the driver's default
    // rollback journal.
    for (const QString& mode : {QStringLiteral("WAL"), QStringLiteral("DELETE")}) {
        SCOPED_TRACE(mode.toStdString());
        const QString file = dir_.filePath(QStringLiteral("result-%1.db").arg(mode));
        // A source name of its own for each journal mode, with the process id, so it never clashes
        // with "result" names or other processes.
        const QString name = QStringLiteral("replaced%1%2").arg(mode).arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(testing::registerSources(
            testing::sqliteSource(name, file).replace(QStringLiteral("JournalMode = WAL"), QStringLiteral("JournalMode = ") + mode)));
        BatchStore store(name + QStringLiteral(";UID=sa;Password=;"));
        ASSERT_EQ(store.ensureSchema(), QString());
        // A backup of the empty database, taken before the save.
        const QString backup = dir_.filePath(QStringLiteral("backup-%1.db").arg(mode));
        // The backup holds the tables but no rows, so a file restored from it has no batch row for
        // any serial.
        ASSERT_TRUE(QFile::copy(file, backup));
        enum class Change { Removed, Replaced, ReplacedWithJournalLeft };
        for (Change change : {Change::Removed, Change::Replaced, Change::ReplacedWithJournalLeft}) {
            SCOPED_TRACE(int(change));
            // Serials R0, R1 and R2, one per change, so the three rounds never share rows.
            const QString serial = QStringLiteral("R%1").arg(int(change));
            BatchSession session(store);
            ASSERT_EQ(session.open(), QString());
            ASSERT_TRUE(session.storeSheet(batchOf(serial), 1, sheetOf(), curveOf(5), kToday).ok());
            // Between two sheets of the save the file goes away, or a backup is put in its place
            // (with or without the journal files of the file it replaces left beside it).
            const char* const all[] = {"", "-wal", "-shm"};
            for (const char* suffix : all) {
                // With ReplacedWithJournalLeft only the main file is removed; the -wal and -shm
                // files of the old file stay beside the backup that replaces it.
                if (change == Change::ReplacedWithJournalLeft && *suffix) continue;
                QFile::remove(file + QString::fromLatin1(suffix));
            }
            if (change != Change::Removed) {
                // Copied under another name and then renamed, so the database path never holds a
                // half-written copy.
                const QString copy = dir_.filePath(QStringLiteral("restoring.db"));
                ASSERT_TRUE(QFile::copy(backup, copy));
                ASSERT_TRUE(QFile::rename(copy, file));
            }
            // The save stops at the next sheet and says why.
            const StoreResult r = session.storeSheet(batchOf(serial), 2, sheetOf(), curveOf(5), kToday);
            EXPECT_EQ(r.status, StoreResult::DatabaseError);
            EXPECT_TRUE(r.detail.startsWith(QStringLiteral("数据库文件在保存时被移走或替换："))) << r.detail.toStdString();
            // After the refusal the session is closed and must be opened again before another
            // save.
            EXPECT_FALSE(session.isOpen());
            // The next save, in the file the source names now: sheets 2 and 3, whose batch row went
            // with the old file, bring it along, so 打开 finds them.
            BatchSession next(store);
            ASSERT_EQ(next.open(), QString());
            // Sheets 2 and 3 are not sheet 1 or 4, but with no batch row in this file they must
            // create it, and sheet 3 then finds it.
            for (int k = 2; k <= 3; ++k) ASSERT_TRUE(next.storeSheet(batchOf(serial), k, sheetOf(), curveOf(5), kToday).ok()) << k;
            next.close();
            const BatchContents opened = store.loadBatch(serial);
            EXPECT_TRUE(opened.error.isEmpty()) << opened.error.toStdString();
            ASSERT_TRUE(opened.batch.has_value());
            EXPECT_EQ(opened.batch->spec, u"KDB-520VF");
            // Only sheets 2 and 3 are in the current file; sheet 1 went with the old one, so 2
            // sheets and 2 curves.
            EXPECT_EQ(opened.sheets.size(), 2u);
            EXPECT_EQ(opened.curves.size(), 2u);
            // The file is whole.
            BatchStore::RunResult check = store.run(QStringLiteral("PRAGMA integrity_check"));
            ASSERT_FALSE(check.rows.empty()) << check.status.toStdString();
            EXPECT_EQ(check.rows[0].value(0).toString(), u"ok");
        }
    }
}

// A server that accepts the connection and never answers: the login ends with the time-out
// instead of holding the console.
TEST(BatchTimeOut, AServerThatNeverAnswersEndsTheLoginWithAReason) {
    // The listener never accepts and never reads, but the kernel still completes connections, so
    // the driver waits for a reply that never comes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));  // the kernel completes the handshakes
    const QString dsn = QStringLiteral("silent%1").arg(QCoreApplication::applicationPid());
    // Needs no real PostgreSQL, only the psqlODBC driver, so this test is not parameterized and is
    // not skipped without VARNOT_PG_PORT.
    ASSERT_TRUE(testing::registerSources(testing::postgresSource(dsn, QString::number(silent.serverPort()))));
    BatchStore store(dsn + QStringLiteral(";UID=sa;Password=;"));
    // A one-second limit, so the open ends quickly with a reason instead of blocking the test run.
    store.setTimeoutSeconds(1);
    BatchSession session(store);
    QElapsedTimer t;
    t.start();
    // open returns an empty string on success; here it must return a non-empty reason and leave
    // the session closed.
    const QString reason = session.open();
    const qint64 ms = t.elapsed();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(session.isOpen());
    // The figure for the record; bounded by the time-out, not asserted here.
    std::printf("login against a silent server ended after %lld ms: %s\n", static_cast<long long>(ms),
                qUtf8Printable(reason));
}

// A plant runs one console per tester against one batch server: eight clients, each saving the way
// a console saves (a session of its own per save), store sheets into the same serials at once.
// Sheets 1 and 4 rewrite the batch row, so every round has several clients replacing it together.
TEST_P(BatchStoreTest, EightClientsSavingIntoTheSameSerialsKeepOneBatchRowAndEverySheet) {
    constexpr int kClients = 8, kRounds = 12;
    // std::barrier starts a new phase once all 8 have arrived, so one barrier lines up the clients
    // at the start of each of the 12 rounds.
    std::barrier start(kClients);
    // One list per client, indexed by c, so threads never write the same element.
    std::vector<QStringList> failures(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Each thread has its own BatchStore on the same connection text, as a separate
            // console would.
            BatchStore own(store.connectionText());
            for (int round = 0; round < kRounds; ++round) {
                const QString serial = QStringLiteral("M%1").arg(round);
                // Clients 0..5 store sheets 1..6; clients 6 and 7 store sheets 1 and 4 again.
                const int sheet = c % 6 + 1;
                start.arrive_and_wait();
                BatchSession session(own);
                StoreResult r;
                // A failed open is turned into a DatabaseError carrying the open's reason, so it
                // is reported like a failed save.
                if (const QString e = session.open(); !e.isEmpty()) r = {StoreResult::DatabaseError, e};
                else r = session.storeSheet(batchOf(serial, QStringLiteral("S%1").arg(c)), sheet,
                                            sheetOf(QString::number(400 + c)), curveOf(20 + c), kToday);
                if (!r.ok()) failures[std::size_t(c)] << QStringLiteral("round %1: %2").arg(round).arg(r.detail);
            }
        });
    }
    for (std::thread& t : clients) t.join();
    for (int c = 0; c < kClients; ++c) EXPECT_TRUE(failures[std::size_t(c)].isEmpty()) << failures[std::size_t(c)].join(u'\n').toStdString();
    for (int round = 0; round < kRounds; ++round) {
        const QString serial = QStringLiteral("M%1").arg(round);
        // Exactly one batch row, and exactly one Part_Parameter and Curve row for each sheet 1 to
        // 6, whatever order the concurrent saves ran in.
        EXPECT_EQ(count("Whole_Parameter", serial), 1) << serial.toStdString();
        for (int sheet = 1; sheet <= 6; ++sheet) {
            EXPECT_EQ(count("Part_Parameter", serial, sheet), 1) << serial.toStdString() << " sheet " << sheet;
            EXPECT_EQ(count("Curve", serial, sheet), 1) << serial.toStdString() << " sheet " << sheet;
        }
        // The batch row is whole: one client's fields, never a mix.
        const QSqlRecord batch = row("Whole_Parameter", serial);
        // Every client's spec starts with S, so a batch row holding something else came from no
        // single save.
        EXPECT_TRUE(batch.value("Speci").toString().startsWith(u'S')) << serial.toStdString();
    }
}

// Eight consoles saving at once into a database that has no tables yet: each finds or makes them,
// none fails, and the list of 规格 is seeded once.
TEST_P(SourceTest, EightClientsOnAnEmptyDatabaseAllFindOrMakeTheTables) {
    // SourceTest, so no ensureSchema has run: all 8 sessions meet a database without tables at the
    // same moment.
    constexpr int kClients = 8;
    std::barrier start(kClients);
    std::vector<QString> failures(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            BatchStore own(store.connectionText());
            start.arrive_and_wait();
            BatchSession session(own);
            StoreResult r;
            // Each client saves sheet 1 of its own serial E<c>, so only creating the tables and
            // seeding are shared between them.
            if (const QString e = session.open(); !e.isEmpty()) r = {StoreResult::DatabaseError, e};
            else r = session.storeSheet(batchOf(QStringLiteral("E%1").arg(c), QStringLiteral("S")), 1,
                                        sheetOf(QStringLiteral("400")), curveOf(20), kToday);
            if (!r.ok()) failures[std::size_t(c)] = r.detail;
        });
    }
    for (std::thread& t : clients) t.join();
    for (int c = 0; c < kClients; ++c) EXPECT_TRUE(failures[std::size_t(c)].isEmpty()) << c << ": " << failures[std::size_t(c)].toStdString();
    // Every client's sheet must be stored, whichever client created the tables.
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(count("Part_Parameter", QStringLiteral("E%1").arg(c)), 1) << c;
    // Equal sorted lists mean the specifications were seeded once, not once per client.
    QStringList specs = store.specifications(), seeds = BatchStore::seedSpecifications();
    specs.sort();
    seeds.sort();
    EXPECT_EQ(specs, seeds);
}

// Each fixture runs on both engines; PostgreSQL cases skip in SetUp unless VARNOT_PG_PORT is set.
INSTANTIATE_TEST_SUITE_P(Engines, SourceTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, BatchStoreTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace varnot
