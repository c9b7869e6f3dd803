// Local test databases on real SQLite files: existence check, saving, layout, hostile names.
#include "storage/local_records.h"

#include "storage/qt_print.h"
#include "support/old_layout.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace varnot {
namespace {

// Reads a database file directly, on a connection of its own that is gone afterwards.
void withFile(const QString& path, const std::function<void(QSqlDatabase&)>& body) {
    // A fresh connection name on each call, so one inspection never takes over or replaces a
    // connection opened by another, nor one the code under test keeps.
    static int n = 0;
    const QString name = QStringLiteral("inspect-%1").arg(++n);
    {
        // The handle lives in an inner block because Qt wants every QSqlDatabase copy gone before
        // removeDatabase is called for its name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // If the file will not open, the assertion ends withFile at once and the body never runs.
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        body(db);
        db.close();
    }
    // Runs once the handle is out of scope, so the named connection is dropped and the file is
    // left to the code under test.
    QSqlDatabase::removeDatabase(name);
}

// Prepares the statement, binds values in order to its placeholders, and returns every result row
// as a list of column values; a failed exec is a non-fatal test failure that yields no rows.
std::vector<QVariantList> rows(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const auto& v : values) q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    std::vector<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        out.push_back(row);
    }
    return out;
}

// Sorted by name, so comparisons do not depend on the order in which tables were created.
QStringList tableNames(QSqlDatabase& db) {
    QStringList names;
    for (const auto& r : rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        names << r[0].toString();
    return names;
}

// Sample k is 10.5·k volts and 0.125·k amps, so samples = 3 gives volts {10.5, 21, 31.5} and amps
// {0.125, 0.25, 0.375}; samples = 0 gives a test with no curve.
StoredTest tvTest(const QString& name, int samples = 3) {
    StoredTest t;
    t.kind = TestKind::TV;
    t.recordName = name;
    // Values come deliberately in mixed Qt types (text in a number column, double, bool, QDate);
    // ValuesAreStoredByColumnKind shows how each is converted.
    t.values = {{QStringLiteral("化成电压"), QStringLiteral("520")},
                {QStringLiteral("TV值"), 498.5},
                {QStringLiteral("TV特性"), QStringLiteral("合格")},
                {QStringLiteral("水煮前"), true},
                {QStringLiteral("水煮后"), false},
                {QStringLiteral("测试人"), QStringLiteral("王工")},
                {QStringLiteral("测试日期"), QDate(2026, 3, 7)}};
    for (int k = 1; k <= samples; ++k) {
        t.volts.push_back(10.5f * float(k));
        t.amps.push_back(0.125f * float(k));
    }
    return t;
}

class LocalRecordsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Points at the temporary directory; the tests below show that nothing is written there until
    // a save.
    LocalRecords dbs{dir.path()};
    QString tvFile() const { return dbs.filePath(TestKind::TV); }
};

TEST_F(LocalRecordsTest, RecordIsFoundOnlyUnderItsOwnNameAndKind) {
    // The record name is the two parts joined: "A1" and "TM" give "A1TM".
    EXPECT_EQ(recordName(QStringLiteral("A1"), QStringLiteral("TM")), QStringLiteral("A1TM"));
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("A1TM"))), QString());

    struct Case { TestKind kind; const char* name; bool found; };
    // Only the exact name under the kind it was saved as is found: a prefix, another suffix,
    // another kind's file or an empty name all answer false.
    for (const Case& c : {Case{TestKind::TV, "A1TM", true}, Case{TestKind::TV, "A1HL", false},
                          Case{TestKind::TV, "A1", false}, Case{TestKind::Leakage, "A1TM", false},
                          Case{TestKind::Electrolyte, "A1TM", false}, Case{TestKind::TV, "", false}})
        EXPECT_EQ(dbs.recordExists(c.kind, QString::fromUtf8(c.name)), c.found) << c.name << " kind " << int(c.kind);
}

