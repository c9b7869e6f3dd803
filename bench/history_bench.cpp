// History window timings over a TV database of 100 000 stored tests:
//  - a query matching all of them, to its first screen of rows (goal <= 100 ms), on the model and
//    through the grid painting that screen;
//  - a query matching 100 of them (goal <= 20 ms), every row read.
// The file holds parameter rows only. Whole tests at plant scale (a new connection's first screen,
// displaying a 6000-sample test, deleting, saving, the older layout and its move) are
// local_scale_bench's.
#include "bench_scratch.h"
#include "local_bench_tests.h"
#include "history/record_display.h"
#include "history/record_grid.h"
#include "storage/sql_support.h"
#include "storage/local_records.h"

#include <QApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace varnot {
namespace {

constexpr int kStored = 100000;
constexpr int kScreenRows = 40;

using bench::scratch;

StoredTest tvTest(int i, int samples) { return bench::tvTest(QStringLiteral("T%1HL").arg(i), i, samples); }

// kStored parameter rows, written in one transaction with the layout a save leaves (the first
// test saved through the store makes the tables). The curves are left out: a query reads the
// parameter table only.
QString bigDatabase() {
    static QString folder;
    if (!folder.isEmpty()) return folder;
    folder = scratch().filePath(QStringLiteral("big"));
    LocalRecords dbs(folder);
    if (QString e = dbs.save(tvTest(0, 3)); !e.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(e));
    ScopedConnection conn(QStringLiteral("QSQLITE"), dbs.filePath(TestKind::TV));
    if (!conn.open()) return folder;
    QSqlDatabase db = conn.db();
    db.transaction();
    {
        QStringList names, marks;
        for (const LocalColumn& c : parameterColumns(TestKind::TV)) {
            names << quoteIdentifier(c.name);
            marks << QStringLiteral("?");
        }
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdentifier(parameterTable(TestKind::TV)), names.join(u','), marks.join(u',')));
        for (int i = 1; i < kStored; ++i) {
            const StoredTest t = tvTest(i, 0);
            int k = 0;
            for (const LocalColumn& c : parameterColumns(TestKind::TV)) {
                QVariant v = c.name == u"测试编号" ? QVariant(t.recordName) : t.values.value(c.name);
                if (c.type == LocalColumnType::Date && v.isValid()) v = v.toDate().toString(Qt::ISODate);
                if (c.type == LocalColumnType::YesNo && v.isValid()) v = v.toBool() ? 1 : 0;
                q.bindValue(k++, v);
            }
            if (!q.exec()) {
                std::fprintf(stderr, "fixture: %s\n", qPrintable(errorText(q.lastError())));
                break;
            }
        }
    }
    db.commit();
    return folder;
}

HistoryQuery allMatching() {
    return {TestKind::TV, QStringLiteral("化成电压"), QStringLiteral(">"), QStringLiteral("0"), {}};
}
HistoryQuery hundredMatching() {
    return {TestKind::TV, QStringLiteral("升压时间"), QStringLiteral("="), QStringLiteral("7"), {}};
}

// Reads every cell of the model's first `rows` rows as the grid would show them.
void readRows(const RecordGridModel& model, int rows) {
    for (int r = 0; r < std::min(rows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.index(r, c).data());
}

void run(benchmark::State& state, RecordGridModel& model, const HistoryQuery& q, qint64 expected) {
    const auto found = model.run(q);
    if (!found || *found != expected) state.SkipWithError("wrong count");
}

void BM_AllMatchingFirstScreen(benchmark::State& state) {
    LocalHistory history(bigDatabase());
    DirectGridReader reader(history);
    RecordGridModel model(reader);
    run(state, model, allMatching(), kStored);  // the window's connection is open from here on
    for (auto _ : state) {
        run(state, model, allMatching(), kStored);
        readRows(model, kScreenRows);
    }
}

void BM_AllMatchingFirstScreenPainted(benchmark::State& state) {
    LocalHistory history(bigDatabase());
    DirectGridReader reader(history);
    RecordGridModel model(reader);
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 600);
    view.show();
    run(state, model, allMatching(), kStored);
    for (auto _ : state) {
        run(state, model, allMatching(), kStored);
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
}

void BM_HundredMatching(benchmark::State& state) {
    LocalHistory history(bigDatabase());
    DirectGridReader reader(history);
    RecordGridModel model(reader);
    run(state, model, hundredMatching(), 100);
    for (auto _ : state) {
        run(state, model, hundredMatching(), 100);
        readRows(model, 102);
    }
}

}  // namespace
}  // namespace varnot

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace varnot;
    benchmark::RegisterBenchmark("HistoryQuery/AllOf100000/FirstScreen", BM_AllMatchingFirstScreen)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("HistoryQuery/AllOf100000/FirstScreenPainted",
                                 BM_AllMatchingFirstScreenPainted)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("HistoryQuery/HundredOf100000", BM_HundredMatching)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
