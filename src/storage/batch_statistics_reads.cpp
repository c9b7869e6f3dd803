/*
 * Reads two things for the batch statistics, each with one statement: the grades to choose from,
 * and one grade's sheets within a date range. Each public read comes in two forms. The plain form
 * opens its own connection, makes sure of the tables and hands over to its `On` form. The `On`
 * form runs on a connection the caller already holds, taking the tables as they are. A failed read
 * leaves the result empty and puts the database's reason in the error.
 */
#include "storage/batch_statistics_reads.h"

#include "common/text_number.h"
#include "storage/batch_sql.h"
#include "storage/batch_store.h"
#include "storage/sql_support.h"

#include <QSqlQuery>

namespace varnot {

using namespace batch_sql;

namespace {

// A connection with the tables made sure of, as every batch screen operation has; empty error
// when it is ready.
QString openScreen(ScopedConnection& conn) {
    // On an open failure the driver's reason is returned and the tables are not touched.
    if (!conn.open()) return conn.errorText();
    return BatchStore::ensureSchemaOn(conn.db());
}

std::optional<double> number(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional(d) : std::nullopt;
}

}  // namespace

// An open or schema failure sets `error` and returns an empty list without running the query.
QStringList statisticsSpecifications(const BatchStore& store, QString* error) {
    ScopedConnection conn(kOdbc, store.connectionText(), BatchStore::connectOptions(store.timeoutSeconds()));
    if (QString e = openScreen(conn); !e.isEmpty()) {
        if (error) *error = e;
        return {};
    }
    return statisticsSpecificationsOn(conn.db(), error);
}

QStringList statisticsSpecificationsOn(QSqlDatabase db, QString* error) {
    QStringList specs;
    QString e;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // UNION keeps each grade once, ORDER BY 1 sorts the merged list, and NULL grades of stored
    // batches are left out.
    if (query.exec(QStringLiteral("SELECT Speci FROM Criterion UNION SELECT Speci FROM Whole_Parameter "
                                  "WHERE Speci IS NOT NULL ORDER BY 1"))) {
        while (query.next()) specs << query.value(0).toString();
    } else {
        e = failure(query);
    }
    if (error) *error = e;
    // On failure the list is empty even if rows were fetched.
    return e.isEmpty() ? specs : QStringList();
}

SheetRecords readSheetRecords(const BatchStore& store, const QString& spec, QDate from, QDate to) {
    ScopedConnection conn(kOdbc, store.connectionText(), BatchStore::connectOptions(store.timeoutSeconds()));
    if (QString e = openScreen(conn); !e.isEmpty()) {
        SheetRecords out;
        out.error = e;
        return out;
    }
    return readSheetRecordsOn(conn.db(), spec, from, to);
}

SheetRecords readSheetRecordsOn(QSqlDatabase db, const QString& spec, QDate from, QDate to) {
    SheetRecords out;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Every figure is read as a plain double.
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // One row a batch: its sheets side by side (Tr 1..6, TV 1..6) and which of them are stored,
    // as bits; far fewer rows to fetch than one a sheet. Dates are stored as "yyyy/mm/dd" text,
    // whose order is the order of the days.
    QString sheets, present;
    for (const char* column : {"Tr", "Vt"})
        for (int k = 1; k <= 6; ++k)
            sheets += QStringLiteral(", MAX(CASE WHEN p.NumCurve = %1 THEN p.%2 END)")
                          .arg(k)
                          .arg(QString::fromLatin1(column));
    // present becomes " WHEN 1 THEN 1 WHEN 2 THEN 2 ... WHEN 6 THEN 32", one bit for each sheet. A
    // batch with sheets 1, 2 and 4 stored sums to 1+2+8 = 11.
    for (int k = 1; k <= 6; ++k) present += QStringLiteral(" WHEN %1 THEN %2").arg(k).arg(1 << (k - 1));
    const QString sql = QStringLiteral(
                            "SELECT w.SerNum, w.ProDate, w.VF, SUM(CASE p.NumCurve%1 ELSE 0 END)%2 "
                            "FROM Whole_Parameter w JOIN Part_Parameter p ON UPPER(p.SerNum) = UPPER(w.SerNum) "
                            "WHERE w.Speci = ? AND w.ProDate >= ? AND w.ProDate <= ? "
                            "GROUP BY w.SerNum, w.ProDate, w.VF ORDER BY w.ProDate, w.SerNum")
                            .arg(present, sheets);
    if (!execBound(query, sql,
                   {spec.trimmed(), formatDate(from, u"yyyy/mm/dd"), formatDate(to, u"yyyy/mm/dd")})) {
        out.error = failure(query);
        return out;
    }
    out.sheets.reserve(1024);
    // The columns are 0 serial, 1 date, 2 VF and 3 the bit sum, then 4..9 Tr and 10..15 Vt for
    // sheets 1..6. For k = 1 that means value(4) and value(10).
    while (query.next()) {
        const QString serial = query.value(0).toString();
        const QString date = query.value(1).toString();
        const std::optional<double> vf = number(query.value(2));
        const int stored = query.value(3).toInt();
        for (int k = 1; k <= 6; ++k) {
            // A sheet whose bit is clear has no row, so its NULL Tr and Vt produce no record.
            if (!(stored & (1 << (k - 1)))) continue;
            out.sheets.push_back(
                {serial, date, vf, k, number(query.value(3 + k)), number(query.value(9 + k))});
        }
    }
    // A fetch that fails partway returns no sheets at all, not a partial list.
    if (query.lastError().isValid()) {
        out.error = failure(query);
        out.sheets.clear();
    }
    return out;
}

}  // namespace varnot
