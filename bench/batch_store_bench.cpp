// The batch store at plant scale, on a SQLite ODBC file: 打开 of a serial (the batch, its sheets
// and curves) and the store of one sheet among 20 000 batches of six sheets with their curves, with
// the lookup indexes the console makes and without them (a database of an earlier console before
// its next connection). Goals: 打开 <= 200 ms.
#include "storage/batch_store.h"
#include "batch_bench_source.h"
#include "storage/odbc_source.h"
#include "storage/sql_support.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace varnot {
namespace {

using bench::source;

// 20 000 batches of six sheets give 120 000 sheet rows and 120 000 curve rows.
constexpr int kBatches = 20000;
constexpr int kCurveValues = 60;
// The production day passed to each storeSheet call.
const QDate kDay(2026, 12, 1);

// Pads to six digits, e.g. 7919 -> "P007919", matching the serials fill writes.
QString serialOf(int b) { return QStringLiteral("P%1").arg(b, 6, 10, QChar(u'0')); }

// The tables made by the store, then every batch, sheet and curve written straight into the file.
bool fill() {
    // batchFile registers the source, makes the schema and returns a connection already in a
    // transaction. The commit at the end writes every row at once. All batches share one grade and
    // one date.
    const std::unique_ptr<ScopedConnection> conn = bench::batchFile();
    if (!conn) return false;
    QSqlDatabase db = conn->db();
    QSqlQuery batch(db), sheet(db), curve(db);
    batch.prepare(QStringLiteral("INSERT INTO Whole_Parameter (SerNum, Speci, VF, NodeNum, ProDate, Pace, Conner) "
                                 "VALUES (?, 'KDB-520VF', 500, 0, '2026/12/01', 1000, 'OQC')"));
    sheet.prepare(QStringLiteral("INSERT INTO Part_Parameter (SerNum, NumCurve, Tr, Vm, Vt) VALUES (?, ?, 25, 530, 515)"));
    // The curve columns are quoted "0" to "59", giving 62 placeholders with SerNum and NumCurve.
    QString columns = QStringLiteral("SerNum, NumCurve"), marks = QStringLiteral("?, ?");
    for (int i = 0; i < kCurveValues; ++i) {
        columns += QStringLiteral(", \"%1\"").arg(i);
        marks += QStringLiteral(", ?");
    }
    curve.prepare(QStringLiteral("INSERT INTO Curve (%1) VALUES (%2)").arg(columns, marks));
    // addBindValue is positional, so each row binds SerNum, then NumCurve, then the 60 values in
    // column order.
    for (int b = 0; b < kBatches; ++b) {
        batch.addBindValue(serialOf(b));
        if (!batch.exec()) return false;
        for (int k = 1; k <= 6; ++k) {
            sheet.addBindValue(serialOf(b));
            sheet.addBindValue(k);
            curve.addBindValue(serialOf(b));
            curve.addBindValue(k);
            for (int i = 0; i < kCurveValues; ++i) curve.addBindValue(100.0 + i);
            // The error printed is the curve query's, even when the sheet insert is the one that
            // failed.
            if (!sheet.exec() || !curve.exec()) {
                std::fprintf(stderr, "fixture: %s\n", qPrintable(errorText(curve.lastError())));
                return false;
            }
        }
    }
    return db.commit();
}

// These are the store's lookup indexes. Dropping them through the ODBC source makes the file look
// like an earlier console's.
void dropIndexes() {
    for (const char* name : {"whole_parameter_upper_sernum", "part_parameter_upper_sernum", "curve_upper_sernum",
                             "whole_parameter_speci_prodate"})
        source().run(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(name)));
}

// range(0) picks the case. The unindexed run (Arg 0) is registered first; the indexed run then
// calls ensureSchema before timing, which the unindexed run skips. Only the last iteration's curve
// count is checked.
void BM_OpenBatch(benchmark::State& state) {
    const bool indexed = state.range(0) == 1;
    if (indexed) {
        if (const QString e = source().ensureSchema(); !e.isEmpty()) state.SkipWithError(qPrintable(e));
    } else {
        dropIndexes();
    }
    BatchStore store = source();
    int b = 0;
    std::size_t curves = 0;
    for (auto _ : state) {
        const BatchContents c = store.loadBatch(serialOf((b++ * 7919) % kBatches));
        curves = c.curves.size();
    }
    if (curves != 6) state.SkipWithError("a batch was not found whole");
}

// The session is opened once outside the timed loop. Each iteration stores sheet 2 of a strided
// batch already in the file, with 60 values of 300.
void BM_StoreSheet(benchmark::State& state) {
    BatchStore store = source();
    BatchSession session(store);  // makes the indexes, as every save does
    if (const QString e = session.open(); !e.isEmpty()) {
        state.SkipWithError(qPrintable(e));
        return;
    }
    const std::vector<float> values(std::size_t(kCurveValues), 300.0f);
    int b = 0;
    for (auto _ : state) {
        const BatchFields batch{serialOf((b++ * 7919) % kBatches), QStringLiteral("KDB-520VF"), QStringLiteral("500"),
                                {}, {}, {}, {}, {}, QStringLiteral("0")};
        SheetFields sheet{{}, {}, {}, QStringLiteral("25"), QStringLiteral("530"), QStringLiteral("515")};
        const StoreResult r = session.storeSheet(batch, 2, sheet, values, kDay);
        if (!r.ok()) state.SkipWithError(qPrintable(r.detail));
    }
}

}  // namespace
}  // namespace varnot

// QCoreApplication is enough because nothing here paints. The fixture is built before any
// benchmark is registered, and a failure returns 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using namespace varnot;
    if (!fill()) return 1;
    benchmark::RegisterBenchmark("OpenBatch/20000batches/withoutIndexes", BM_OpenBatch)
        ->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("OpenBatch/20000batches/withIndexes", BM_OpenBatch)
        ->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    benchmark::RegisterBenchmark("StoreSheet/20000batches", BM_StoreSheet)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
