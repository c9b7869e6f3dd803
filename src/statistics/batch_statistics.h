// The figures of the batch statistics window, from the stored sheets of the batches chosen:
// Tr and TV per batch as X̄–R charts (a batch's sheets are its subgroup), the change of Tr by
// boiling at each position, and the share of sheets judged 不合格.
#pragma once

#include "statistics/control_chart.h"
#include "storage/batch_statistics_reads.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace varnot {

// Tr at one position (sheet p before boiling, sheet p + 3 after), over the batches holding both.
struct BoilingChange {
    int position = 0;  // 1..3
    int pairs = 0;
    double before = 0, after = 0, change = 0;  // means; change = mean of (after - before)
};

// Sheets judged as the end of a TV test judges them: 不合格 when the TV value is below the
// batch's VF or Tr is over the rise-time limit (when one is given). A sheet without Tr, TV value
// or VF (a test that did not end) is not judged.
struct FailShare {
    int judged = 0, failed = 0, unjudged = 0;
    // failed / judged; 0 when nothing was judged.
    double share() const { return judged ? double(failed) / judged : 0.0; }
};

struct BatchStatistics {
    QStringList serials;  // the batches in the order given; chart points index into it
    QStringList dates;    // each batch's date (of its first sheet), as stored
    int sheets = 0;
    XbarRChart tr, tv;
    std::array<BoilingChange, 3> boiling{};
    FailShare fails;
};

// `sheets` grouped by serial (a batch's sheets may come in any order, batches in the order of
// their first sheet). Sheet numbers outside 1..6 are ignored.
BatchStatistics batchStatistics(const std::vector<SheetRecord>& sheets, std::optional<double> riseTimeLimit);

// The counts and the fail share in the console's language, as the window and the web view show
// them: "批数：2    片数：4    少于2片未入图：1批", "不合格：1/3片（33.3%）    未判定：1片".
QString countsText(const BatchStatistics& s);
QString failShareText(const BatchStatistics& s);

}  // namespace varnot
