/*
 * Holds each kind's column table as a constant array and answers lookups over them by kind, by
 * column name or by value source. Each KindColumn row gives, from left to right: the stored name,
 * the column type, where a save takes the value, the console field, when the value counts as
 * reached, an extra readout, the query condition item, the modify-window item and the report line.
 * kindTable picks a row of kKinds by the numeric value of TestKind, so the rows have to follow the
 * enum's order. Every lookup scans a kind's columns from front to back and returns the first
 * match.
 */
#include "run/kind_table.h"

namespace varnot {
namespace {

using enum ColumnType;
using S = ColumnSource;
using R = Reached;
using F = Field;
using B = ReportLine::Block;

// kNone in the field column means the value comes from the source alone (record name, peak sample,
// boiling switch, position); in the also-shown column it means no extra readout. In the TV rows
// only 升压时间 has an extra readout, so a displayed record fills ReadoutTA from it too. The TV
// conditions 1..6 are 化成电压, 测试电流, 升压时间, 测试编号, 测试人 and 测试日期. Its edit items put 水温度 at 7 before
// TV特性 at 8, unlike the table order.
constexpr Field kNone = Field::Count;

// clang-format off
// name          type     source             field                  reached       also shown     cond edit report line
const KindColumn kTvColumns[] = {
    {"测试编号",     Text,   S::RecordName,    F::TvTestNumber,       R::Always,    kNone,         4, 0,  {B::Main, 9, "测试编号：", ""}},
    {"化成电压",     Number, S::Field,         F::FormationVoltage,   R::Always,    kNone,         1, 1,  {B::Main, 1, "化成电压：", "V"}},
    {"测试电流",     Number, S::Field,         F::TestCurrent,        R::Always,    kNone,         2, 2,  {B::Main, 2, "测试电流：", "mA"}},
    {"延迟时间",     Number, S::Field,         F::DelayTime,          R::Always,    kNone,         0, 3,  {B::Main, 3, "延迟时间：", "S"}},
    {"升压时间指标", Number, S::Field,         F::RiseTimeLimit,      R::Always,    kNone,         0, 4,  {B::Main, 4, "升压时间指标：", "S"}},
    {"升压时间",     Number, S::Field,         F::RiseTime,           R::PointA,    F::ReadoutTA,  3, 5,  {B::Main, 5, "升压时间：", "S"}},
    {"TV值",         Number, S::Field,         F::TvValue,            R::End,       kNone,         0, 6,  {B::Main, 6, "TV值0：", "V"}},
    {"TV特性",       Text,   S::Field,         F::TvJudgement,        R::Always,    kNone,         0, 8,  {B::Main, 7, "TV特性：", ""}},
    {"水温度",       Number, S::Field,         F::WaterTemperature,   R::Always,    kNone,         0, 7,  {}},
    // Point B of a stored TV test is drawn at this sample.
    {"采样次数",     Number, S::PeakSample,    kNone,                 R::Always,    kNone,         0, 0,  {}},
    {"Vmax",         Number, S::Field,         F::ReadoutVm,          R::Peak,      kNone,         0, 0,  {}},
    {"水煮前",       YesNo,  S::BeforeBoiling, kNone,                 R::Always,    kNone,         0, 9,  {}},
    {"水煮后",       YesNo,  S::AfterBoiling,  kNone,                 R::Always,    kNone,         0, 10, {}},
    {"头位置",       Text,   S::HeadPosition,  kNone,                 R::Always,    kNone,         0, 11, {}},
    {"尾位置",       Text,   S::TailPosition,  kNone,                 R::Always,    kNone,         0, 12, {}},
    {"测试人",       Text,   S::Field,         F::TvOperator,         R::Always,    kNone,         5, 13, {B::Main, 8, "测试员：", ""}},
    {"测试日期",     Date,   S::Field,         F::TvTestDate,         R::Always,    kNone,         6, 14, {B::Main, 10, "测试日期：", ""}},
};

const KindColumn kLeakageColumns[] = {
    {"测试编号",     Text,   S::RecordName,    F::TvTestNumber,       R::Always,    kNone,         4, 0,  {B::Main, 8, "测试编号：", ""}},
    {"漏电流电压",   Number, S::Field,         F::LeakageVoltage,     R::Always,    kNone,         1, 1,  {B::Main, 1, "漏电流电压：", "V"}},
    {"测试电流",     Number, S::Field,         F::TestCurrent,        R::Always,    kNone,         0, 2,  {B::Main, 2, "测试电流：", "mA"}},
    {"漏电流指标",   Number, S::Field,         F::LeakageLimit,       R::Always,    kNone,         0, 3,  {B::Main, 3, "漏电流指标：", "mA"}},
    {"测试时间",     Number, S::Field,         F::LeakageTestTime,    R::Always,    kNone,         3, 4,  {B::Main, 4, "测试时间：", "S"}},
    {"漏电流",       Number, S::Field,         F::LeakageCurrent,     R::End,       kNone,         2, 5,  {B::Main, 5, "漏电流：", "mA"}},
    {"水温度",       Number, S::Field,         F::WaterTemperature,   R::Always,    kNone,         0, 6,  {}},
    {"漏电流特性",   Text,   S::Field,         F::LeakageJudgement,   R::Always,    kNone,         0, 7,  {B::Main, 6, "漏电流特性：", ""}},
    {"采样次数",     Number, S::SampleCount,   F::ReadoutTB,          R::Always,    kNone,         0, 0,  {}},
    {"水煮前",       YesNo,  S::BeforeBoiling, kNone,                 R::Always,    kNone,         0, 8,  {}},
    {"水煮后",       YesNo,  S::AfterBoiling,  kNone,                 R::Always,    kNone,         0, 9,  {}},
    {"头位置",       Text,   S::HeadPosition,  kNone,                 R::Always,    kNone,         0, 10, {}},
    {"尾位置",       Text,   S::TailPosition,  kNone,                 R::Always,    kNone,         0, 11, {}},
    {"测试人",       Text,   S::Field,         F::TvOperator,         R::Always,    kNone,         5, 12, {B::Main, 7, "测试员：", ""}},
    {"测试日期",     Date,   S::Field,         F::TvTestDate,         R::Always,    kNone,         6, 13, {B::Main, 9, "测试日期：", ""}},
};

const KindColumn kElectrolyteColumns[] = {
    {"测试编号",     Text,   S::RecordName,    F::ElecTestNumber,     R::Always,    kNone,         4, 0,  {B::Main, 9, "测试编号：", ""}},
    {"测试电流",     Number, S::Field,         F::ElecCurrent,        R::Always,    kNone,         1, 1,  {B::Main, 1, "测试电流：", "mA"}},
    {"设定电压",     Number, S::Field,         F::ElecSetVoltage,     R::Always,    kNone,         2, 2,  {}},
    {"参考电压",     Number, S::Field,         F::ElecReference,      R::Always,    kNone,         0, 3,  {B::Main, 2, "参考电压：", "V"}},
    {"闪火延时",     Number, S::Field,         F::SparkDelay,         R::Always,    kNone,         0, 4,  {B::Main, 3, "闪火延时：", "S"}},
    {"闪火修正",     Number, S::Field,         F::SparkCorrection,    R::Always,    kNone,         0, 5,  {B::Main, 4, "闪火修正：", "V"}},
    {"最大电压",     Number, S::Field,         F::MaxVoltage,         R::EndOrPeak, kNone,         0, 6,  {B::Main, 5, "最大电压：", "V"}},
    // The lowest voltage is known from the first spark on.
    {"最小电压",     Number, S::Field,         F::MinVoltage,         R::Spark1,    kNone,         0, 7,  {B::Main, 6, "最小电压：", "V"}},
    {"火花电压1",    Number, S::Field,         F::Spark1Voltage,      R::Spark1,    kNone,         0, 8,  {B::Sparks, 1, "火化电压1：", "V"}},
    {"火花时间1",    Number, S::Field,         F::Spark1Time,         R::Spark1,    kNone,         0, 9,  {B::Sparks, 2, "火化时间1：", "S"}},
    {"火花电压2",    Number, S::Field,         F::Spark2Voltage,      R::Spark2,    kNone,         0, 10, {B::Sparks, 3, "火化电压2：", "V"}},
    {"火花时间2",    Number, S::Field,         F::Spark2Time,         R::Spark2,    kNone,         0, 11, {B::Sparks, 4, "火化时间2：", "S"}},
    {"火花电压3",    Number, S::Field,         F::Spark3Voltage,      R::Spark3,    kNone,         0, 12, {B::Sparks, 5, "火化电压3：", "V"}},
    {"火花时间3",    Number, S::Field,         F::Spark3Time,         R::Spark3,    kNone,         0, 13, {B::Sparks, 6, "火化时间3：", "S"}},
    {"判定结果",     Text,   S::Field,         F::ElecJudgement,      R::Always,    kNone,         0, 14, {B::Main, 7, "判定结果：", ""}},
    {"采样次数",     Number, S::SampleCount,   F::ReadoutTA,          R::Always,    kNone,         0, 0,  {}},
    {"测试人",       Text,   S::Field,         F::ElecOperator,       R::Always,    kNone,         5, 15, {B::Main, 8, "测试员：", ""}},
    {"测试日期",     Date,   S::Field,         F::ElecTestDate,       R::Always,    kNone,         6, 16, {B::Main, 10, "测试日期：", ""}},
};

// Each row gives the kind, name, switch caption, report title, database file, parameter table and
// columns, then the optional unmatched condition, which the first two kinds leave at 0.
const KindTable kKinds[] = {
    {TestKind::TV, "TV测试", "TV测试：", "Varnot智能TV仪铝箔特性测试报告", "lb53A100.db", "铝箔TV参数", kTvColumns},
    {TestKind::Leakage, "漏电流测试", "漏电流：", "Varnot智能TV仪漏电流测试报告", "ldl53A100.db", "漏电流参数",
     kLeakageColumns},
    // 火花电压 names no column of the electrolyte table (it has 火花电压1..3): a query on it finds
    // nothing, as it always has.
    {TestKind::Electrolyte, "电解液测试", "电解液：", "Varnot智能TV仪电解液测试报告", "djy53A100.db", "电解液参数",
     kElectrolyteColumns, 3, "火花电压"},
};
// clang-format on

}  // namespace

std::span<const KindTable> kindTables() { return kKinds; }

// Returns a reference into the static array, so the row and its columns stay valid for the
// caller's whole use.
const KindTable& kindTable(TestKind kind) { return kKinds[static_cast<int>(kind)]; }

const KindColumn* kindColumn(TestKind kind, QStringView name) {
    // Compares the exact UTF-8 name, so 火花电压 finds nothing in the electrolyte table, which has
    // only 火花电压1..3.
    for (const KindColumn& c : kindTable(kind).columns)
        if (name == QString::fromUtf8(c.name)) return &c;
    return nullptr;
}

const KindColumn* kindColumn(TestKind kind, ColumnSource source) {
    // In these tables each source other than Field occurs at most once per kind, so the first
    // match is the only one. The electrolyte table has no boiling or position column, so those
    // lookups return nullptr.
    for (const KindColumn& c : kindTable(kind).columns)
        if (c.source == source) return &c;
    return nullptr;
}

}  // namespace varnot
