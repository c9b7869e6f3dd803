/*
 * Turns the kinds table into the choices of the history query and turns a chosen query into text
 * and into a store condition. Kind names and per-kind condition lists are built once, on first
 * use, from `kindTables()` in its order, so a kind's position there is its `TestKind` value. Items
 * at indices 3 and 4 are text columns, always compared for equality. Index 5, or the date column's
 * name, is handled as a date, and every other column as a number. `qstr` and `shownStatement` only
 * produce text for display, while `queryCondition` produces the typed condition the store runs.
 */
#include "history/query.h"

#include "common/text_number.h"
#include "run/kind_table.h"
#include "storage/local_records.h"
#include "ui_text/ui_text.h"

#include <QDate>

#include <vector>

namespace varnot {

namespace {

const QString kDateName = QString::fromUtf8(kDateColumn);

// Items 4 and 5 of each list are text columns, item 6 the date column.
constexpr int kFirstTextItem = 3, kDateItem = 5;

// A column missing from the list gives -1, which is neither a text item nor the date item.
int itemOf(TestKind kind, const QString& column) {
    return int(conditionColumns(kind).indexOf(column));
}

bool isTextItem(TestKind kind, const QString& column) {
    const int i = itemOf(kind, column);
    return i >= kFirstTextItem && i < kDateItem;
}

bool isDateItem(TestKind kind, const QString& column) {
    // Matching the date column by name as well keeps it a date wherever the table placed it.
    return itemOf(kind, column) == kDateItem || column == kDateName;
}

std::optional<ColumnType> columnType(TestKind kind, const QString& column) {
    if (const KindColumn* c = kindColumn(kind, column)) return c->type;
    return std::nullopt;
}

// The comparison operators as they reach the statement; "介于" is handled apart.
bool isComparison(const QString& op) {
    return op == u">" || op == u"<" || op == u"=";
}

}  // namespace

const QStringList& historyKindNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const KindTable& k : kindTables()) out << QString::fromUtf8(k.name);
        return out;
    }();
    return names;
}

std::optional<TestKind> historyKindOf(const QString& name) {
    const qsizetype i = historyKindNames().indexOf(name);
    if (i < 0) return std::nullopt;
    // The position in the list becomes the enum value. This holds only while the names keep the
    // order of `kindTables()`.
    return static_cast<TestKind>(i);
}

const QStringList& conditionColumns(TestKind kind) {
    // The columns the kinds table offers, at their items.
    static const auto lists = [] {
        std::vector<QStringList> all;
        for (const KindTable& k : kindTables()) {
            // There are six slots, and `condition` counts from 1: condition 4 lands at index 3, a
            // text item. A slot no column claims stays an empty string.
            QStringList items(kDateItem + 1);
            for (const KindColumn& c : k.columns)
                if (c.condition > 0) items[c.condition - 1] = QString::fromUtf8(c.name);
            if (k.unmatchedCondition > 0) items[k.unmatchedCondition - 1] = QString::fromUtf8(k.unmatchedConditionName);
            all.push_back(items);
        }
        return all;
    }();
    return lists[static_cast<std::size_t>(kind)];
}

const QStringList& historyOperators() {
    static const QStringList ops = {QStringLiteral(">"), QStringLiteral("<"), kBetween, QStringLiteral("=")};
    return ops;
}

QStringList gridColumns(TestKind kind) {
    QStringList names;
    for (const LocalColumn& c : parameterColumns(kind)) names << c.name;
    return names;
}

QString qstr(const HistoryQuery& q) {
    const QString head =
        QStringLiteral("select * from ") + parameterTable(q.kind) + QStringLiteral(" where ");
    // For a text column, the operator and the second value play no part.
    if (isTextItem(q.kind, q.column)) return head + q.column + QStringLiteral("='") + q.value1 + u'\'';
    if (isDateItem(q.kind, q.column)) {
        if (q.op == kBetween)
            return head + QStringLiteral("%1 between #%2# AND #%3#").arg(kDateName, q.value1, q.value2);
        return head + kDateName + q.op + u'#' + q.value1 + u'#';
    }
    if (q.op == kBetween)
        return head + q.column + QStringLiteral(" between ") + q.value1 + QStringLiteral(" AND ") + q.value2;
    return head + q.column + q.op + q.value1;
}

QString shownStatement(const HistoryQuery& q) {
    if (uiLanguage() != UiLanguage::English) return qstr(q);
    // The kind as its list names it, in the plural: "TV test" -> "TV tests".
    const QString head = uiText(historyKindNames().value(int(q.kind))) + QStringLiteral("s where ") +
                         uiText(isDateItem(q.kind, q.column) ? kDateName : q.column);
    // A text column is looked up by equality whatever the operator.
    if (isTextItem(q.kind, q.column)) return head + QStringLiteral(" = \"") + q.value1 + u'"';
    if (q.op == kBetween) return head + QStringLiteral(" between ") + q.value1 + QStringLiteral(" and ") + q.value2;
    return head + u' ' + q.op + u' ' + q.value1;
}

QString storedDateText(const QString& typed) {
    const QString s = typed.trimmed();
    // The hyphen format is tried first, then the slash format. "2009/9/1" fails the first and
    // passes the second, giving "2009-09-01".
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-M-d"));
    if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("yyyy/M/d"));
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

std::optional<LocalCondition> queryCondition(const HistoryQuery& q) {
    const auto type = columnType(q.kind, q.column);
    // The column must both exist in the kind's table and appear in its condition list.
    if (!type || !conditionColumns(q.kind).contains(q.column)) return std::nullopt;

    // A text column is compared for equality whatever the operator, and without regard to case
    // ("a7hl" finds A7HL), as record names are looked up.
    if (isTextItem(q.kind, q.column)) {
        // A text item whose column is stored as something other than text cannot match anything.
        if (*type != LocalColumnType::Text) return std::nullopt;
        return LocalCondition{q.column, Comparison::SameText, q.value1, {}};
    }
    // For number and date columns, only the four listed operators are accepted.
    if (q.op != kBetween && !isComparison(q.op)) return std::nullopt;

    // Dates are stored as yyyy-mm-dd texts, which order as the dates do.
    const auto value = [&](const QString& typed) -> QVariant {
        if (*type == LocalColumnType::Date) {
            const QString d = storedDateText(typed);
            return d.isEmpty() ? QVariant() : QVariant(d);
        }
        // Any other column type yields an invalid value, so the query gives nullopt.
        if (*type != LocalColumnType::Number) return {};
        const auto n = toDouble(typed);
        return n ? QVariant(*n) : QVariant();
    };
    const QVariant v1 = value(q.value1);
    // "abc" typed for a number column gives no double and an invalid value, so the query gives
    // nullopt.
    if (!v1.isValid()) return std::nullopt;
    if (q.op == kBetween) {
        const QVariant v2 = value(q.value2);
        if (!v2.isValid()) return std::nullopt;
        return LocalCondition{q.column, Comparison::Between, v1, v2};
    }
    // By this point the operator is one of ">", "<" or "=", so anything not ">" or "<" is "=".
    const Comparison op = q.op == u">" ? Comparison::Greater : q.op == u"<" ? Comparison::Less : Comparison::Equal;
    return LocalCondition{q.column, op, v1, {}};
}

}  // namespace varnot
