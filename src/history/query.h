// The history query: which kinds, condition columns and operators the operator chooses from, the
// statement text shown for a query (`Qstr`), and the condition it stands for, whose column comes
// only from the fixed lists (the store builds and runs the statement).
#pragma once

#include "common/channel.h"
#include "storage/local_history.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnot {

// "TV测试", "漏电流测试", "电解液测试", in the order of the kind list.
const QStringList& historyKindNames();
std::optional<TestKind> historyKindOf(const QString& name);
// The six condition columns of a kind: three number columns, two text columns, the date column.
const QStringList& conditionColumns(TestKind kind);
// ">", "<", "介于", "=".
const QStringList& historyOperators();
inline const QString kBetween = QStringLiteral("介于");
// The grid's header texts: the kind's parameter columns in grid order.
QStringList gridColumns(TestKind kind);

// What the operator asked for: a kind, a column by its name, an operator and the typed values.
struct HistoryQuery {
    TestKind kind = TestKind::TV;
    QString column;
    QString op;
    QString value1, value2;
};

// The statement text the query stands for, with the values as typed; shown to the operator, never
// run.
QString qstr(const HistoryQuery& q);
// The statement as the window shows it, in the console's language: the statement text in Chinese,
// the same condition in words in English ("TV tests where Formation voltage > 100").
QString shownStatement(const HistoryQuery& q);

// The condition the query stands for, as a value for the store (which binds the values, never
// splicing them into a statement): a text column compared for equality without regard to case
// whatever the operator, a number or date column by the operator chosen, with the typed values as
// the column stores them. Nullopt when the query cannot match anything: a column the kind's table
// does not have, or a value its column cannot hold (a number column given a text that is not a
// number, a date column given a text that is not a yyyy-mm-dd or yyyy/mm/dd date).
std::optional<LocalCondition> queryCondition(const HistoryQuery& q);

// A date as typed ("2009-09-01", "2009/9/1"), as the text the databases store; empty when it is
// not a date.
QString storedDateText(const QString& typed);

}  // namespace varnot