TEST_F(LocalRecordsTest, MissingFileAnswersFalseAndNothingIsCreated) {
    for (TestKind k : {TestKind::TV, TestKind::Leakage, TestKind::Electrolyte})
        EXPECT_FALSE(dbs.recordExists(k, QStringLiteral("A7HL")));
    // The directory is still empty, so a check opens no file and creates none.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    const QString absent = dir.filePath(QStringLiteral("not-there"));
    // A directory that does not exist is not created either.
    EXPECT_FALSE(LocalRecords(absent).recordExists(TestKind::TV, QStringLiteral("A7HL")));
    EXPECT_FALSE(QFileInfo::exists(absent));
}

TEST_F(LocalRecordsTest, EmptyCurveTableCountsAsAbsentAndIsReplacedBySaving) {
    // Zero samples: the parameter row is saved with no curve rows.
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("A2HM"), 0)), QString());
    // A record with no curve rows does not count as existing.
    EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("A2HM")));

    // Saving the same name again is accepted; afterwards there is one parameter row and four curve
    // rows, so the earlier row was replaced rather than kept beside the new one.
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("A2HM"), 4)), QString());
    EXPECT_TRUE(dbs.recordExists(TestKind::TV, QStringLiteral("A2HM")));
    withFile(tvFile(), [](QSqlDatabase& db) {
        EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM \"铝箔TV参数\" WHERE \"测试编号\" = 'A2HM'"))[0][0], 1);
        EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM \"测试曲线\" WHERE \"测试编号\" = 'A2HM'"))[0][0], 4);
    });
}

TEST_F(LocalRecordsTest, ChecksFollowChangesMadeElsewhereAndFilesThatAreReplaced) {
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("C1HL"))), QString());
    ASSERT_TRUE(dbs.recordExists(TestKind::TV, QStringLiteral("C1HL")));  // its connection stays open
    // Another connection (another console, the history window) empties and drops tables.
    withFile(tvFile(), [](QSqlDatabase& db) { QSqlQuery(db).exec(QStringLiteral("DELETE FROM \"测试曲线\" WHERE \"测试编号\" = 'C1HL'")); });
    // The change made on another connection is seen, so the answer is not cached from the earlier
    // check.
    EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("C1HL")));
    // The file replaced by a new one between two checks: the check reads the new file.
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("C4HL"))), QString());
    ASSERT_TRUE(dbs.recordExists(TestKind::TV, QStringLiteral("C4HL")));
    // Removing the file while the connection stays open; the save below creates a new file at the
    // same path.
    ASSERT_TRUE(QFile::remove(tvFile()));
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("C3HL"))), QString());
    EXPECT_TRUE(dbs.recordExists(TestKind::TV, QStringLiteral("C3HL")));
    // C4HL was only in the removed file, so a false here shows the check reads the new file.
    EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("C4HL")));
    // The file removed: absent, and not created again by the check.
    ASSERT_TRUE(QFile::remove(tvFile()));
    EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("C3HL")));
    // The check must not recreate the file it found missing.
    EXPECT_FALSE(QFileInfo::exists(tvFile()));
}

