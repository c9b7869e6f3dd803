/*
 * Keeps one constant row per field and serves each field's caption, built-in value and settings
 * key from it. Rows are found by the field's enum value, so a compile-time check requires row i to
 * describe field i. Captions are translated and then have {n} replaced with the 1-based channel
 * number. Built-in values differ between channels 1-3 and 4-6, except positions, which have one
 * code per channel. Settings keys are looked up by the row's key name, with one exception for
 * leakage test numbers.
 */
#include "settings/field_catalogue.h"

#include "ui_text/ui_text.h"

#include <array>

namespace varnot {
namespace {

using E = FieldEntry;
// Bounds of the rows that are not Numeric; validation reads low and high only for Numeric rows, so
// these zeros are never compared. Row example: 化成电压 has built-in 200 on channels 1-3 and 800 on
// 4-6, and replaces a non-number with 800 and an out-of-range number with 200 on both halves.
constexpr double kNone = 0;

// 测试时间 ends at most at 6000 s: a curve holds 6000 samples, one per second.
// clang-format off
constexpr std::array<FieldSpec, kFieldCount> kCatalogue = {{
    {Field::FormationVoltage, "Text1", "化成电压{n}：", "V", E::Numeric, "200", "800", 1, 1000, "800", "800", "200", "200", "hcdy"},
    {Field::VrRatio, "Text2", "Vr取值比{n}：", "%", E::Numeric, "90", "90", 1, 100, "90", "90", "90", "90", "vrb"},
    {Field::TestCurrent, "Text3", "测试电流{n}：", "mA", E::Numeric, "2", "2", 0.2, 15, "2", "2", "2", "2", "csdl"},
    {Field::DelayTime, "Text4", "延迟时间{n}：", "s", E::Numeric, "180", "180", 1, 9000, "180", "180", "180", "180", "Thl"},
    {Field::RiseTimeLimit, "Text5", "升压时间指标{n}：", "s", E::Numeric, "150", "150", 0.5, 9000, "150", "150", "150", "150", "TVzb"},
    {Field::RiseTime, "Text6", "升压时间", "s", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::TvValue, "Text7", "TV值", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::TvJudgement, "Text8", "TV特性", "", E::Result, "待定", "待定", kNone, kNone, "", "", "", "", nullptr},
    {Field::LeakageVoltage, "Text9", "漏电流电压{n}：", "V", E::Numeric, "100", "400", 10, 1000, "100", "400", "100", "400", "ldldy"},
    {Field::LeakageLimit, "Text10", "漏电流指标{n}：", "mA", E::Numeric, "0.05", "0.05", 0.001, 20, "0.05", "0.05", "0.05", "0.05", "ldlzb"},
    {Field::LeakageTestTime, "Text11", "测试时间{n}：", "s", E::Numeric, "120", "120", 1, 6000, "180", "180", "180", "180", "Thy"},
    {Field::LeakageCurrent, "Text12", "漏电流", "mA", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::LeakageJudgement, "Text13", "漏电流特性", "", E::Result, "待定", "待定", kNone, kNone, "", "", "", "", nullptr},
    {Field::TvTestNumber, "Text14", "测试编号：", "", E::FromStore, "", "", kNone, kNone, "", "", "", "", "TVcsbh"},
    {Field::TvOperator, "Text15", "测试人：", "", E::FromStore, "", "", kNone, kNone, "", "", "", "", "LBUSER"},
    {Field::WaterTemperature, "Text16", "水温度{n}：", "℃", E::Free, "85", "85", kNone, kNone, "", "", "", "", nullptr},
    {Field::TvTestDate, "Text24", "测试日期：", "", E::Free, "2009-09-01", "2009-09-01", kNone, kNone, "", "", "", "", nullptr},
    {Field::TvPosition, "Combo1", "", "", E::Position, "", "", kNone, kNone, "", "", "", "", nullptr},
    {Field::ElecCurrent, "Text17", "测试电流{n}：", "mA", E::Numeric, "2", "2", 0.5, 20, "2", "2", "2", "2", "djycsdl"},
    {Field::ElecSetVoltage, "Text18", "设定电压{n}：", "V", E::Numeric, "100", "600", 10, 1000, "100", "400", "100", "400", "djysddy"},
    {Field::ElecReference, "Text19", "参考电压{n}：", "V", E::Numeric, "80", "550", 10, 1000, "550", "550", "550", "550", "djyckdy"},
    {Field::SparkDelay, "Text20", "闪火延时{n}：", "s", E::Numeric, "120", "120", 1, 9000, "120", "120", "120", "120", "djyshys"},
    {Field::SparkCorrection, "Text21", "闪火修正{n}：", "V", E::Numeric, "3.0", "3.0", 0, 1000, "3.1", "3.1", "3.1", "3.1", "djyshxz"},
    {Field::MaxVoltage, "Text22", "最大电压", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::ElecJudgement, "Text23", "判定结果", "", E::Result, "待定", "待定", kNone, kNone, "", "", "", "", nullptr},
    {Field::MinVoltage, "Text28", "最小电压", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::Spark1Voltage, "Text29", "火化电压{n}1", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::Spark1Time, "Text30", "火化时间{n}1", "s", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::Spark2Voltage, "Text31", "火化电压{n}2", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::Spark2Time, "Text32", "火化时间{n}2", "s", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::Spark3Voltage, "Text33", "火化电压{n}3", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::Spark3Time, "Text34", "火化时间{n}3", "s", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::ElecTestNumber, "Text35", "测试编号{n}：", "", E::FromStore, "", "", kNone, kNone, "", "", "", "", "DJYcsbh"},
    {Field::ElecOperator, "Text36", "测试人{n}：", "", E::FromStore, "", "", kNone, kNone, "", "", "", "", "DJYUSER"},
    {Field::ElecTestDate, "Text37", "测试日期：", "", E::Free, "2008-09-01", "2008-09-01", kNone, kNone, "", "", "", "", nullptr},
    {Field::ElecPosition, "Combo2", "", "", E::Position, "", "", kNone, kNone, "", "", "", "", nullptr},
    {Field::LiveVoltage, "Text25", "V{n}", "V", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::LiveCurrent, "Text26", "I{n}", "mA", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::ReadoutTA, "Text27", "TA", "", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::ReadoutTB, "Text38", "TB", "", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::ReadoutVm, "Text39", "Vm", "", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
    {Field::ReadoutVT, "Text40", "VT", "", E::Result, "0", "0", kNone, kNone, "", "", "", "", nullptr},
}};
// clang-format on

constexpr bool catalogueInEnumOrder() {
    // Row i must name field i. A row left out of the list is value-initialised, so its field is
    // the enum's value 0 and the check fails at that index.
    for (int i = 0; i < kFieldCount; ++i)
        if (static_cast<int>(kCatalogue[i].field) != i) return false;
    return true;
}
// Fails the build rather than letting fieldSpec hand back another field's row.
static_assert(catalogueInEnumOrder(), "the field catalogue must list the fields in enum order");

}  // namespace

// f must be a real Field value; the index is not checked.
const FieldSpec& fieldSpec(Field f) { return kCatalogue[static_cast<int>(f)]; }

QString fieldCaption(Field f, int ch) {
    // A caption without {n}, such as 测试编号：, comes back as translated and otherwise unchanged.
    return uiText(fieldSpec(f).caption).replace(QLatin1String("{n}"), QString::number(ch + 1));
}

QString builtInValue(Field f, int ch) {
    const FieldSpec& s = fieldSpec(f);
    // Position codes come from their own list indexed by channel, so ch must be 0..5: ch 1 gets
    // "HM". That list's order differs from kPositionCodes, which is not used here.
    if (f == Field::TvPosition || f == Field::ElecPosition) {
        static constexpr const char* kBuiltIn[] = {"HL", "HM", "HR", "TL", "TM", "TR"};
        return QString::fromLatin1(kBuiltIn[ch]);
    }
    // ch 0..2 are channels 1-3: 漏电流电压 gives "100" on ch 0 and "400" on ch 3; Result rows give the
    // same text on both halves.
    return QString::fromUtf8(ch < 3 ? s.builtIn13 : s.builtIn46);
}

const SettingKey* fieldSettingKey(Field f) {
    // Result, Free and Position rows have no key, so they give nullptr without a lookup.
    const char* key = fieldSpec(f).settingsKey;
    return key ? findSettingKey(QString::fromUtf8(key)) : nullptr;
}

const SettingKey* fieldSettingKey(Field f, TestKind kind) {
    // A leakage test stores its test number under LDLcsbh instead of the row's TVcsbh; every other
    // field, and this field under other kinds, uses the row's key.
    if (kind == TestKind::Leakage && f == Field::TvTestNumber) return findSettingKey(u"LDLcsbh");
    return fieldSettingKey(f);
}

}  // namespace varnot
