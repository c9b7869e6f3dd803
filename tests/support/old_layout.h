// A local test database as earlier versions of the console wrote it: the parameter table, and a
// curve table of its own for each stored test (vi_order, 测试编号, 电压, 电流) with its index on
// vi_order. Used to check that such files stay readable and move to the shared curve table whole.
#pragma once

#include "storage/local_records.h"
#include "storage/sql_support.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <vector>

namespace varnot::testing {

// Writes `tests` into `path` in the older layout, in one transaction; empty on success. The file
// is created when missing.
inline QString writeOldLayout(const QString& path, const std::vector<StoredTest>& tests) {
    static int n = 0;
    const QString name = QStringLiteral("old-layout-%1").arg(++n);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) return db.lastError().text();
        QSqlQuery q(db);
        const auto run = [&](const QString& sql) {
            if (error.isEmpty() && !q.exec(sql)) error = sql + QStringLiteral(": ") + q.lastError().text();
        };
        run(QStringLiteral("PRAGMA synchronous = OFF"));
        run(QStringLiteral("BEGIN"));
        for (TestKind kind : {TestKind::TV, TestKind::Leakage, TestKind::Electrolyte}) {
            bool used = false;
            for (const StoredTest& t : tests) used = used || t.kind == kind;
            if (!used) continue;
            QStringList cols;
            for (const LocalColumn& c : parameterColumns(kind))
                cols << quoteIdentifier(c.name) + (c.type == LocalColumnType::Number  ? QStringLiteral(" REAL")
                                                   : c.type == LocalColumnType::YesNo ? QStringLiteral(" INTEGER")
                                                                                      : QStringLiteral(" TEXT"));
            run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                    .arg(quoteIdentifier(parameterTable(kind)), cols.join(QStringLiteral(", "))));
        }
        for (const StoredTest& t : tests) {
            if (!error.isEmpty()) break;
            const QString table = quoteIdentifier(t.recordName);
            QStringList names, marks;
            for (const LocalColumn& c : parameterColumns(t.kind)) {
                names << quoteIdentifier(c.name);
                marks << QStringLiteral("?");
            }
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoteIdentifier(parameterTable(t.kind)), names.join(u','), marks.join(u',')));
            for (const LocalColumn& c : parameterColumns(t.kind))
                q.addBindValue(c.name == QString::fromUtf8(kRecordNameColumn) ? QVariant(t.recordName)
                                                                              : t.values.value(c.name));
            if (!q.exec()) error = q.lastError().text();
            run(QStringLiteral("CREATE TABLE %1 (vi_order SMALLINT, \"测试编号\" VARCHAR(20), \"电压\" REAL, \"电流\" REAL)")
                    .arg(table));
            run(QStringLiteral("CREATE INDEX %1 ON %2 (vi_order)").arg(quoteIdentifier(curveIndexName(t.recordName)), table));
            q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(table));
            for (std::size_t k = 0; error.isEmpty() && k < t.volts.size(); ++k) {
                q.bindValue(0, int(k + 1));
                q.bindValue(1, t.recordName);
                q.bindValue(2, double(t.volts[k]));
                q.bindValue(3, double(t.amps[k]));
                if (!q.exec()) error = q.lastError().text();
            }
        }
        run(QStringLiteral("COMMIT"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

}  // namespace varnot::testing
