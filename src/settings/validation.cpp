/*
 * Checks and completes what the operator types into per-channel fields from each field's catalogue
 * row. Numeric rows must fall in their inclusive range and date fields must parse as dates; other
 * rows pass as typed. completeEntryText runs entryRefusal on the typed and the previous text to
 * choose what the field keeps. The file also gives link targets, the fields of a legacy range, and
 * which fields are locked or linked.
 */
#include "settings/validation.h"

#include "common/text_number.h"
#include "settings/field_catalogue.h"
#include "ui_text/ui_text.h"

#include <algorithm>
#include <iterator>

namespace varnot {
namespace {

const char* kDateRefusal = "测试日期应为有效日期（yyyy/mm/dd或yyyy-mm-dd），请重新输入！";

bool isDateField(Field f) { return f == Field::TvTestDate || f == Field::ElecTestDate; }

// The field's name as its caption gives it in the console's language, with or without the channel
// number, and without the colon: "化成电压", "化成电压2" ("Formation voltage 2").
QString captionName(Field f, int ch = -1) {
    QString name = uiText(fieldSpec(f).caption);
    name.replace(QLatin1String("{n}"), ch < 0 ? QString() : QString::number(ch + 1));
    name = name.trimmed();
    while (name.endsWith(u'：') || name.endsWith(u':')) name = name.chopped(1).trimmed();
    return name;
}

// "1～1000V", "1～6000秒".
QString rangeText(Field f) {
    const FieldSpec& spec = fieldSpec(f);
    const QString unit = QString::fromUtf8(spec.unit);
    // Seconds read as 秒 instead of the row's unit "s".
    if (unit == u"s") return uiText(QStringLiteral("%1～%2秒")).arg(shortestText(spec.low), shortestText(spec.high));
    return uiText(QStringLiteral("%1～%2%3")).arg(shortestText(spec.low), shortestText(spec.high), unit);
}

bool withinRange(Field f, const QString& text) {
    // A non-number never passes; both bounds pass, so 化成电压 accepts 1 and 1000 but not 1000.5.
    if (!isNumber(text)) return false;
    const FieldSpec& spec = fieldSpec(f);
    const double v = toDouble(text).value_or(0);
    return v >= spec.low && v <= spec.high;
}

}  // namespace

QString validatedText(Field f, int ch, const QString& text) {
    const FieldSpec& s = fieldSpec(f);
    if (s.entry != FieldEntry::Numeric) return text;
    const bool low = ch < 3;
    // On ch 0, 化成电压 turns "abc" into "800" and "1200" into "200"; a number in range comes back
    // unchanged.
    if (!isNumber(text)) return QString::fromUtf8(low ? s.nonNumber13 : s.nonNumber46);
    const double v = toDouble(text).value_or(0);
    if (v < s.low || v > s.high) return QString::fromUtf8(low ? s.outOfRange13 : s.outOfRange46);
    return text;
}

QString entryRefusal(Field f, const QString& text) {
    // Date fields are checked first, as their rows are Free; an empty refusal means the text is
    // accepted.
    if (isDateField(f)) return entryDate(text) ? QString() : QString::fromUtf8(kDateRefusal);
    if (fieldSpec(f).entry != FieldEntry::Numeric || withinRange(f, text)) return {};
    return uiText(QStringLiteral("%1的范围是%2，请重新输入！")).arg(captionName(f), rangeText(f));
}

QString storedValueRefusal(Field f, int ch, const QString& value) {
    QString why;
    if (isDateField(f)) {
        if (!entryDate(value)) why = uiText(QStringLiteral("不是有效日期"));
    } else if (fieldSpec(f).entry == FieldEntry::Numeric && !withinRange(f, value)) {
        why = uiText(QStringLiteral("范围是%1")).arg(rangeText(f));
    }
    // Same checks as entryRefusal, but the message names the channel and quotes the stored value;
    // empty when the value is usable.
    if (why.isEmpty()) return {};
    return uiText(QStringLiteral("%1的存储值“%2”未采用：%3")).arg(captionName(f, ch), value, why);
}

std::vector<int> linkTargets(Field f, int ch, const PerChannel<bool>& linked) {
    std::vector<int> out;
    if (!linked[ch]) return out;
    // Only 化成电压 links across all six channels; other fields stay within the three channels from
    // firstOfGroup. Unlinked channels neither send nor receive, and the source is left out.
    const bool allSix = f == Field::FormationVoltage;
    const int first = allSix ? 0 : firstOfGroup(groupOf(ch));
    const int last = allSix ? kChannels - 1 : first + 2;
    for (int c = first; c <= last; ++c)
        if (c != ch && linked[c]) out.push_back(c);
    return out;
}

int legacyNumber(Field f) {
    const QString id = QString::fromLatin1(fieldSpec(f).legacyId);
    // Combo ids give 0, which no range starting at 1 covers; "Text24" gives 24.
    if (!id.startsWith(QLatin1String("Text"))) return 0;
    return id.mid(4).toInt();
}

std::vector<Field> fieldsInLegacyRange(int a, int b) {
    std::vector<Field> out;
    for (int i = 0; i < kFieldCount; ++i) {
        // Results come in enum order, not legacy-number order.
        const int n = legacyNumber(static_cast<Field>(i));
        if (n >= a && n <= b) out.push_back(static_cast<Field>(i));
    }
    return out;
}

std::optional<QDate> entryDate(const QString& text) {
    const QString t = text.trimmed();
    // Year first, separated by / or -: "2009-9-1" parses; the first pattern giving a valid date
    // wins.
    for (const char* pattern : {"yyyy/M/d", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(pattern));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

CompletedEntry completeEntryText(Field f, int ch, const QString& typed, const QString& before, const QDate& today) {
    const QString refusal = entryRefusal(f, typed);
    // Accepted dates are kept trimmed; other accepted texts exactly as typed.
    if (refusal.isEmpty()) return {isDateField(f) ? typed.trimmed() : typed, {}};
    // Refused: the field keeps its last valid value.
    if (entryRefusal(f, before).isEmpty()) return {before, refusal};
    // When the previous text is itself refused, a date takes today's date and a numeric field its
    // row's replacement: 化成电压 typed "1200" over "abc" on ch 0 ends as "200", with the refusal.
    if (isDateField(f)) return {formatDate(today, u"yyyy/mm/dd"), refusal};
    return {validatedText(f, ch, typed), refusal};
}

bool lockedWhileRunning(Field f) {
    // Every entry kind but Result is locked during a run.
    switch (fieldSpec(f).entry) {
        case FieldEntry::Numeric:
        case FieldEntry::FromStore:
        case FieldEntry::Free:
        case FieldEntry::Position:
            return true;
        case FieldEntry::Result:
            break;
    }
    return false;
}

bool linkedOnEntry(Field f) {
    // Only Numeric and store-filled fields copy to linked channels; dates, water temperature and
    // positions do not.
    const FieldEntry e = fieldSpec(f).entry;
    return e == FieldEntry::Numeric || e == FieldEntry::FromStore;
}

}  // namespace varnot
