// Batch statistics over 10 000 batches of six sheets in a SQLite ODBC source: the time from 查询
// to the drawn charts (goal <= 500 ms), the read of the 60 000 sheets alone, the figures alone
// and the four chart images alone.
#include "statistics/batch_statistics.h"
#include "statistics/chart_image.h"
#include "storage/batch_statistics_reads.h"
#include "statistics/statistics_window.h"
#include "batch_bench_source.h"
#include "storage/odbc_source.h"
#include "storage/sql_support.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace varnot {
namespace {

using bench::source;

constexpr int kBatches = 10000;
const QString kGrade = QStringLiteral("KDB-520VF");
// With kLastDay it spans the whole fixture: batch b is dated kFirstDay plus b*365/kBatches days,
// so the last batch, 9999, lands on day 364, which is 2026-12-31, and every batch falls inside the
// queried range.
const QDate kFirstDay(2026, 1, 1);
const QDate kLastDay(2026, 12, 31);

// The tables made by the store, then kBatches batches and their six sheets written straight into
// the file in one transaction (the curves are left out: the statistics never read them).
bool fill() {
    // A null connection means the file could not be prepared, and main then exits with 1 before
    // any benchmark runs.
    const std::unique_ptr<ScopedConnection> conn = bench::batchFile();
    if (!conn) return false;
    QSqlDatabase db = conn->db();
    QSqlQuery batch(db), sheet(db);
    // Only SerNum, Speci and ProDate are bound per row, in that order; the other columns are the
    // same in every batch.
    batch.prepare(
        QStringLiteral("INSERT INTO Whole_Parameter (SerNum, Speci, VF, NodeNum, ProDate, Pace, Conner) "
                       "VALUES (?, ?, 500, 0, ?, 1000, 'OQC')"));
    sheet.prepare(
        QStringLiteral("INSERT INTO Part_Parameter (SerNum, NumCurve, Tr, Vm, Vt) VALUES (?, ?, ?, ?, ?)"));
    // A fixed seed writes the same figures on every run, so timings and the printed fail share can
    // be compared between runs.
    QRandomGenerator random(17);
    for (int b = 0; b < kBatches; ++b) {
        // Zero-padded to five digits, so the serials run from B00000 to B09999 and each one is
        // distinct.
        const QString serial = QStringLiteral("B%1").arg(b, 5, 10, QChar(u'0'));
        batch.addBindValue(serial);
        batch.addBindValue(kGrade);
        batch.addBindValue(kFirstDay.addDays(b * 365 / kBatches).toString(QStringLiteral("yyyy/MM/dd")));
        if (!batch.exec()) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(errorText(batch.lastError())));
            return false;
        }
        for (int k = 1; k <= 6; ++k) {
            // Sheets 1 to 3 get Tr in [22, 28) and sheets 4 to 6 in [24, 30), because
            // generateDouble is in [0, 1); the value is stored to one decimal.
            const double tr = 25 + (k > 3 ? 2 : 0) + (random.generateDouble() * 6 - 3);
            // Vt lies in [495, 535). Vm is stored as Vt + 10 without rounding, while Vt itself is
            // rounded to one decimal.
            const double vt = 515 + (random.generateDouble() * 40 - 20);
            sheet.addBindValue(serial);
            sheet.addBindValue(k);
            sheet.addBindValue(std::round(tr * 10) / 10);
            sheet.addBindValue(vt + 10);
            sheet.addBindValue(std::round(vt * 10) / 10);
            if (!sheet.exec()) {
                std::fprintf(stderr, "fixture: %s\n", qPrintable(errorText(sheet.lastError())));
                return false;
            }
        }
    }
    return db.commit();
}

// 查询 in the window over every batch: read, figures, the four charts drawn and the window's
// chart view painted.
void BM_QueryToDrawnChart(benchmark::State& state) {
    // The prompter keeps every prompt the window shows; any prompt fails the benchmark in the
    // check after the loop.
    testing::ScriptedPrompter prompter;
    StatisticsWindow window(
        {[] { return source(); }, [] { return QStringLiteral("28"); }, [] { return kLastDay; }}, prompter);
    window.findChild<QComboBox*>(QStringLiteral("spec"))->setCurrentText(kGrade);
    window.findChild<QDateEdit*>(QStringLiteral("dateFrom"))->setDate(kFirstDay);
    window.findChild<QDateEdit*>(QStringLiteral("dateTo"))->setDate(kLastDay);
    window.show();
    // The first show and paint are done here, so they stay out of the timed loop.
    QApplication::processEvents();
    for (auto _ : state) {
        // The sheets are read on the window's own thread; the charts follow their answer.
        window.runQuery();
        while (window.reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // repaint paints at once, so the drawing of the chart view is counted inside the
        // iteration.
        window.chartView()->repaint();
    }
    // The result is checked only after the loop so that the check itself is not timed.
    if (!prompter.shown.empty() || window.statistics().serials.size() != kBatches) {
        state.SkipWithError("the query did not find every batch");
        return;
    }
    state.counters["batches"] = double(window.statistics().serials.size());
    state.counters["sheets"] = window.statistics().sheets;
    state.counters["failShare%"] = 100 * window.statistics().fails.share();
}

void BM_ReadSheets(benchmark::State& state) {
    const BatchStore store = source();
    std::size_t n = 0;
    // n keeps the count from the last iteration and is reported as a counter.
    for (auto _ : state) n = readSheetRecords(store, kGrade, kFirstDay, kLastDay).sheets.size();
    state.counters["sheets"] = double(n);
}

void BM_Figures(benchmark::State& state) {
    // The sheets are read once before the loop, so only batchStatistics is timed.
    const SheetRecords read = readSheetRecords(source(), kGrade, kFirstDay, kLastDay);
    for (auto _ : state) benchmark::DoNotOptimize(batchStatistics(read.sheets, 28.0));
}

void BM_DrawCharts(benchmark::State& state) {
    const SheetRecords read = readSheetRecords(source(), kGrade, kFirstDay, kLastDay);
    // Two chart kinds over the tr and tv charts give the four images timed in each iteration.
    const BatchStatistics s = batchStatistics(read.sheets, 28.0);
    for (auto _ : state)
        for (ChartKind kind : {ChartKind::Means, ChartKind::Ranges})
            for (const XbarRChart* c : {&s.tr, &s.tv})
                benchmark::DoNotOptimize(
                    chartImage(*c, kind, s.serials, QStringLiteral("Tr"), StatisticsWindow::chartSize()));
}

}  // namespace
}  // namespace varnot

int main(int argc, char** argv) {
    // A platform already set by the caller is kept; otherwise offscreen lets the windows paint
    // without a display. It must be set before QApplication is made.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    using namespace varnot;
    // The fixture is written once, before any benchmark is registered.
    if (!fill()) return 1;
    benchmark::RegisterBenchmark("QueryToDrawnChart/10000batches", BM_QueryToDrawnChart)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("ReadSheets/60000", BM_ReadSheets)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("Figures/10000batches", BM_Figures)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DrawCharts/4x10000", BM_DrawCharts)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
