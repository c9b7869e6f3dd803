// The batch statistics window ("批次统计"): for one foil grade (规格) and a range of days it
// reads the stored sheets and shows Tr and TV per batch as X̄–R control charts, the change of Tr
// by boiling at each position and the share of sheets judged 不合格. Modeless; it keeps no
// connection open. Its reads run on a thread of its own: the window goes on while the database
// works, and a database that does not answer in time is given up with a message.
#pragma once

#include "common/prompter.h"
#include "statistics/batch_statistics.h"
#include "storage/batch_store.h"
#include "storage/store_worker.h"
#include "widgets/window_entry.h"

#include <QDate>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnot {

// What the window reaches of the console.
struct StatisticsHost {
    std::function<BatchStore()> store;
    // The rise-time limit the window starts with (channel 1's 升压时间指标).
    std::function<QString()> riseTimeLimit;
    std::function<QDate()> today;
};

// The batches beyond a limit, chart by chart, each with its date so it can be found among the
// stored batches: "超出控制限：Tr 均值图 P1 (2026/12/05)、P4 (2026/12/05)"; past the first
// kNamedOutOfLimits of a chart "另12批" says how many more. Empty when none is.
inline constexpr int kNamedOutOfLimits = 6;
QString outOfLimitsText(const BatchStatistics& s);

class StatisticsWindow : public QWidget {
    Q_OBJECT
  public:
    StatisticsWindow(StatisticsHost host, Prompter& prompter, QWidget* parent = nullptr);

    // The grade list read again from the store.
    void readSpecifications();
    // 查询: reads the sheets, computes the figures and draws the charts; 查询 is off while the
    // sheets are read.
    void runQuery();
    // Whether a read waits for the batch database.
    bool reading() const { return worker_.busy(); }

    const BatchStatistics& statistics() const { return statistics_; }
    // The charts: Tr means, Tr ranges, TV means, TV ranges.
    enum Chart { TrMeans, TrRanges, TvMeans, TvRanges };
    const QImage& chart(Chart c) const { return charts_[std::size_t(c)]; }
    QWidget* chartView() const { return chartView_; }
    static QSize chartSize() { return {560, 220}; }

  private:
    void present(const BatchStatistics& s);
    void clearFigures();
    void answer(const SheetRecords& read, std::optional<double> limit);
    int deadlineMs() const;

    StatisticsHost host_;
    Prompter& prompter_;
    BatchStatistics statistics_;
    std::array<QImage, 4> charts_;
    QComboBox* spec_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* riseLimit_ = nullptr;
    QPushButton* query_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* failShare_ = nullptr;
    QLabel* outOfLimits_ = nullptr;  // the batches beyond a limit, named
    QTableWidget* boiling_ = nullptr;
    QWidget* chartView_ = nullptr;
    StoreWorker worker_;
};

// 批次统计 in the menu bar (object name statistics): opens the window (modeless) over the batch store
// the host names, or brings the open one forward.
WindowEntry* attachStatistics(QMenuBar* bar, CommandRunner run, std::function<StatisticsHost()> host,
                              std::function<Prompter&()> prompter, QWidget* parent);

}  // namespace varnot