TEST_F(LocalRecordsTest, RefusedSaveWritesNothing) {
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("A7HL"), 3)), QString());

    StoredTest again = tvTest(QStringLiteral("A7HL"), 5);
    // Differing values do not matter: the name alone makes the second save a duplicate.
    again.values[QStringLiteral("TV值")] = 1.0;
    EXPECT_TRUE(dbs.save(again).contains(QStringLiteral("同名记录已经存在")));

    // Several tests at once are all or nothing: the new one before the duplicate is not kept.
    const QString refused = dbs.save({tvTest(QStringLiteral("B1HL")), again});
    EXPECT_FALSE(refused.isEmpty());
    // B1HL came before the duplicate in the same call, and it is gone too.
    EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("B1HL")));

    StoredTest unknown = tvTest(QStringLiteral("C1HL"));
    unknown.values[QStringLiteral("漏电流")] = 1.0;  // a leakage column, not a TV one
    // A value for a column the kind lacks is refused, and the message names that column.
    EXPECT_TRUE(dbs.save(unknown).contains(QStringLiteral("漏电流")));
    StoredTest uneven = tvTest(QStringLiteral("C2HL"));
    // One fewer current than voltage sample makes the curve uneven, and the save is refused.
    uneven.amps.pop_back();
    EXPECT_FALSE(dbs.save(uneven).isEmpty());

    // After all the refusals, the file holds only the first save: its two tables, one parameter
    // row with TV值 498.5, and three samples.
    withFile(tvFile(), [](QSqlDatabase& db) {
        EXPECT_EQ(tableNames(db), (QStringList{QStringLiteral("测试曲线"), QStringLiteral("铝箔TV参数")}));
        const auto params = rows(db, QStringLiteral("SELECT \"测试编号\", \"TV值\" FROM \"铝箔TV参数\""));
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0][1].toDouble(), 498.5);
        EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM \"测试曲线\" WHERE \"测试编号\" = 'A7HL'"))[0][0], 3);
    });
}

TEST_F(LocalRecordsTest, HostileRecordNamesAreStoredVerbatimAndDoNothingElse) {
    // Quotes, semicolons, brackets, a dot and comment markers; each must come back as the same
    // text and leave the schema untouched.
    const QStringList names = {QStringLiteral("x\"; drop table 铝箔TV参数; --"), QStringLiteral("O'Brien"),
                               QStringLiteral("[a]; drop table \"铝箔TV参数\"; --"), QStringLiteral("\"quoted\""),
                               QStringLiteral("a.b"), QStringLiteral("A7HL')--")};
    for (const auto& name : names) {
        ASSERT_EQ(dbs.save(tvTest(name)), QString()) << name.toStdString();
        EXPECT_TRUE(dbs.recordExists(TestKind::TV, name)) << name.toStdString();
    }
    withFile(tvFile(), [&](QSqlDatabase& db) {
        EXPECT_EQ(tableNames(db), (QStringList{QStringLiteral("测试曲线"), QStringLiteral("铝箔TV参数")}));
        QStringList stored;
        // rowid order is the order the rows were saved, so the list must equal names exactly.
        for (const auto& r : rows(db, QStringLiteral("SELECT \"测试编号\" FROM \"铝箔TV参数\" ORDER BY rowid"))) stored << r[0].toString();
        EXPECT_EQ(stored, names);
        QStringList curves;
        for (const auto& r : rows(db, QStringLiteral("SELECT DISTINCT \"测试编号\" FROM \"测试曲线\"")))
            curves << r[0].toString();
        // DISTINCT promises no order, so both lists are sorted before they are compared.
        curves.sort();
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(curves, sorted);
    });
}

