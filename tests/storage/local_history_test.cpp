// The history's operations on real SQLite files, at the storage boundary: only the columns the
// kinds table offers are ever named in a statement (a condition, an order, a correction), values
// are bound whatever they hold, and the kept connection follows a file that is replaced.
#include "storage/local_history.h"

#include "storage/local_records.h"
#include "storage/qt_print.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace varnot {
namespace {

StoredTest tvTest(const QString& name, double volts, const QString& tester) {
    StoredTest t;
    t.kind = TestKind::TV;
    t.recordName = name;
    t.values = {{QStringLiteral("化成电压"), volts}, {QStringLiteral("测试人"), tester}};
    t.volts = {1.5f, 2.5f};
    t.amps = {0.1f, 0.2f};
    return t;
}

// What a statement could have changed in a file: its schema and every parameter row.
QString fileState(QSqlDatabase db) {
    QString state;
    QSqlQuery q(db);
    for (const char* sql : {"SELECT group_concat(name || ':' || sql, ';') FROM sqlite_master",
                            "SELECT group_concat(rowid || '|' || \"测试编号\" || '|' || \"化成电压\" || '|' || "
                            "IFNULL(\"测试人\", '-'), ';') FROM \"铝箔TV参数\""}) {
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)) && q.next()) << sql;
        state += q.value(0).toString() + u'\n';
    }
    return state;
}

class LocalHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(records.save({tvTest(QStringLiteral("A1HL"), 100, QStringLiteral("A01")),
                                tvTest(QStringLiteral("A2HL"), 200, QStringLiteral("' or '1'='1")),
                                tvTest(QStringLiteral("A3HL"), 300, QStringLiteral("x\" OR \"1\"=\"1"))}),
                  QString());
    }
    // The record names a plan finds, in the order read; "(not run)" when it was refused.
    QStringList found(const GridPlan& plan) {
        const std::optional<FirstPage> page = history.firstPage(plan, 100);
        if (!page) return {QStringLiteral("(not run)")};
        QStringList names;
        for (const GridRow& r : page->rows) names << r.values.value(0).toString();
        EXPECT_EQ(page->found, names.size());
        return names;
    }
    static GridPlan plan(const char* column, Comparison op, QVariant value, int sortColumn = -1) {
        return {TestKind::TV, {QString::fromUtf8(column), op, std::move(value), {}}, sortColumn, false};
    }

    QTemporaryDir dir;
    LocalRecords records{dir.path()};
    LocalHistory history{dir.path()};
};

TEST_F(LocalHistoryTest, AConditionIsItsQuotedColumnAndPlaceholders) {
    struct Case {
        const char* column;
        Comparison op;
        const char* where;  // nullptr: refused
    };
    const Case cases[] = {
        {"化成电压", Comparison::Greater, "\"化成电压\" > ?"},
        {"化成电压", Comparison::Less, "\"化成电压\" < ?"},
        {"化成电压", Comparison::Equal, "\"化成电压\" = ?"},
        {"测试日期", Comparison::Between, "\"测试日期\" BETWEEN ? AND ?"},
        {"测试编号", Comparison::SameText, "\"测试编号\" = ? COLLATE NOCASE"},
        // Columns the kind has but the query does not offer, and names that are no column.
        {"Vmax", Comparison::Greater, nullptr},
        {"采样次数", Comparison::Greater, nullptr},
        {"rowid", Comparison::Greater, nullptr},
        {"化成电压\" > 0 OR \"1", Comparison::Greater, nullptr},
        {"化成电压 > 0 --", Comparison::Greater, nullptr},
        {"", Comparison::Equal, nullptr},
    };
    for (const Case& c : cases) {
        const auto sql = conditionSql(TestKind::TV, {QString::fromUtf8(c.column), c.op, 1, 2});
        if (!c.where) {
            EXPECT_FALSE(sql) << c.column;
            continue;
        }
        ASSERT_TRUE(sql) << c.column;
        EXPECT_EQ(sql->where, QString::fromUtf8(c.where));
        EXPECT_EQ(sql->values, c.op == Comparison::Between ? (QVariantList{1, 2}) : QVariantList{1});
    }
}

