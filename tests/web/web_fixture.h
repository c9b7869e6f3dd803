// A web view under test: a batch store (SQLite ODBC file, or PostgreSQL when a cluster runs) with
// batches stored through the store's own save, a real server on a loopback port, and a real HTTP
// client. Time is the fixture's own clock, moved on by the test.
#pragma once

#include "storage/batch_store.h"
#include "support/batch_source.h"
#include "web/web_server.h"

#include <QDate>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace varnot::testing {

struct ManualClock {
    std::atomic<long long> seconds{0};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    web::Clock clock() {
        return [this] { return start + std::chrono::seconds(seconds.load()); };
    }
};

// Stores a whole batch (six sheets, each with a short curve); sheet 2's Vt is below VF.
inline StoreResult storeBatch(BatchStore& store, BatchFields batch, QDate date) {
    if (batch.vf.isEmpty()) batch.vf = QStringLiteral("520");
    if (batch.joints.isEmpty()) batch.joints = QStringLiteral("0");
    for (int k = 1; k <= 6; ++k) {
        SheetFields s;
        s.capacitance = QStringLiteral("0.6%1").arg(k);
        s.bending = QStringLiteral("50");
        s.tensile = QStringLiteral("12.5");
        s.tr = QStringLiteral("4%1").arg(k);
        s.vm = QStringLiteral("540");
        s.vt = k == 2 ? QStringLiteral("500") : QStringLiteral("530");
        s.trLimit = QStringLiteral("60");
        std::vector<float> curve = {0, 100, 250, 400, 500, 530, 531, 532};
        if (const StoreResult r = store.storeSheet(batch, k, s, curve, date); !r.ok()) return r;
    }
    return {};
}

inline std::string text(const QString& s) { return s.toStdString(); }

}  // namespace varnot::testing