TEST_F(LocalRecordsTest, TablesHaveTheListedColumnsAndOneCurveTable) {
    // Each kind is saved to its own file, which is looked up through filePath(kind).
    for (TestKind kind : {TestKind::TV, TestKind::Leakage, TestKind::Electrolyte}) {
        StoredTest t;
        t.kind = kind;
        t.recordName = QStringLiteral("K1HL");
        t.volts = {1.5f, 2.5f, 3.5f};
        t.amps = {0.25f, 0.5f, 0.75f};
        ASSERT_EQ(dbs.save(t), QString());
        withFile(dbs.filePath(kind), [&](QSqlDatabase& db) {
            QStringList names, types;
            // table_info rows hold the column name at index 1, the declared type at 2, and the
            // position in the primary key at 5.
            for (const auto& r : rows(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(parameterTable(kind)))) {
                names << r[1].toString();
                types << r[2].toString();
            }
            QStringList expectedNames, expectedTypes;
            for (const auto& c : parameterColumns(kind)) {
                expectedNames << c.name;
                // The declared type follows the listed kind: Number becomes REAL, YesNo becomes
                // INTEGER, and anything else becomes TEXT.
                expectedTypes << (c.type == LocalColumnType::Number  ? QStringLiteral("REAL")
                                  : c.type == LocalColumnType::YesNo ? QStringLiteral("INTEGER")
                                                                     : QStringLiteral("TEXT"));
            }
            EXPECT_EQ(names, expectedNames);
            EXPECT_EQ(types, expectedTypes);

            // One curve table for every record: a sample a row, keyed by record name (in any
            // ASCII case) and sample number.
            QStringList curveColumns;
            for (const auto& r : rows(db, QStringLiteral("PRAGMA table_info(\"测试曲线\")")))
                curveColumns << r[1].toString() + u' ' + r[2].toString() + u' ' + r[5].toString();
            EXPECT_EQ(curveColumns, (QStringList{QStringLiteral("测试编号 TEXT 1"), QStringLiteral("vi_order INTEGER 2"),
                                                 QStringLiteral("电压 REAL 0"), QStringLiteral("电流 REAL 0")}));
            // The lowercase literal 'k1hl' still finds the rows, so the name column compares ASCII
            // case-insensitively while keeping the saved text "K1HL".
            const auto samples = rows(db, QStringLiteral("SELECT vi_order, \"测试编号\", \"电压\", \"电流\" FROM "
                                                         "\"测试曲线\" WHERE \"测试编号\" = 'k1hl' ORDER BY vi_order"));
            ASSERT_EQ(samples.size(), 3u);
            for (int k = 0; k < 3; ++k) {
                // Sample numbers start at 1 and follow the order of the vectors.
                EXPECT_EQ(samples[k][0].toInt(), k + 1);
                EXPECT_EQ(samples[k][1].toString(), QStringLiteral("K1HL"));
                EXPECT_EQ(samples[k][2].toFloat(), t.volts[k]);
                EXPECT_EQ(samples[k][3].toFloat(), t.amps[k]);
            }
        });
    }
    // A name differing only in ASCII case is the same record.
    EXPECT_TRUE(dbs.save(tvTest(QStringLiteral("k1hl"))).contains(QStringLiteral("同名记录已经存在")));
    EXPECT_TRUE(dbs.recordExists(TestKind::TV, QStringLiteral("k1Hl")));
}

