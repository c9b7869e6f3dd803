// The kinds table: its lists are whole and typed as their users need, and a test saved into the
// local store and shown again gives back every field it was saved from.
#include "console/test_saver.h"
#include "history/query.h"
#include "history/record_display.h"
#include "history/record_edit.h"
#include "run/kind_table.h"
#include "settings/field_catalogue.h"
#include "storage/local_records.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace varnot;

namespace {

// Gives a column's UTF-8 name as a QString, so it can be compared with the catalogue's name
// constants and kept in the sets below.
QString name(const KindColumn& c) { return QString::fromUtf8(c.name); }

// Items 1..n, each held by exactly one entry.
void expectItems(const std::vector<int>& items, const char* what, TestKind kind) {
    // Works on a sorted copy, so the entries may come in any order; each item must equal its
    // position plus one. For example {2,3,1} passes, {1,2,2} fails at the third entry (2 against
    // 3), and {1,3} fails at the second. An empty list passes.
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i], int(i) + 1) << what << " of kind " << int(kind);
}

// Walks each kind's column list and checks that the numbered lists it holds (condition, modify and
// report items) are complete, and that each column's type suits how it is used.
TEST(KindTable, EveryListItWalksIsWholeAndTyped) {
    ASSERT_EQ(kindTables().size(), 3u);
    // These collect one value per kind, so the checks after the loop can require three distinct
    // files, tables, names and captions.
    std::set<QString> files, tables, names, captions;
    for (std::size_t i = 0; i < kindTables().size(); ++i) {
        const KindTable& k = kindTables()[i];
        SCOPED_TRACE(k.name);
        // The table is indexed by TestKind, so entry i must describe kind i.
        EXPECT_EQ(int(k.kind), int(i)) << "the kinds are listed in the order of TestKind";
        files.insert(k.databaseFile);
        tables.insert(k.parameterTable);
        names.insert(k.name);
        captions.insert(k.switchCaption);
        ASSERT_FALSE(k.columns.empty());
        // The first column is the record name, filled from the record's name rather than from a
        // field.
        EXPECT_EQ(name(k.columns.front()), QString::fromUtf8(kRecordNameColumn));
        EXPECT_EQ(k.columns.front().source, ColumnSource::RecordName);

        std::set<QString> columnNames;
        std::vector<int> conditions, edits;
        std::map<ReportLine::Block, std::vector<int>> lines;
        // A non-zero unmatchedCondition takes one of the condition item numbers without belonging
        // to any column; zero means the kind has none.
        if (k.unmatchedCondition) conditions.push_back(k.unmatchedCondition);
        for (const KindColumn& c : k.columns) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(columnNames.insert(name(c)).second) << "a column twice";
            // Holds both ways: the date column is typed Date, and no other column is.
            EXPECT_EQ(c.type == ColumnType::Date, name(c) == QString::fromUtf8(kDateColumn));
            if (c.source == ColumnSource::Field) {
                // Field::Count marks "no field", so a column saved or printed from a field must
                // name a real one.
                EXPECT_NE(c.field, Field::Count) << "saved from no field";
            }
            if (c.report.block != ReportLine::Block::None) {
                EXPECT_NE(c.field, Field::Count) << "printed from no field";
                // Lines are grouped by block, so each report block numbers its own lines from 1.
                lines[c.report.block].push_back(c.report.line);
            }
            // An editItem of zero means the column is not offered for modification.
            if (c.editItem) edits.push_back(c.editItem);
            // Condition items 1-3 compare numbers, 4-5 texts, 6 dates.
            if (c.condition) {
                conditions.push_back(c.condition);
                // For example, condition 2 wants Number, 5 wants Text and 6 wants Date.
                const ColumnType wanted = c.condition <= 3   ? ColumnType::Number
                                          : c.condition <= 5 ? ColumnType::Text
                                                             : ColumnType::Date;
                EXPECT_EQ(c.type, wanted) << "condition item " << c.condition;
            }
        }
        // Exactly six condition items per kind, and expectItems then requires them to be 1 to 6.
        EXPECT_EQ(conditions.size(), 6u);
        expectItems(conditions, "condition items", k.kind);
        expectItems(edits, "modify items", k.kind);
        for (const auto& [block, items] : lines) expectItems(items, "report lines", k.kind);
        // The record name also names the curve table: never offered for correction.
        EXPECT_FALSE(modifiableColumns(k.kind).contains(QString::fromUtf8(kRecordNameColumn)));
    }
    // With three kinds, a size of 3 means no two kinds share a file, table, name or caption.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(tables.size(), 3u);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(captions.size(), 3u);
}

