#include "storage/curve_mover.h"

#include "storage/local_records.h"

#include <QDir>
#include <QTimer>

#include <vector>

namespace varnot {
namespace {

// One step holds the file's write lock: another console's save waits for it this long at most.
constexpr int kStepDeadlineMs = 120000;
constexpr int kLockWaitMs = 5000;
// A step holds the file's write lock this long at most, then lets go of it for a while: a save or
// a look into the file from another console gets its turn.
constexpr int kStepBudgetMs = 250;
constexpr int kPauseMs = 100;

}  // namespace

CurveMover::CurveMover(QObject* parent) : QObject(parent) {}

void CurveMover::start(const QString& folder, int tablesPerStep) {
    if (moving_) return;
    moving_ = true;
    perStep_ = std::max(1, tablesPerStep);
    moved_ = total_ = 0;
    QStringList files;
    for (TestKind kind : {TestKind::TV, TestKind::Leakage, TestKind::Electrolyte})
        files << LocalRecords(folder).filePath(kind);
    worker_.submit<std::vector<qint64>>(
        [files](StoreContext&) {
            std::vector<qint64> counts;
            for (const QString& f : files) counts.push_back(oldCurveTables(f));
            return counts;
        },
        kStepDeadlineMs,
        [this, files](std::vector<qint64> counts) {
            for (int i = 0; i < files.size(); ++i)
                if (counts[std::size_t(i)] > 0) {
                    files_ << files[i];
                    total_ += counts[std::size_t(i)];
                }
            if (files_.isEmpty()) {
                finish({});
                return;
            }
            emit progress(0, total_);
            step();
        },
        [this] { finish(QStringLiteral("timed out")); });
}

void CurveMover::step() {
    if (files_.isEmpty()) {
        finish({});
        return;
    }
    const QString file = files_.front();
    worker_.submit<LayoutStep>(
        [file, n = perStep_](StoreContext&) { return moveOldCurves(file, n, kLockWaitMs, kStepBudgetMs); },
        kStepDeadlineMs,
        [this](LayoutStep s) {
            if (!s.error.isEmpty()) {
                finish(files_.front() + QStringLiteral(": ") + s.error);
                return;
            }
            moved_ += s.moved;
            if (s.left == 0) files_.removeFirst();
            emit progress(std::min(moved_, total_), total_);
            QTimer::singleShot(kPauseMs, this, &CurveMover::step);
        },
        [this] { finish(files_.front() + QStringLiteral(": timed out")); });
}

void CurveMover::finish(const QString& error) {
    files_.clear();
    moving_ = false;
    emit finished(error);
}

}  // namespace varnot
