// Reading the batch store without ever writing to it: a connection that refuses every write, and
// the batch list a reader searches. The tables are taken as they are; nothing is made or altered.
#pragma once

#include "storage/batch_store.h"
#include "storage/sql_support.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

namespace varnot {

// The connection text of a source opened so that it cannot write: a SQLite database file is
// opened read-only (its file named in the text, so a source that names a missing file fails
// instead of making one). A server's text is left as it is: a server is read through a role that
// may only read (see the README). Empty with `error` set when the source cannot be reached.
QString readOnlyConnectionText(const QString& connectionText, int timeoutSeconds, QString* error);

// Opens a connection on a read-only text and makes its session refuse writes as well: SQLite's
// query_only, PostgreSQL's read-only transactions and a statement time-out. Null, with `error`
// set, when it cannot be opened.
std::unique_ptr<ScopedConnection> openReadOnly(const QString& readOnlyText, int timeoutSeconds, QString* error);

struct BatchSearch {
    QString serial;  // part of the serial, letters of either case, '%' and '_' matching themselves
    QString spec;    // the grade (规格) exactly; empty: any
    QDate from, to;  // the production dates, both days included; invalid: open
    int offset = 0;
    int limit = 50;
};

struct BatchListRow {
    QString serial, spec, vf, date, line, iq;
    int sheets = 0;  // sheets stored
};

struct BatchList {
    std::vector<BatchListRow> rows;  // newest first (date, then serial, descending)
    bool more = false;               // batches beyond the last one asked for
    QString error;
};

BatchList searchBatches(QSqlDatabase db, const BatchSearch& search);

}  // namespace varnot
