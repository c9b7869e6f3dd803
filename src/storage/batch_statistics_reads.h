// What the batch statistics read from the batch store: the foil grades (规格) to choose from, and
// the sheets of one grade's batches made within a date range. Each is one statement with its
// values bound, on a connection of its own or on one the caller holds open. The sheet value is
// plain (QtCore only): the figures that are computed from it need no database.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QSqlDatabase;

namespace varnot {

class BatchStore;

// One stored sheet with the fields of its batch that the figures need (nullopt: NULL).
struct SheetRecord {
    QString serial;
    QString date;  // ProDate as stored, "yyyy/MM/dd"
    std::optional<double> vf;
    int number = 0;  // NumCurve: 1..3 before boiling, 4..6 the same positions after
    std::optional<double> tr, vt;
};

// The grades of the list table and those of stored batches, each once, in order.
QStringList statisticsSpecifications(const BatchStore& store, QString* error = nullptr);
// The same on a connection that is open already, the tables taken as they are.
QStringList statisticsSpecificationsOn(QSqlDatabase db, QString* error = nullptr);

struct SheetRecords {
    std::vector<SheetRecord> sheets;  // by date, serial and sheet number
    QString error;                    // the database's reason when the read failed
};

// The sheets of the batches of grade `spec` (trimmed, compared exactly) whose date lies between
// `from` and `to`, both days included.
SheetRecords readSheetRecords(const BatchStore& store, const QString& spec, QDate from, QDate to);
SheetRecords readSheetRecordsOn(QSqlDatabase db, const QString& spec, QDate from, QDate to);

}  // namespace varnot
