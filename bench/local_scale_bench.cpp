// The local test databases at plant scale: a TV file of 100 000 whole stored tests (parameters and
// a 30-sample curve each), as years of a plant's tests leave it. Goals:
//  - the history's first screen on a NEW connection <= 100 ms, and again on an open connection
//    right after another connection saved a test (the schema it reads is the file's few tables);
//  - displaying a stored test of 6000 samples <= 20 ms (read back and drawn);
//  - deleting 10 records <= 100 ms;
//  - saving the local records of three channels (300 samples each) <= 30 ms;
//  - the duplicate check of a start < 1 ms;
//  - what a start reads of the file (the older layout's tables left to move) no slower than on an
//    empty file.
// Also printed: a file of 20 000 tests in the older layout (a curve table per test): the first
// screen on a new connection before the move, and the whole move into the shared curve table in
// the console's steps, after which every test's curve is read back. (Making or dropping a table
// reads the whole schema, so both grow with the square of the tables: 20 000 by default,
// VARNOT_OLD_STORED=100000 for a plant's file, which takes the better part of two hours.)
#include "bench_scratch.h"
#include "local_bench_tests.h"
#include "history/record_display.h"
#include "history/record_grid.h"
#include "storage/local_records.h"
#include "support/old_layout.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace varnot {
namespace {

constexpr int kStored = 100000;
constexpr int kSamples = 30;
constexpr int kScreenRows = 40;
int oldStored() {
    static const int n = qEnvironmentVariableIsSet("VARNOT_OLD_STORED") ? qEnvironmentVariableIntValue("VARNOT_OLD_STORED") : 20000;
    return n;
}

using bench::scratch;
using bench::tvTest;

// kStored whole tests saved through the store, 20 000 to a transaction.
QString bigFolder() {
    static QString folder;
    if (!folder.isEmpty()) return folder;
    folder = scratch().filePath(QStringLiteral("big"));
    QElapsedTimer made;
    made.start();
    LocalRecords dbs(folder);
    for (int first = 0; first < kStored; first += 20000) {
        std::vector<StoredTest> tests;
        for (int i = first; i < first + 20000; ++i) tests.push_back(tvTest(QStringLiteral("T%1HL").arg(i), i, kSamples));
        if (QString e = dbs.save(tests); !e.isEmpty()) std::fprintf(stderr, "fixture: %s\n", qPrintable(e));
    }
    std::fprintf(stderr, "fixture: %d whole tests saved in %.1f s\n", kStored, made.elapsed() / 1000.0);
    return folder;
}

// The same number of tests as an earlier console left them: a curve table each (5 samples).
QString oldFolder() {
    static QString folder;
    if (!folder.isEmpty()) return folder;
    folder = scratch().filePath(QStringLiteral("old"));
    QDir().mkpath(folder);
    QElapsedTimer made;
    made.start();
    std::vector<StoredTest> tests;
    for (int i = 0; i < oldStored(); ++i) tests.push_back(tvTest(QStringLiteral("T%1HL").arg(i), i, 5));
    if (QString e = testing::writeOldLayout(LocalRecords(folder).filePath(TestKind::TV), tests); !e.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(e));
    std::fprintf(stderr, "fixture: %d tests in the older layout written in %.1f s\n", oldStored(), made.elapsed() / 1000.0);
    return folder;
}

HistoryQuery allMatching() {
    return {TestKind::TV, QStringLiteral("化成电压"), QStringLiteral(">"), QStringLiteral("0"), {}};
}

void firstScreen(benchmark::State& state, RecordGridModel& model, int stored = kStored) {
    const auto found = model.run(allMatching());
    if (!found || *found < stored) state.SkipWithError("wrong count");
    for (int r = 0; r < std::min(kScreenRows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.index(r, c).data());
}

void BM_FirstScreenOnANewConnection(benchmark::State& state, const QString& folder, int stored) {
    for (auto _ : state) {
        LocalHistory history(folder);
        DirectGridReader reader(history);
        RecordGridModel model(reader);
        firstScreen(state, model, stored);
    }
}

void BM_FirstScreenAfterASave(benchmark::State& state) {
    const QString folder = bigFolder();
    LocalHistory history(folder);
    DirectGridReader reader(history);
    RecordGridModel model(reader);
    firstScreen(state, model);  // the window's connection is open from here on
    static int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (QString e = LocalRecords(folder).save(tvTest(QStringLiteral("S%1HL").arg(n++), 1, kSamples)); !e.isEmpty()) {
            state.SkipWithError(qPrintable(e));
            break;
        }
        state.ResumeTiming();
        firstScreen(state, model);
    }
}

void BM_DisplayStoredTest6000(benchmark::State& state) {
    const QString folder = bigFolder();
    StoredTest t = tvTest(QStringLiteral("L6000HL"), 1, 6000);
    t.values[QStringLiteral("升压时间")] = 100;
    t.values[QStringLiteral("延迟时间")] = 5900;
    t.values[QStringLiteral("化成电压")] = 520;
    LocalRecords(folder).save(t);
    LocalHistory history(folder);
    DirectGridReader reader(history);
    RecordGridModel model(reader);
    model.run({TestKind::TV, QStringLiteral("测试编号"), QStringLiteral("="), QStringLiteral("L6000HL"), {}});
    const std::vector<RecordRef> ref = model.recordsFrom(2, 1);
    if (ref.empty()) {
        state.SkipWithError("not listed");
        return;
    }
    ConsoleState s;
    ChannelView view;
    Curves curves;
    Plots plots;
    Live live{s, view, curves, plots};
    for (auto _ : state) {
        QString error;
        const auto record = readStoredRecord(history, TestKind::TV, ref.front(), &error);
        if (!record || record->volts.size() != 6000 || !displayRecord(live, 0, *record, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
}

void BM_DeleteTen(benchmark::State& state) {
    const QString folder = bigFolder();
    LocalHistory history(folder);
    static int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<StoredTest> ten;
        for (int i = 0; i < 10; ++i) ten.push_back(tvTest(QStringLiteral("D%1HL").arg(n++), 1, kSamples));
        LocalRecords(folder).save(ten);
        // The ten as the grid would list them.
        QSqlDatabase open = history.connection(TestKind::TV);
        std::vector<RecordRef> refs;
        for (const StoredTest& t : ten) {
            QSqlQuery q(open);
            q.prepare(QStringLiteral("SELECT rowid FROM \"铝箔TV参数\" WHERE \"测试编号\" = ?"));
            q.addBindValue(t.recordName);
            if (q.exec() && q.next()) refs.push_back({q.value(0).toLongLong(), t.recordName});
        }
        state.ResumeTiming();
        const DeleteOutcome out = history.deleteRecords(TestKind::TV, refs);
        if (out.deleted.size() != 10) state.SkipWithError(qPrintable(out.reason));
    }
}

void BM_SaveThreeChannels(benchmark::State& state) {
    const QString folder = bigFolder();
    LocalRecords dbs(folder);
    static int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<StoredTest> three;
        for (const char* position : {"HL", "HM", "HR"})
            three.push_back(tvTest(QStringLiteral("C%1").arg(n) + QString::fromLatin1(position), n, 300));
        ++n;
        state.ResumeTiming();
        // Each channel's record, as a save writes them.
        for (const StoredTest& t : three)
            if (QString e = dbs.save(t); !e.isEmpty()) state.SkipWithError(qPrintable(e));
    }
}

void BM_DuplicateCheck(benchmark::State& state) {
    const LocalRecords dbs(bigFolder());
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(dbs.recordExists(TestKind::TV, QStringLiteral("T%1HL").arg(i++ % kStored)));
}

void BM_StartUpRead(benchmark::State& state, bool big) {
    const QString folder = big ? bigFolder() : scratch().filePath(QStringLiteral("empty"));
    if (!big) LocalRecords(folder).save(tvTest(QStringLiteral("E1HL"), 1, kSamples));
    for (auto _ : state) benchmark::DoNotOptimize(oldCurveTables(LocalRecords(folder).filePath(TestKind::TV)));
}

void BM_MoveTheOlderLayout(benchmark::State& state) {
    const QString file = LocalRecords(oldFolder()).filePath(TestKind::TV);
    for (auto _ : state) {
        qint64 moved = 0;
        int steps = 0;
        for (;;) {
            const LayoutStep s = moveOldCurves(file, 200, 5000, 250);
            if (!s.error.isEmpty()) {
                state.SkipWithError(qPrintable(s.error));
                return;
            }
            moved += s.moved;
            ++steps;
            if (s.left == 0) break;
        }
        state.counters["tables"] = double(moved);
        state.counters["steps"] = steps;
        // Every test moved whole: its five samples back, in order.
        state.PauseTiming();
        LocalHistory history(oldFolder());
        const QSqlDatabase open = history.connection(TestKind::TV);
        for (int i = 0; i < oldStored(); ++i) {
            const QString name = QStringLiteral("T%1HL").arg(i);
            QString error;
            const auto curve = readCurve(open, name, 100, &error);
            const StoredTest want = tvTest(name, i, 5);
            if (!curve || curve->volts != want.volts || curve->amps != want.amps) {
                state.SkipWithError(qPrintable(QStringLiteral("%1 not whole after the move %2").arg(name, error)));
                return;
            }
        }
        state.ResumeTiming();
    }
}

}  // namespace
}  // namespace varnot

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace varnot;
    const auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    ms(benchmark::RegisterBenchmark("LocalScale/FirstScreenOnANewConnection/100000", [](benchmark::State& s) {
        BM_FirstScreenOnANewConnection(s, bigFolder(), kStored);
    }));
    ms(benchmark::RegisterBenchmark("LocalScale/FirstScreenAfterASave/100000", BM_FirstScreenAfterASave));
    ms(benchmark::RegisterBenchmark("LocalScale/DisplayStoredTest6000/100000", BM_DisplayStoredTest6000));
    ms(benchmark::RegisterBenchmark("LocalScale/DeleteTen/100000", BM_DeleteTen)->Iterations(20));
    ms(benchmark::RegisterBenchmark("LocalScale/SaveThreeChannels/100000", BM_SaveThreeChannels)->Iterations(30));
    benchmark::RegisterBenchmark("LocalScale/DuplicateCheck/100000", BM_DuplicateCheck)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    ms(benchmark::RegisterBenchmark("LocalScale/StartUpRead/Empty", [](benchmark::State& s) { BM_StartUpRead(s, false); }));
    ms(benchmark::RegisterBenchmark("LocalScale/StartUpRead/100000", [](benchmark::State& s) { BM_StartUpRead(s, true); }));
    ms(benchmark::RegisterBenchmark("OlderLayout/FirstScreenOnANewConnection", [](benchmark::State& s) {
        BM_FirstScreenOnANewConnection(s, oldFolder(), oldStored());
    })->Iterations(3));
    ms(benchmark::RegisterBenchmark("OlderLayout/MoveAll", BM_MoveTheOlderLayout)->Iterations(1));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
