// The stored TV tests the local-store benchmarks fill their files with: parameters that spread
// over the query columns (化成电压 100..999, 升压时间 0..999, a year of dates) and a rising curve.
#pragma once

#include "storage/local_records.h"

#include <QDate>

#include <algorithm>

namespace varnot::bench {

inline StoredTest tvTest(const QString& name, int i, int samples) {
    StoredTest t;
    t.recordName = name;
    t.values = {{QStringLiteral("化成电压"), 100 + i % 900},
                {QStringLiteral("测试电流"), 2},
                {QStringLiteral("延迟时间"), 180},
                {QStringLiteral("升压时间"), i % 1000},
                {QStringLiteral("TV值"), 90 + i % 900},
                {QStringLiteral("TV特性"), QStringLiteral("合格")},
                {QStringLiteral("水煮前"), true},
                {QStringLiteral("测试人"), QStringLiteral("A01")},
                {QStringLiteral("测试日期"), QDate(2026, 1, 1).addDays(i % 365)}};
    for (int k = 0; k < samples; ++k) {
        t.volts.push_back(std::min(5.0f * float(k + 1), 515.0f));
        t.amps.push_back(0.5f);
    }
    return t;
}

}  // namespace varnot::bench