TEST_F(LocalHistoryTest, ValuesAreBoundAndColumnsComeOnlyFromTheKindsTable) {
    QSqlDatabase db = history.connection(TestKind::TV);
    ASSERT_TRUE(db.isValid());
    const QString before = fileState(db);

    // A value finds exactly the record holding that text, whatever it would mean as SQL.
    EXPECT_EQ(found(plan("测试人", Comparison::SameText, QStringLiteral("' or '1'='1"))), QStringList{"A2HL"});
    EXPECT_EQ(found(plan("测试人", Comparison::SameText, QStringLiteral("x\" OR \"1\"=\"1"))), QStringList{"A3HL"});
    EXPECT_EQ(found(plan("测试人", Comparison::SameText, QStringLiteral("a01' --"))), QStringList{});
    EXPECT_EQ(found(plan("化成电压", Comparison::Greater, QStringLiteral("0 or 1=1"))), QStringList{});
    // A column the kinds table does not offer is refused before anything runs.
    EXPECT_EQ(found(plan("化成电压\" > 0 OR \"1", Comparison::Greater, 0)), QStringList{"(not run)"});
    EXPECT_EQ(found(plan("1=1) OR (1", Comparison::Equal, 1)), QStringList{"(not run)"});
    // An order by no column of the kind is the stored order; a column's order breaks ties by rowid.
    EXPECT_EQ(found(plan("化成电压", Comparison::Greater, 0, 99)), (QStringList{"A1HL", "A2HL", "A3HL"}));
    GridPlan byTester = plan("化成电压", Comparison::Greater, 0, 15);
    byTester.descending = true;
    EXPECT_EQ(found(byTester), (QStringList{"A3HL", "A1HL", "A2HL"}));

    // A correction names only a column the kinds table lets be corrected, and binds its value.
    const RecordRef a2{2, QStringLiteral("A2HL")};
    EXPECT_FALSE(history.modify(TestKind::TV, a2, QStringLiteral("测试编号"), QStringLiteral("B1HL")));
    EXPECT_FALSE(history.modify(TestKind::TV, a2, QStringLiteral("测试人\" = 'x', \"测试编号"), QStringLiteral("x")));
    EXPECT_FALSE(history.modify(TestKind::TV, {2, QStringLiteral("A1HL")}, QStringLiteral("测试人"), QStringLiteral("x")));
    EXPECT_EQ(fileState(db), before);
    const QString hostile = QStringLiteral("'); DROP TABLE \"测试曲线\"; --");
    ASSERT_TRUE(history.modify(TestKind::TV, a2, QStringLiteral("测试人"), hostile));
    EXPECT_EQ(found(plan("测试人", Comparison::SameText, hostile)), QStringList{"A2HL"});
    QString why;
    const std::optional<StoredRecord> read = history.readRecord(TestKind::TV, a2, 100, &why);
    ASSERT_TRUE(read) << why.toStdString();
    EXPECT_EQ(read->values.value(QStringLiteral("测试人")).toString(), hostile);
    EXPECT_EQ(read->volts, (std::vector<float>{1.5f, 2.5f}));
}

TEST_F(LocalHistoryTest, AReplacedFileIsReadAnewAndAMissingOneIsNeverMade) {
    const GridPlan all = plan("化成电压", Comparison::Greater, 0);
    ASSERT_EQ(found(all).size(), 3);  // the connection stays open from here on
    const QString file = records.filePath(TestKind::TV);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(records.save(tvTest(QStringLiteral("N1HL"), 500, QStringLiteral("B"))), QString());
    EXPECT_EQ(found(all), QStringList{"N1HL"});

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(found(all), QStringList{"(not run)"});
    QString why;
    EXPECT_FALSE(history.readRecord(TestKind::TV, {1, QStringLiteral("N1HL")}, 100, &why));
    EXPECT_EQ(why, QStringLiteral("数据库文件不存在"));
    const DeleteOutcome deleted = history.deleteRecords(TestKind::TV, {{1, QStringLiteral("N1HL")}});
    EXPECT_EQ(deleted.left, QStringList{"N1HL"});
    EXPECT_EQ(deleted.reason, QStringLiteral("数据库文件不存在"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace
}  // namespace varnot