// A test on channel 5 ("TM": the tail of the sheet, after boiling) with a distinct text in every
// field, 40 samples and its peak at sample 17.
ChannelTest distinctTest(TestKind kind) {
    ChannelTest t;
    t.state = TestState::Ended;
    t.kind = kind;
    t.testNumber = QStringLiteral("R9");
    t.position = QStringLiteral("TM");
    t.recordName = QStringLiteral("R9TM");
    t.afterBoiling = true;
    t.finished = true;
    t.firstMark = true;
    // The peak index is what the TV record keeps as its sample count (17), which the display test
    // checks.
    t.tVmax = 17;
    // Gives distinct samples: volts run 1 to 40 and amps 0.01 to 0.40.
    for (int k = 1; k <= 40; ++k) {
        t.volts.push_back(float(k));
        t.amps.push_back(float(k) / 100);
    }
    // Each field gets its own number, e.g. field 0 gives "101.5" and field 1 gives "102.5", so a
    // value shown in the wrong field cannot match by chance.
    for (int f = 0; f < kFieldCount; ++f) t.fields[std::size_t(f)] = QString::number(101 + f) + QStringLiteral(".5");
    // These fields get texts and dates of their kind in place of the numbers.
    const auto set = [&](Field f, const char* text) { t.fields[std::size_t(f)] = QString::fromUtf8(text); };
    set(Field::TvJudgement, "合格");
    set(Field::LeakageJudgement, "不合格");
    set(Field::ElecJudgement, "待定");
    set(Field::TvOperator, "张工");
    set(Field::ElecOperator, "李工");
    set(Field::TvTestDate, "2026/03/04");
    set(Field::ElecTestDate, "2026/05/06");
    set(Field::TvTestNumber, "R9");
    set(Field::ElecTestNumber, "R9");
    return t;
}

// Saves the test with the local store into `folder` and reads it back as the history window does.
StoredRecord saveAndRead(const QString& folder, const ChannelTest& t) {
    // An empty string from save means the test was stored.
    const LocalRecords local(folder);
    EXPECT_EQ(local.save(storedTestOf(t)), QString());
    LocalHistory history(folder);
    std::optional<StoredRecord> record;
    {
        QSqlQuery q(history.connection(t.kind));
        // Finds the saved row by its record name, with the name bound as a parameter, and takes
        // its rowid to build the reference the history reader needs.
        q.prepare(QStringLiteral("SELECT rowid FROM \"%1\" WHERE \"测试编号\" = ?").arg(parameterTable(t.kind)));
        q.addBindValue(t.recordName);
        EXPECT_TRUE(q.exec() && q.next());
        const RecordRef ref{q.value(0).toLongLong(), t.recordName};
        // Ends the select before the record is read, so it holds no open result on the connection.
        q.finish();
        QString error;
        record = readStoredRecord(history, t.kind, ref, &error);
        EXPECT_TRUE(record) << error.toStdString();
    }
    // If reading failed, an empty record is returned, so the caller's comparisons fail instead of
    // the test stopping.
    return record.value_or(StoredRecord{});
}

// The slot's fields as a displayed record fills them, every other field left at "#".
std::array<QString, kFieldCount> displayed(const StoredRecord& record, int slot) {
    // Every field starts as "#", so a field that fillRecordFields leaves alone can be told apart
    // from one it sets to an empty text.
    ConsoleState state;
    for (auto& f : state.fields) f.fill(QStringLiteral("#"));
    fillRecordFields(state, slot, record);
    std::array<QString, kFieldCount> out;
    for (int f = 0; f < kFieldCount; ++f) out[std::size_t(f)] = state.field(Field(f), slot);
    return out;
}