TEST_F(LocalRecordsTest, ValuesAreStoredByColumnKind) {
    StoredTest a = tvTest(QStringLiteral("D1HL"));
    // A date given as text in another format; it is read back below as "2026-03-07".
    a.values[QStringLiteral("测试日期")] = QStringLiteral("2026/3/7");
    a.values[QStringLiteral("水温度")] = QStringLiteral("abc");      // not a number
    // Text with spaces around a number is trimmed and stored as the REAL 180.
    a.values[QStringLiteral("延迟时间")] = QStringLiteral(" 180 ");
    a.values[QStringLiteral("头位置")] = QStringLiteral("0012");     // a text column keeps its text
    StoredTest b = tvTest(QStringLiteral("D2HL"));
    b.values[QStringLiteral("测试日期")] = QDate(2025, 12, 31);
    StoredTest c = tvTest(QStringLiteral("D3HL"));
    c.values[QStringLiteral("测试日期")] = QDate(2026, 11, 9);  // as text "2026-11-9" would sort after "2026-11-10"
    ASSERT_EQ(dbs.save({a, b, c}), QString());

    withFile(tvFile(), [](QSqlDatabase& db) {
        // D2HL (2025-12-31) falls outside the range; D1HL (2026-03-07) sorts before D3HL
        // (2026-11-09), which only works because dates are stored as zero-padded ISO text.
        const auto inYear = rows(db, QStringLiteral("SELECT \"测试编号\" FROM \"铝箔TV参数\" WHERE \"测试日期\" "
                                                    "BETWEEN '2026-01-01' AND '2026-12-31' ORDER BY \"测试日期\""));
        ASSERT_EQ(inYear.size(), 2u);
        EXPECT_EQ(inYear[0][0], QStringLiteral("D1HL"));
        EXPECT_EQ(inYear[1][0], QStringLiteral("D3HL"));
        // Exactly one match: "2026-11-09" lies in the range, but an unpadded "2026-11-9" would
        // compare above "2026-11-10" and give 0.
        EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM \"铝箔TV参数\" WHERE \"测试日期\" BETWEEN "
                                          "'2026-11-01' AND '2026-11-10'"))[0][0], 1);

        const auto r = rows(db, QStringLiteral("SELECT typeof(\"水温度\"), \"延迟时间\", typeof(\"延迟时间\"), \"化成电压\", "
                                               "\"水煮前\", \"水煮后\", \"头位置\", \"测试日期\", typeof(\"尾位置\") "
                                               "FROM \"铝箔TV参数\" WHERE \"测试编号\" = 'D1HL'"));
        ASSERT_EQ(r.size(), 1u);
        // "abc" in a number column becomes NULL rather than text.
        EXPECT_EQ(r[0][0], QStringLiteral("null"));
        EXPECT_EQ(r[0][1].toDouble(), 180.0);
        EXPECT_EQ(r[0][2], QStringLiteral("real"));
        EXPECT_EQ(r[0][3].toDouble(), 520.0);
        // true and false are stored in YesNo columns as 1 and 0.
        EXPECT_EQ(r[0][4].toInt(), 1);
        EXPECT_EQ(r[0][5].toInt(), 0);
        EXPECT_EQ(r[0][6], QStringLiteral("0012"));
        EXPECT_EQ(r[0][7], QStringLiteral("2026-03-07"));
        EXPECT_EQ(r[0][8], QStringLiteral("null"));  // left out
    });
}

