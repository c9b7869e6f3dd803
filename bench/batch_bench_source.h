// The batch source of a benchmark: a SQLite ODBC file in a scratch folder, registered as "result"
// and holding the store's tables, and a connection straight to the file for a fixture that fills
// it in one transaction.
#pragma once

#include "bench_scratch.h"
#include "storage/batch_store.h"
#include "storage/odbc_source.h"
#include "storage/sql_support.h"

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace varnot::bench {


inline BatchStore source() { return BatchStore(QStringLiteral("result;UID=sa;Password=;")); }

// Registers the source and makes its tables; a connection to the file for the fixture, open and in
// a transaction, or null (the reason printed).
inline std::unique_ptr<ScopedConnection> batchFile() {
    const QString file = scratch().filePath(QStringLiteral("result.db"));
    if (!testing::registerSources(testing::sqliteSource(QStringLiteral("result"), file))) {
        std::fprintf(stderr, "fixture: cannot write the ODBC data source\n");
        return nullptr;
    }
    if (const QString e = source().ensureSchema(); !e.isEmpty()) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(e));
        return nullptr;
    }
    auto conn = std::make_unique<ScopedConnection>(QStringLiteral("QSQLITE"), file);
    if (!conn->open() || !conn->db().transaction()) return nullptr;
    return conn;
}

}  // namespace varnot::bench
