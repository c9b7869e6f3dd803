// The batch server at plant scale, on PostgreSQL through psqlODBC (VARNOT_PG_PORT, as
// scripts/bench starts it): 100 000 batches of six sheets (600 000 sheets and curves), ten foil
// grades (规格) over two years, with the tables and indexes the console makes. Goals:
//  - 打开 of a serial (the batch, its sheets and curves) <= 200 ms;
//  - the batch certificate (the batch read, laid out and written as PDF) <= 300 ms;
//  - the statistics' read of one grade over a year (some 5 000 batches) <= 500 ms.
// The fixture is written by the server itself (generate_series), in the bench's own schema.
#include "bench_scratch.h"
#include "report/certificate_layout.h"
#include "report/report_output.h"
#include "storage/batch_statistics_reads.h"
#include "storage/batch_sql.h"
#include "storage/batch_store.h"
#include "storage/odbc_source.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace varnot {
namespace {

// 100 000 batches give serials P000000 to P099999; with six sheets each, Part_Parameter and Curve
// get 600 000 rows apiece.
constexpr int kBatches = 100000;
// The number of curve columns filled in each Curve row.
constexpr int kCurveValues = 60;

using bench::scratch;

// This goes through the "result_scale" source that main registers on the "scale" schema, so every
// store made here reads the rows fill wrote.
BatchStore source() { return BatchStore(QStringLiteral("result_scale;UID=sa;Password=;")); }

// Pads to six digits, e.g. 42 -> "P000042". This is the same text the SQL builds with 'P' ||
// lpad(b::text, 6, '0'), so the benchmarks look up exactly the serials the server wrote.
QString serialOf(int b) { return QStringLiteral("P%1").arg(b, 6, 10, QChar(u'0')); }

// Dropping the four tables first lets a rerun on the same cluster start empty. ensureSchema then
// remakes the tables and their indexes before any row goes in.
bool fill() {
    BatchStore store = source();
    for (const char* t : {"Whole_Parameter", "Part_Parameter", "Curve", "Criterion"})
        store.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(t)));
    if (const QString e = store.ensureSchema(); !e.isEmpty()) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(e));
        return false;
    }
    QElapsedTimer made;
    made.start();
    // This builds the Curve column list and one value expression per column. For i = 2 the column
    // is curveColumn(2) and the value is "102 + k", so sheet k = 3 stores 105.
    QString values, columns;
    for (int i = 0; i < kCurveValues; ++i) {
        columns += QStringLiteral(", ") + batch_sql::curveColumn(i);
        values += QStringLiteral(", %1 + k").arg(100 + i);
    }
    // Whole_Parameter gets grade 'KDB-' || (b % 10) and a date b % 730 days after 2025-01-01; e.g.
    // b = 3 gives KDB-3 on 2025/01/04. The sheet and curve rows cross b with k = 1..6. In the
    // Curve statement the first arg fills %1 and %2 and the second fills %3. ANALYZE refreshes the
    // planner's statistics after the bulk insert.
    const QStringList steps = {
        QStringLiteral("INSERT INTO Whole_Parameter (SerNum, Speci, VF, NodeNum, ProDate, Pace, Conner) "
                       "SELECT 'P' || lpad(b::text, 6, '0'), 'KDB-' || (b % 10), 500, 0, "
                       "to_char(DATE '2025-01-01' + (b % 730), 'YYYY/MM/DD'), 1000, 'OQC' "
                       "FROM generate_series(0, %1) AS b")
            .arg(kBatches - 1),
        QStringLiteral("INSERT INTO Part_Parameter (SerNum, NumCurve, Tr, Vm, Vt) "
                       "SELECT 'P' || lpad(b::text, 6, '0'), k, 20 + (b + k) % 9, 530, 515 "
                       "FROM generate_series(0, %1) AS b, generate_series(1, 6) AS k")
            .arg(kBatches - 1),
        QStringLiteral("INSERT INTO Curve (SerNum, NumCurve%1) SELECT 'P' || lpad(b::text, 6, '0'), k%2 "
                       "FROM generate_series(0, %3) AS b, generate_series(1, 6) AS k")
            .arg(columns, values)
            .arg(kBatches - 1),
        QStringLiteral("ANALYZE")};
    // Only a status starting with 查询错误 counts as a failure; any other status passes.
    for (const QString& sql : steps)
        if (const auto r = store.run(sql); r.status.startsWith(QStringLiteral("查询错误"))) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(r.status));
            return false;
        }
    std::fprintf(stderr, "fixture: %d batches written by the server in %.1f s\n", kBatches, made.elapsed() / 1000.0);
    return true;
}

