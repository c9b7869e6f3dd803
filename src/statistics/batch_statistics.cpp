/*
 * Groups sheet records into batches by serial, giving each sheet a slot by its number. It then
 * walks the batches once to gather each batch's Tr and TV values for the X̄–R charts, count judged
 * and failed sheets, and sum Tr over the before/after boiling pairs. countsText and failShareText
 * only format a finished BatchStatistics.
 */
#include "statistics/batch_statistics.h"

#include "common/text_number.h"
#include "common/tv_judgement.h"
#include "ui_text/ui_text.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace varnot {

namespace {

// Slots 0..5 hold sheets 1..6, null where the batch has no sheet of that number. The pointers
// refer into the caller's vector, so a Batch lives only inside batchStatistics.
struct Batch {
    std::array<const SheetRecord*, 6> sheets{};
};

}  // namespace

BatchStatistics batchStatistics(const std::vector<SheetRecord>& sheets, std::optional<double> riseTimeLimit) {
    BatchStatistics out;
    std::vector<Batch> batches;
    QHash<QString, int> index;
    for (const SheetRecord& s : sheets) {
        if (s.number < 1 || s.number > 6) continue;
        // index maps a serial to its batch's position. The first sheet of a new serial appends the
        // batch, its serial and its date, so batches keep the order of their first sheet.
        auto it = index.find(s.serial);
        if (it == index.end()) {
            it = index.insert(s.serial, int(batches.size()));
            batches.emplace_back();
            out.serials << s.serial;
            out.dates << s.date;
        }
        batches[std::size_t(*it)].sheets[std::size_t(s.number - 1)] = &s;
        ++out.sheets;
    }

    // The console judges with single-precision numbers; so does this.
    const float limit = riseTimeLimit ? float(*riseTimeLimit) : std::numeric_limits<float>::infinity();
    std::vector<std::vector<double>> tr(batches.size()), tv(batches.size());
    std::array<double, 3> before{}, after{};
    for (std::size_t b = 0; b < batches.size(); ++b) {
        for (const SheetRecord* s : batches[b].sheets) {
            if (!s) continue;
            if (s->tr) tr[b].push_back(*s->tr);
            if (s->vt) tv[b].push_back(*s->vt);
            if (s->tr && s->vt && s->vf) {
                ++out.fails.judged;
                if (!tvPasses(float(*s->vf), float(*s->vt), limit, float(*s->tr))) ++out.fails.failed;
            } else {
                ++out.fails.unjudged;
            }
        }
        // Position p pairs slot p with slot p + 3 (sheet 1 with 4, 2 with 5, 3 with 6). A pair
        // counts only when both sheets exist and both have Tr.
        for (std::size_t p = 0; p < 3; ++p) {
            const SheetRecord* a = batches[b].sheets[p];
            const SheetRecord* z = batches[b].sheets[p + 3];
            if (!a || !z || !a->tr || !z->tr) continue;
            ++out.boiling[p].pairs;
            before[p] += *a->tr;
            after[p] += *z->tr;
        }
    }
    for (std::size_t p = 0; p < 3; ++p) {
        BoilingChange& c = out.boiling[p];
        c.position = int(p) + 1;
        if (!c.pairs) continue;
        // Both means run over the same pairs, so change is also the mean of the differences.
        // Befores 10 and 12 with afters 11 and 15 give 11, 13 and change 2.
        c.before = before[p] / c.pairs;
        c.after = after[p] / c.pairs;
        c.change = c.after - c.before;
    }
    out.tr = xbarRChart(tr);
    out.tv = xbarRChart(tv);
    return out;
}

QString countsText(const BatchStatistics& s) {
    const QString batches = QString::number(s.serials.size()), sheets = QString::number(s.sheets);
    // A batch left out of one chart may be charted in the other, so the larger of the two counts
    // is shown rather than their sum.
    if (const int leftOut = std::max(s.tr.leftOut, s.tv.leftOut))
        return uiText(QStringLiteral("批数：%1    片数：%2    少于2片未入图：%3批")).arg(batches, sheets, QString::number(leftOut));
    return uiText(QStringLiteral("批数：%1    片数：%2")).arg(batches, sheets);
}

QString failShareText(const BatchStatistics& s) {
    const QString failed = QString::number(s.fails.failed), judged = QString::number(s.fails.judged),
                  share = formatNumber(100.0 * s.fails.share(), u"0.0");
    if (s.fails.unjudged)
        return uiText(QStringLiteral("不合格：%1/%2片（%3%）    未判定：%4片"))
            .arg(failed, judged, share, QString::number(s.fails.unjudged));
    return uiText(QStringLiteral("不合格：%1/%2片（%3%）")).arg(failed, judged, share);
}

}  // namespace varnot
