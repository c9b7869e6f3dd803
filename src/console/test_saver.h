// Saving the ended tests on the channels: the checks, the local record of every test and, for a
// TV test, its sheet in the batch store. Works on the tests as they ended, never on the fields on
// screen; what it stores is marked on the tests, so a test is stored once.
#pragma once

#include "batch/batch_panel.h"
#include "common/prompter.h"
#include "console/channel_test.h"
#include "run/run_journal.h"
#include "settings/settings_store.h"
#include "storage/batch_store.h"
#include "storage/local_records.h"
#include "storage/store_worker.h"

#include <QObject>

#include <QDate>

#include <functional>
#include <memory>
#include <vector>

namespace varnot {

// Why a save was refused or cut short, before the reason itself.
inline const QString kCannotSave = QStringLiteral("无法保存，请检查实验参数设定是否完整并且正确！");

// The local record of a test: its parameter row and its curve.
StoredTest storedTestOf(const ChannelTest& t);

// The batch curve of a TV sheet: columns 0..n-1 with n = delay + rise time of an ended test (the
// samples it measured when it did not end): column 0 holds 0, column i sample i + 1.
std::vector<float> sheetCurve(const ChannelTest& t);

struct SaveResult {
    enum class Outcome {
        Stored,          // every test not stored before is stored now (or its sheet declined)
        Nothing,         // no measured test on the channels
        AlreadyStored,   // every measured test was stored whole before
        EndedEarly,      // a check or a store refused, or a database did not answer in time; the
                         // message names what is left
    };
    Outcome outcome = Outcome::Nothing;
    int recordsWritten = 0;
    // Sheets stored, k = 1..6, with what the batch grid shows of them.
    std::vector<std::pair<int, SheetFields>> sheets;
    QString lastStoreError;
};

// A save runs as a sequence of steps: the questions on the window's thread, every database
// statement on the store worker's thread, each step going on when the one before has answered.
// The window keeps drawing and the instrument keeps being polled while a database works, and a
// database that does not answer within its time is given up with a message: what was not stored
// is left for the next save, which completes it (a sheet replaces its row, a local record written
// after all is taken as the test's own).
class TestSaver : public QObject {
    Q_OBJECT
public:
    TestSaver(SettingsStore& settings, Prompter& prompter, BatchStore& batchStore, std::function<QDate()> today,
              StoreWorker& worker);
    ~TestSaver() override;

    // An answer put in place of the local database's whether a test's record is stored (a test's),
    // asked on the window's thread.
    std::function<bool(int ch, const ChannelTest& t)> recordExists;
    // Each part of a test the save is about to write or has written (the run's journal keeps it).
    std::function<void(int ch, StoredPart part)> progress;
    LocalRecords localRecords() const;

    // Starts storing the ended tests of the channels that are not stored whole. `panel` holds the
    // batch fields and the sheet values typed for them (taken as they are now). `storedCount` is
    // the save-progress counter ("存储运行标志"): every sheet stored or declined advances it.
    // `tests` and `storedCount` must stay where they are until `finished` is called, once, with
    // what the save did.
    void start(PerChannel<ChannelTest>& tests, const BatchPanel& panel, int& storedCount,
               std::function<void(const SaveResult&)> finished);
    bool running() const { return run_ != nullptr; }
    // What the save under way waits for, as the status bar says it (empty when nothing).
    const QString& waitingFor() const { return waitingFor_; }
    // How long a database may take to answer one step of a save, in milliseconds.
    int deadlineMs() const;

signals:
    void waitingChanged();

private:
    struct Run;
    void step();
    void checkTest(bool exists);
    void askSheet();
    void sheetAnswered(const StoreResult& r, const SheetFields& sheet, std::size_t curveSize);
    void storeLocal();
    void localAnswered(const QString& error);
    void nextChannel();
    void endEarly(const QString& text);
    void finish();
    void waitFor(const QString& text);
    QString unstoredLine() const;
    QString notAnswered(bool batch) const;

    SettingsStore& settings_;
    Prompter& prompter_;
    BatchStore& batchStore_;
    std::function<QDate()> today_;
    StoreWorker& worker_;
    std::unique_ptr<Run> run_;
    QString waitingFor_;
};

}  // namespace varnot
