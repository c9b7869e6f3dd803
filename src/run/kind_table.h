// The one table of test kinds: what each kind is called, where its tests are stored, and every
// column of its parameter table with what the column holds and who shows it. Saving, the local
// store, the history query, correcting a record, showing a record and the printed report all walk
// this table; a column added to a kind is one row here.
//
// Pure data over QtCore: no I/O.
#pragma once

#include "common/channel.h"
#include "common/fields.h"

#include <QString>
#include <QStringView>

#include <span>

namespace varnot {

// What a parameter column stores: SQLite REAL for numbers, INTEGER 0/1 for yes/no, TEXT for texts
// and for dates (as "yyyy-MM-dd", which sort and compare as the dates do).
enum class ColumnType { Text, Number, YesNo, Date };

// Where a column's value comes from when a test is saved.
enum class ColumnSource {
    Field,          // the column's field, as the test ended
    RecordName,     // the record name (test number + position code)
    SampleCount,    // how many samples the curve holds
    PeakSample,     // the sample of the highest voltage (point B of a TV test)
    BeforeBoiling,  // the group's boiling switch: before boiling
    AfterBoiling,   // ... after boiling
    HeadPosition,   // the position code when it names the head of the sheet (H…), else NULL
    TailPosition,   // ... the tail (T…)
};

// When a saved column holds a value at all: a result the test never reached is stored as NULL,
// never as a measured 0.
enum class Reached {
    Always,
    PointA,            // the rise ended (TV point A found)
    End,               // the test reached its end
    Peak,              // more than two samples measured (a peak can be told)
    EndOrPeak,         // either of the two
    Spark1,            // the test reached its end or its spark slot holds a spark (voltage not "0")
    Spark2,
    Spark3,
};

// A column's line on the printed report: in the channel's framed column or the electrolyte's second
// column of sparks, at 1-based line `line`, printed as caption + field text + unit.
struct ReportLine {
    enum class Block { None, Main, Sparks };
    Block block = Block::None;
    int line = 0;
    const char* caption = "";
    const char* unit = "";
};

struct KindColumn {
    const char* name;     // the column's name in the parameter table
    ColumnType type;
    ColumnSource source;  // where a save takes its value
    // The console field the column is saved from (ColumnSource::Field) and shown in when a record is
    // displayed; Field::Count when it fills no field.
    Field field;
    Reached reached;
    // A readout that a displayed record fills from the column as well; Field::Count for none.
    Field alsoShown;
    int condition;  // item 1..6 of the history query's condition list; 0 when not offered
    int editItem;   // item 1.. of the columns the modify window offers; 0 when not offered
    ReportLine report;
};

struct KindTable {
    TestKind kind;
    const char* name;           // "TV测试": the kind in messages, exports and the history kind list
    const char* switchCaption;  // "TV测试：": the kind switch on the parameter tab
    const char* reportTitle;    // the title of a printed page
    const char* databaseFile;   // the local SQLite file of the kind
    const char* parameterTable;
    std::span<const KindColumn> columns;  // in the order of the table (and of the history grid)
    // A condition item offered that names no column of the table (0 for none): a query on it finds
    // nothing.
    int unmatchedCondition = 0;
    const char* unmatchedConditionName = "";
};

// The kinds in the order of every kind list (TV, leakage, electrolyte).
std::span<const KindTable> kindTables();
const KindTable& kindTable(TestKind kind);
// The kind's column of that name; nullptr when it has none.
const KindColumn* kindColumn(TestKind kind, QStringView name);
// The kind's first column that takes its value from `source`; nullptr when it has none.
const KindColumn* kindColumn(TestKind kind, ColumnSource source);

// The record-name column, the first of every kind.
inline constexpr char kRecordNameColumn[] = "测试编号";
// The date column of every kind (its stored text is shown as yyyy/MM/dd).
inline constexpr char kDateColumn[] = "测试日期";

}  // namespace varnot