// The stride 7919 spreads the reads over the table: iterations 0, 1 and 2 open P000000, P007919
// and P015838. Every batch must come back with six curves.
void BM_OpenBatch(benchmark::State& state) {
    BatchStore store = source();
    int b = 0;
    for (auto _ : state) {
        const BatchContents c = store.loadBatch(serialOf((b++ * 7919) % kBatches));
        if (c.curves.size() != 6) {
            state.SkipWithError("a batch was not found whole");
            return;
        }
    }
}

// Each iteration reads a batch, lays out its certificate and writes it over the same PDF file,
// with a fixed company and date.
void BM_Certificate(benchmark::State& state) {
    BatchStore store = source();
    int b = 0;
    for (auto _ : state) {
        const BatchContents c = store.loadBatch(serialOf((b++ * 7919) % kBatches));
        const Certificate certificate = certificateOf(c, QStringLiteral("Varnot"), QDate(2026, 12, 13));
        if (!writePdf(scratch().filePath(QStringLiteral("certificate.pdf")), {layoutCertificate(certificate)})) {
            state.SkipWithError("the certificate was not written");
            return;
        }
    }
}

// KDB-3 in 2025 means b % 10 == 3 and b % 730 < 365, about 100 000 / 10 × 365 / 730 = 5 000
// batches. The counter records the sheets of the last iteration.
void BM_StatisticsOfAGradeOverAYear(benchmark::State& state) {
    const BatchStore store = source();
    std::size_t sheets = 0;
    for (auto _ : state) {
        const SheetRecords r = readSheetRecords(store, QStringLiteral("KDB-3"), QDate(2025, 1, 1), QDate(2025, 12, 31));
        if (!r.error.isEmpty()) {
            state.SkipWithError(qPrintable(r.error));
            return;
        }
        sheets = r.sheets.size();
    }
    state.counters["sheets"] = double(sheets);
}

}  // namespace
}  // namespace varnot

int main(int argc, char** argv) {
    // The offscreen platform lets QApplication run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace varnot;
    const QString port = QString::fromLocal8Bit(qgetenv("VARNOT_PG_PORT"));
    // Without a port the program exits with 0, so a run without PostgreSQL does not fail.
    if (port.isEmpty()) {
        std::fprintf(stderr, "note: VARNOT_PG_PORT is not set; the batch server benchmark needs PostgreSQL\n");
        return 0;
    }
    // The bench's own schema on the cluster, so the other benchmarks' tables stay apart.
    if (!testing::registerSources(testing::postgresSource(QStringLiteral("result_plain"), port))) return 1;
    // "result_plain" has no schema and exists only to create "scale". That schema must exist
    // before "result_scale" points at it and fill writes there. The result of run is not checked.
    BatchStore(QStringLiteral("result_plain;UID=sa;Password=;")).run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS scale"));
    if (!testing::registerSources(testing::postgresSource(QStringLiteral("result_scale"), port, QStringLiteral("scale"))))
        return 1;
    if (!fill()) return 1;
    // Iteration counts are fixed and times are wall-clock in milliseconds, since most of the work
    // happens in the server.
    benchmark::RegisterBenchmark("BatchScale/OpenBatch/100000", BM_OpenBatch)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
    benchmark::RegisterBenchmark("BatchScale/Certificate/100000", BM_Certificate)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    benchmark::RegisterBenchmark("BatchScale/StatisticsOfAGradeOverAYear/100000", BM_StatisticsOfAGradeOverAYear)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
