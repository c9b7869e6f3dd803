/*
 * Checks a typed correction to one column of a stored test. modifiableColumns lists the columns
 * the kind tables mark with an edit item. modifiedValue turns the operator's text into a value of
 * the column's stored type. modificationRefusal then tests such a value against the record:
 * judgement words, the console entry's numeric range, and, for columns that set the shown span,
 * the samples the record's curve holds. It reads the value as a string for judgements and as a
 * double otherwise, the forms modifiedValue produces.
 */
#include "history/record_edit.h"

#include "common/text_number.h"
#include "history/query.h"
#include "run/kind_table.h"
#include "settings/field_catalogue.h"
#include "state/console_state.h"
#include "storage/local_records.h"
#include "ui_text/ui_text.h"

#include <vector>

namespace varnot {

// Built once, on the first call, from kindTables(), and indexed by the kind's underlying value, so
// kinds must follow the order of kindTables(). A column with edit item n lands at slot n - 1, and
// the list grows as needed. Items 1 and 3 alone give three slots with an empty middle one. Two
// columns with the same item leave the later one.
const QStringList& modifiableColumns(TestKind kind) {
    // The columns the kinds table offers for correction, at their items.
    static const auto lists = [] {
        std::vector<QStringList> all;
        for (const KindTable& k : kindTables()) {
            QStringList items;
            for (const KindColumn& c : k.columns)
                if (c.editItem > 0) {
                    if (items.size() < c.editItem) items.resize(c.editItem);
                    items[c.editItem - 1] = QString::fromUtf8(c.name);
                }
            all.push_back(items);
        }
        return all;
    }();
    // The reference stays valid for the program's life, since the lists are a function-local
    // static.
    return lists[static_cast<std::size_t>(kind)];
}

std::optional<QVariant> modifiedValue(TestKind kind, const QString& column, const QString& text) {
    // Only offered columns convert. An offered column that kindColumn does not find also ends at
    // the final nullopt.
    if (!modifiableColumns(kind).contains(column)) return std::nullopt;
    if (const KindColumn* c = kindColumn(kind, column)) {
        switch (c->type) {
            case LocalColumnType::Text:
                return QVariant(text);
            case LocalColumnType::Number: {
                const auto d = toDouble(text);
                if (!d) return std::nullopt;
                return QVariant(*d);
            }
            case LocalColumnType::Date: {
                const QString d = storedDateText(text);
                if (d.isEmpty()) return std::nullopt;
                return QVariant(d);
            }
            // Trimmed and compared case-insensitively: " yes " gives 1, "NO" gives 0, and "2"
            // gives nullopt.
            case LocalColumnType::YesNo: {
                const QString t = text.trimmed();
                for (const char* yes : {"True", "Yes", "是", "1"})
                    if (t.compare(QString::fromUtf8(yes), Qt::CaseInsensitive) == 0) return QVariant(1);
                for (const char* no : {"False", "No", "否", "0"})
                    if (t.compare(QString::fromUtf8(no), Qt::CaseInsensitive) == 0) return QVariant(0);
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

namespace {

// The columns the shown span is made of (the fields displaySpan adds up).
bool spanColumn(TestKind kind, const QString& column) {
    // Any kind other than TV and leakage, electrolyte included, reaches the spark delay and first
    // spark time test after the switch.
    const KindColumn* c = kindColumn(kind, column);
    if (!c) return false;
    switch (kind) {
        case TestKind::TV:
            return c->field == Field::RiseTime || c->field == Field::DelayTime;
        case TestKind::Leakage:
            return c->field == Field::LeakageTestTime;
        case TestKind::Electrolyte:
            break;
    }
    return c->field == Field::SparkDelay || c->field == Field::Spark1Time;
}

// Matches any of the three judgement fields, whatever the kind.
bool judgementColumn(TestKind kind, const QString& column) {
    const KindColumn* c = kindColumn(kind, column);
    return c && (c->field == Field::TvJudgement || c->field == Field::LeakageJudgement ||
                 c->field == Field::ElecJudgement);
}

}  // namespace

std::optional<QString> modificationRefusal(const StoredRecord& record, const QString& column,
                                           const QVariant& value) {
    const auto refused = [&](const QString& why) {
        return uiText(QStringLiteral("记录 %1 未修改：%2")).arg(record.name, why);
    };
    const auto outOfRange = [&](double low, double high) {
        return refused(uiText(QStringLiteral("%1的范围是%2，请重新输入！"))
                           .arg(uiText(column), uiText(QStringLiteral("%1～%2")).arg(shortestText(low), shortestText(high))));
    };
    // Judgements are checked before any range, by exact match with no trimming, so " 合格" is
    // refused.
    if (judgementColumn(record.kind, column)) {
        const QString t = value.toString();
        if (t == u"合格" || t == u"不合格" || t == u"待定") return std::nullopt;
        return refused(uiText(QStringLiteral("%1只能是“合格”、“不合格”或“待定”")).arg(uiText(column)));
    }
    // A parameter column keeps the range of the console entry it was saved from.
    std::optional<double> low, high;
    const KindColumn* c = kindColumn(record.kind, column);
    // Only columns taken from a numeric console field get that field's bounds. Other columns start
    // unbounded.
    if (c && c->source == ColumnSource::Field && fieldSpec(c->field).entry == FieldEntry::Numeric) {
        low = fieldSpec(c->field).low;
        high = fieldSpec(c->field).high;
    }
    // A value that is not a number reads as 0 here.
    const double v = value.toDouble();
    if (spanColumn(record.kind, column)) {
        // The span with the new value, and what the other columns add to it.
        StoredRecord changed = record;
        changed.values.insert(column, value);
        ConsoleState filled;
        fillRecordFields(filled, 0, changed);
        const int span = displaySpan(filled, 0, record.kind);
        // The new value's own share of the span. For example, a span of 50 with a value of 20
        // leaves 30 to the other columns.
        const int own = toInt16(shortestText(v)).value;
        const int others = span - own;
        // These bounds keep the span between 1 and the samples held. With others = 30, the low is
        // max(-29, 0) = 0. With 400 volts samples, and kLastSample not smaller, the high is 400 -
        // 30 = 370.
        const double curveLow = std::max(1 - others, 0);
        const double curveHigh = std::min<double>(double(record.volts.size()), double(kLastSample)) - others;
        low = low ? std::max(*low, curveLow) : curveLow;
        high = high ? std::min(*high, curveHigh) : curveHigh;
        // A record that cannot be displayed with the change is refused as out of range. The shown
        // upper bound is raised to the lower one when the interval is empty.
        if (!recordDisplayable(changed, nullptr) || v < *low || v > *high) return outOfRange(*low, std::max(*low, *high));
        return std::nullopt;
    }
    // Outside span columns, a range is enforced only when the field gave both bounds.
    if (low && high && (v < *low || v > *high)) return outOfRange(*low, *high);
    return std::nullopt;
}

}  // namespace varnot