// For each kind, saves the distinct test, shows it in slot 4, and requires exactly the listed
// fields to change, each to its saved value.
TEST(KindTable, SaveThenDisplayGivesBackEveryFieldOfEveryKind) {
    using F = Field;
    struct Case {
        TestKind kind;
        std::vector<Field> own;                        // shown as the test ended
        // The test number field shows the record name. The readouts show derived values: for TV
        // the rise time, otherwise the sample count, 40.
        std::vector<std::pair<Field, QString>> other;  // shown from what else the test is
    };
    const QString name = QStringLiteral("R9TM"), samples = QStringLiteral("40");
    const Case cases[] = {
        {TestKind::TV,
         {F::FormationVoltage, F::TestCurrent, F::DelayTime, F::RiseTimeLimit, F::RiseTime, F::TvValue, F::TvJudgement,
          F::WaterTemperature, F::ReadoutVm, F::TvOperator, F::TvTestDate},
         {{F::TvTestNumber, name}, {F::ReadoutTA, distinctTest(TestKind::TV).field(F::RiseTime)}}},
        {TestKind::Leakage,
         {F::LeakageVoltage, F::TestCurrent, F::LeakageLimit, F::LeakageTestTime, F::LeakageCurrent,
          F::WaterTemperature, F::LeakageJudgement, F::TvOperator, F::TvTestDate},
         {{F::TvTestNumber, name}, {F::ReadoutTB, samples}}},
        {TestKind::Electrolyte,
         {F::ElecCurrent, F::ElecSetVoltage, F::ElecReference, F::SparkDelay, F::SparkCorrection, F::MaxVoltage,
          F::MinVoltage, F::Spark1Voltage, F::Spark1Time, F::Spark2Voltage, F::Spark2Time, F::Spark3Voltage,
          F::Spark3Time, F::ElecJudgement, F::ElecOperator, F::ElecTestDate},
         {{F::ElecTestNumber, name}, {F::ReadoutTA, samples}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindTable(c.kind).name);
        QTemporaryDir dir;
        const ChannelTest t = distinctTest(c.kind);
        const StoredRecord record = saveAndRead(dir.path(), t);
        const auto shown = displayed(record, 4);

        std::map<Field, QString> expected;
        for (Field f : c.own) expected[f] = t.field(f);
        for (const auto& [f, text] : c.other) expected[f] = text;
        // Any field the case does not list must still hold "#".
        for (int f = 0; f < kFieldCount; ++f) {
            const auto it = expected.find(Field(f));
            EXPECT_EQ(shown[std::size_t(f)], it == expected.end() ? QStringLiteral("#") : it->second)
                << "field " << fieldSpec(Field(f)).legacyId;
        }
        // What the record keeps beside the fields.
        EXPECT_EQ(record.volts, t.volts);
        EXPECT_EQ(record.amps, t.amps);
        // The TV and leakage records also keep the boiling flag and the position: "TM" is stored
        // as the tail position and the head position is left null.
        if (c.kind != TestKind::Electrolyte) {
            EXPECT_EQ(recordAfterBoiling(record), std::optional<bool>(true));
            EXPECT_TRUE(record.values.value(QStringLiteral("头位置")).isNull());
            EXPECT_EQ(record.values.value(QStringLiteral("尾位置")).toString(), u"TM");
        }
        // For TV, the peak index 17 is stored as the sample count.
        if (c.kind == TestKind::TV) {
            EXPECT_EQ(record.values.value(QStringLiteral("采样次数")).toInt(), 17);
        }
    }
}

// Saves each test once as ended and once stopped early, then requires the stopped one to show
// empty exactly the results it never reached, with all other fields as the ended one shows them.
TEST(KindTable, ResultsATestNeverReachedComeBackEmpty) {
    using F = Field;
    struct Case {
        const char* what;
        TestKind kind;
        // Changes the ended test into its stopped form before it is saved a second time.
        std::function<void(ChannelTest&)> stop;
        std::vector<Field> empty;  // every other field of the kind comes back as saved
    };
    const Case cases[] = {
        {"TV stopped before point A on its second sample", TestKind::TV,
         [](ChannelTest& t) {
             // With no finish, no first mark and only two samples, the rise time, its readout, the
             // TV value and Vm are never reached.
             t.finished = t.firstMark = false;
             t.volts.resize(2);
             t.amps.resize(2);
         },
         {F::RiseTime, F::ReadoutTA, F::TvValue, F::ReadoutVm}},
        {"leakage stopped", TestKind::Leakage, [](ChannelTest& t) { t.finished = false; }, {F::LeakageCurrent}},
        {"electrolyte stopped after its second spark slot only", TestKind::Electrolyte,
         [](ChannelTest& t) {
             t.finished = false;
             // Zeroing sparks 1 and 3 leaves only spark 2 recorded; the minimum voltage is
             // expected empty too.
             t.fields[std::size_t(F::Spark1Voltage)] = QStringLiteral("0");
             t.fields[std::size_t(F::Spark3Voltage)] = QStringLiteral("0");
         },
         {F::MinVoltage, F::Spark1Voltage, F::Spark1Time, F::Spark3Voltage, F::Spark3Time}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each save gets its own folder, so the second record is the only one in its store.
        QTemporaryDir ended, stoppedDir;
        ChannelTest t = distinctTest(c.kind);
        const auto whole = displayed(saveAndRead(ended.path(), t), 0);
        c.stop(t);
        const auto stopped = displayed(saveAndRead(stoppedDir.path(), t), 0);
        for (int f = 0; f < kFieldCount; ++f) {
            const bool empty = std::find(c.empty.begin(), c.empty.end(), Field(f)) != c.empty.end();
            // An unreached result must come back as an empty text, not as "#" or the saved number.
            EXPECT_EQ(stopped[std::size_t(f)], empty ? QString() : whole[std::size_t(f)])
                << fieldSpec(Field(f)).legacyId;
            if (empty) {
                // Checks that the case means something: the ended test does show a value in that
                // field.
                EXPECT_NE(whole[std::size_t(f)], QString()) << "an ended test keeps it";
            }
        }
    }
}

}  // namespace