// A file of the older layout: every read, check, save and delete finds a curve where it is, and
// moving the tables into the shared one keeps every sample in its order.
TEST_F(LocalRecordsTest, FilesOfTheOlderLayoutStayReadableAndMoveWhole) {
    // The sample counts grow with position: M1HL has 4, the hostile name 5, M3HR 6, M4TL 7 and
    // M5TM 8.
    std::vector<StoredTest> old;
    for (const QString& name : {QStringLiteral("M1HL"), QStringLiteral("O'Brien\"; drop table \"测试曲线"),
                                QStringLiteral("M3HR"), QStringLiteral("M4TL"), QStringLiteral("M5TM")})
        old.push_back(tvTest(name, 4 + int(old.size())));
    old.push_back(tvTest(QStringLiteral("E0HL"), 0));  // an empty table: no stored test
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    // Writes the older layout, where each record has a curve table of its own named after it, as
    // the update of "M3HR" below shows.
    ASSERT_EQ(varnot::testing::writeOldLayout(tvFile(), old), QString());
    // Sample order is the order the table holds its rows, whatever vi_order says.
    withFile(tvFile(), [](QSqlDatabase& db) { rows(db, QStringLiteral("UPDATE \"M3HR\" SET vi_order = 1")); });
    // Six tables: five with samples plus E0HL's empty one.
    EXPECT_EQ(oldCurveTables(tvFile()), 6);

    const auto curveOf = [&](const QString& name) -> std::optional<LocalCurve> {
        std::optional<LocalCurve> c;
        QString why;
        withFile(tvFile(), [&](QSqlDatabase& db) { c = readCurve(db, name, 32000, &why); });
        if (!c) ADD_FAILURE() << why.toStdString();
        return c;
    };
    // Each record with samples must still be found and read back with exactly its volts and amps;
    // "when" labels the stage in failure messages.
    const auto expectStored = [&](const char* when) {
        for (const StoredTest& t : old) {
            // Empty curves are skipped, since they count as absent.
            if (t.volts.empty()) continue;
            EXPECT_TRUE(dbs.recordExists(TestKind::TV, t.recordName)) << when;
            const auto c = curveOf(t.recordName);
            ASSERT_TRUE(c) << when << ' ' << t.recordName.toStdString();
            EXPECT_EQ(c->volts, t.volts) << when;
            EXPECT_EQ(c->amps, t.amps) << when;
        }
    };
    expectStored("before");
    EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("E0HL")));
    // The lowercase name clashes with the old-layout table of M1HL.
    EXPECT_TRUE(dbs.save(tvTest(QStringLiteral("m1hl"))).contains(QStringLiteral("同名记录已经存在")));
    // Saving over E0HL's empty old table removes it, and the old-table count drops from 6 to 5.
    ASSERT_EQ(dbs.save(tvTest(QStringLiteral("E0HL"), 2)), QString());  // the empty table makes way
    // Updates the expectation, so later checks look for E0HL's two new samples in the shared
    // table.
    old.back() = tvTest(QStringLiteral("E0HL"), 2);
    EXPECT_EQ(oldCurveTables(tvFile()), 5);
    {
        QString why;
        withFile(tvFile(), [&](QSqlDatabase& db) { EXPECT_TRUE(deleteCurve(db, QStringLiteral("M5TM"), &why)); });
        // Index 4 is M5TM, which leaves four old tables to move: M1HL, the hostile name, M3HR and
        // M4TL.
        old.erase(old.begin() + 4);
        EXPECT_FALSE(dbs.recordExists(TestKind::TV, QStringLiteral("M5TM")));
    }

    // Two tables a step: each step moves whole tables, the last says none is left.
    std::vector<LayoutStep> steps;
    // Every step is checked for an error, and every record must stay readable between steps; the
    // cap of ten steps ends the loop if left never reaches 0.
    do {
        steps.push_back(moveOldCurves(tvFile(), 2));
        ASSERT_TRUE(steps.back().error.isEmpty()) << steps.back().error.toStdString();
        expectStored("while moving");
    } while (steps.back().left > 0 && steps.size() < 10);
    // Four tables at two per step take exactly two steps.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].moved + steps[1].moved, 4);
    EXPECT_EQ(oldCurveTables(tvFile()), 0);
    withFile(tvFile(), [](QSqlDatabase& db) {
        EXPECT_EQ(tableNames(db), (QStringList{QStringLiteral("测试曲线"), QStringLiteral("铝箔TV参数")}));
        // The file is sound after the moves, and only the shared curve table and the parameter
        // table remain.
        EXPECT_EQ(rows(db, QStringLiteral("PRAGMA integrity_check"))[0][0], QStringLiteral("ok"));
    });
    expectStored("after");
    // Once nothing is left, another call moves nothing.
    EXPECT_EQ(moveOldCurves(tvFile(), 2).moved, 0);
    // A file another program holds locked is left as it is, and says so.
    ASSERT_EQ(varnot::testing::writeOldLayout(tvFile(), {tvTest(QStringLiteral("N1HL"))}), QString());
    withFile(tvFile(), [&](QSqlDatabase& db) {
        // This connection takes the write lock and holds it, so the move below cannot write.
        rows(db, QStringLiteral("BEGIN IMMEDIATE"));
        const LayoutStep locked = moveOldCurves(tvFile(), 2, 50);
        EXPECT_FALSE(locked.error.isEmpty());
        EXPECT_EQ(locked.moved, 0);
        // Releases the lock before withFile closes its connection.
        rows(db, QStringLiteral("ROLLBACK"));
    });
    // The locked file's single old table is still there.
    EXPECT_EQ(oldCurveTables(tvFile()), 1);
}

}  // namespace
}  // namespace varnot
