/*
 * Builds the batch statistics window and drives its two reads through a StoreWorker.
 * readSpecifications fills the grade box, and runQuery reads one grade's sheets. When a read
 * returns, answer checks it and present sets the labels, the boiling table and four chart images.
 * ChartView paints those images from the window's charts_ array. outOfLimitsText names the batches
 * beyond a limit, and attachStatistics adds the menu entry that builds the window.
 */
#include "statistics/statistics_window.h"

#include "common/text_number.h"
#include "statistics/chart_image.h"
#include "storage/batch_statistics_reads.h"
#include "ui_text/ui_text.h"
#include "ui_text/widget_texts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace varnot {

namespace {

// The window's texts.
const QString kTitle = QStringLiteral("批次统计");
const QString kInfo = QStringLiteral("信息提示");
const QString kNoResult = QStringLiteral("没有符合条件的查询结果！");
const QString kNoSpec = QStringLiteral("请选择规格！");
const QString kBadLimit = QStringLiteral("升压时间指标必须是数字！");
const QString kReadFailed = QStringLiteral("无法读取批次数据库：%1");

// The four column headings of the boiling table, in the order present fills its cells.
const QStringList kBoilingHeader = {QStringLiteral("水煮前Tr"), QStringLiteral("水煮后Tr"),
                                    QStringLiteral("变化"), QStringLiteral("批数")};
const QStringList kPositions = {QStringLiteral("1/1'"), QStringLiteral("2/2'"), QStringLiteral("3/3'")};
const std::array<const char*, 4> kChartTitles = {"Tr 均值图", "Tr 极差图", "TV 均值图", "TV 极差图"};

QString twoPlaces(double v) {
    return formatNumber(v, u"0.00");
}

// The four chart images, two by two: Tr on the left, TV on the right, means above ranges.
class ChartView : public QWidget {
  public:
    // charts_ is held by reference to the window's array, so present only has to replace the
    // images and call update(). The minimum size fits the two-by-two grid: 1120 × 440 for 560 ×
    // 220 images.
    explicit ChartView(const std::array<QImage, 4>& charts) : charts_(charts) {
        const QSize s = StatisticsWindow::chartSize();
        setMinimumSize(2 * s.width(), 2 * s.height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QSize s = StatisticsWindow::chartSize();
        // Image i goes to column i / 2 and row i % 2. 0 (Tr means) is top left, 1 (Tr ranges) is
        // below it, and 2 and 3 are the TV pair on the right. Null images, as after clearFigures,
        // are left white.
        for (int i = 0; i < 4; ++i)
            if (!charts_[std::size_t(i)].isNull())
                painter.drawImage(QPoint((i / 2) * s.width(), (i % 2) * s.height()), charts_[std::size_t(i)]);
    }

  private:
    const std::array<QImage, 4>& charts_;
};

}  // namespace

QString outOfLimitsText(const BatchStatistics& s) {
    // Each chart's source. Odd indices are the range charts and read rangeOut, matching
    // kChartTitles and the Chart enum.
    const XbarRChart* source[] = {&s.tr, &s.tr, &s.tv, &s.tv};
    QStringList charts;
    for (std::size_t i = 0; i < 4; ++i) {
        QStringList named;
        int more = 0;
        for (const ChartPoint& p : source[i]->points) {
            const bool beyond = i % 2 ? p.rangeOut : p.meanOut;
            // A point whose subgroup has no serial is neither named nor counted among the others.
            if (!beyond || p.subgroup < 0 || p.subgroup >= s.serials.size()) continue;
            // The first few by name; the chart names every one under its point.
            if (named.size() == kNamedOutOfLimits) {
                // Past the first kNamedOutOfLimits names, points are only counted: eight
                // beyond-limit batches show six names and "另2批".
                ++more;
                continue;
            }
            // dates.value returns an empty string when the date list is shorter, so a batch
            // without a date shows "P1 ()".
            named << s.serials[p.subgroup] + QStringLiteral(" (") + s.dates.value(p.subgroup) + u')';
        }
        if (more) named << uiText(QStringLiteral("另%1批")).arg(more);
        if (!named.isEmpty())
            charts << uiText(QString::fromUtf8(kChartTitles[i])) + u' ' +
                          named.join(uiText(QStringLiteral("、")));
    }
    if (charts.isEmpty()) return {};
    return uiText(QStringLiteral("超出控制限：%1")).arg(charts.join(uiText(QStringLiteral("；"))));
}


StatisticsWindow::StatisticsWindow(StatisticsHost host, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)), prompter_(prompter) {
    setWindowTitle(kTitle);
    // The window deletes itself on close, so it is never reused; attachStatistics's factory builds
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    spec_ = named(new QComboBox, "spec");
    spec_->setEditable(true);
    spec_->setMinimumContentsLength(12);
    // The grades are the stored ones, looked up as listed or typed, in any language.
    keepTextsAsData(spec_);
    // host_.today, when given, replaces the clock. The default range runs from one month before
    // today to today.
    const QDate today = host_.today ? host_.today() : QDate::currentDate();
    from_ = named(new QDateEdit(today.addMonths(-1)), "dateFrom");
    to_ = named(new QDateEdit(today), "dateTo");
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        d->setCalendarPopup(true);
    }
    riseLimit_ =
        named(new QLineEdit(host_.riseTimeLimit ? host_.riseTimeLimit() : QString()), "riseTimeLimit");
    query_ = named(new QPushButton(QStringLiteral("查询")), "query");
    counts_ = named(new QLabel, "counts");
    failShare_ = named(new QLabel, "failShare");
    outOfLimits_ = named(new QLabel, "outOfLimits");
    outOfLimits_->setWordWrap(true);
    outOfLimits_->setStyleSheet(QStringLiteral("color: #c00000"));
    // Serials are stored data: they show as stored in either language.
    keepTextsAsData(outOfLimits_);
    boiling_ = named(new QTableWidget(3, 4), "boiling");
    boiling_->setHorizontalHeaderLabels(kBoilingHeader);
    boiling_->setVerticalHeaderLabels(kPositions);
    boiling_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) boiling_->setItem(r, c, new QTableWidgetItem);
    // Columns of 90 pixels, wider where a heading in the console's language needs it.
    QHeaderView* header = boiling_->horizontalHeader();
    // Fixed columns at least 90 px wide, or wider when a translated heading plus twice the style's
    // header margin and 4 px needs it. The table's fixed width is their sum with the row headers,
    // so it never scrolls sideways.
    header->setSectionResizeMode(QHeaderView::Fixed);
    const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    int columns = 0;
    for (int c = 0; c < kBoilingHeader.size(); ++c) {
        header->resizeSection(c, std::max(90, header->fontMetrics().horizontalAdvance(uiText(kBoilingHeader[c])) + headerMargin));
        columns += header->sectionSize(c);
    }
    boiling_->setFixedWidth(boiling_->verticalHeader()->sizeHint().width() + columns + 4);
    boiling_->setFixedHeight(boiling_->horizontalHeader()->sizeHint().height() +
                             3 * boiling_->verticalHeader()->defaultSectionSize() + 4);
    // chartView_ takes charts_ by reference, so charts_ must outlive it. Both belong to this
    // window.
    chartView_ = named(new ChartView(charts_), "charts");

    auto* conditions = new QHBoxLayout;
    conditions->addWidget(new QLabel(QStringLiteral("规格：")));
    conditions->addWidget(spec_);
    conditions->addWidget(new QLabel(QStringLiteral("日期：")));
    conditions->addWidget(from_);
    conditions->addWidget(new QLabel(QStringLiteral("至")));
    conditions->addWidget(to_);
    conditions->addWidget(new QLabel(QStringLiteral("升压时间指标：")));
    conditions->addWidget(riseLimit_);
    conditions->addWidget(query_);
    conditions->addStretch(1);

    auto* counts = new QHBoxLayout;
    counts->addWidget(counts_);
    counts->addSpacing(30);
    counts->addWidget(failShare_);
    counts->addStretch(1);
    auto* table = new QHBoxLayout;
    table->addWidget(boiling_);
    table->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(conditions);
    layout->addLayout(counts);
    layout->addLayout(table);
    layout->addWidget(outOfLimits_);
    layout->addWidget(chartView_, 1);

    connect(query_, &QPushButton::clicked, this, &StatisticsWindow::runQuery);
    // The grade list is requested at once. The box stays usable and may be typed into while the
    // read runs.
    readSpecifications();
}

// Twice the store's timeout, counting at least 1 s: 5 s gives 10000 ms. The worker gives up after
// that and the last callback reports it.
int StatisticsWindow::deadlineMs() const { return 2000 * std::max(1, host_.store().timeoutSeconds()); }

void StatisticsWindow::readSpecifications() {
    struct Specs {
        QStringList specs;
        QString error;
    };
    // The store is captured by value, so the worker's thread reads its own BatchStore rather than
    // the window's host.
    worker_.submit<Specs>(
        [store = host_.store()](StoreContext&) {
            Specs s;
            s.specs = statisticsSpecifications(store, &s.error);
            return s;
        },
        deadlineMs(),
        [this](Specs s) {
            if (!s.error.isEmpty()) {
                prompter_.message(uiText(kReadFailed).arg(s.error), kInfo);
                return;
            }
            // The box is refilled, but the text the user had typed or picked is set back
            // afterwards so a reload does not lose it.
            const QString current = spec_->currentText();
            spec_->clear();
            spec_->addItems(s.specs);
            spec_->setCurrentText(current);
        },
        [this] { prompter_.message(uiText(kReadFailed).arg(notAnsweredText(StoreKind::Batch, deadlineMs())), kInfo); });
}

void StatisticsWindow::runQuery() {
    const QString spec = spec_->currentText().trimmed();
    if (spec.isEmpty()) {
        prompter_.message(kNoSpec, kInfo);
        return;
    }
    std::optional<double> limit;
    // An empty limit means none. Any other text must parse as a number, or the query stops before
    // reading.
    if (const QString t = riseLimit_->text().trimmed(); !t.isEmpty()) {
        limit = toDouble(t);
        if (!limit) {
            prompter_.message(kBadLimit, kInfo);
            return;
        }
    }
    // Checked after the inputs, so a malformed limit is still reported. A second 查询 while a read
    // is pending does nothing.
    if (reading()) return;
    query_->setEnabled(false);
    worker_.submit<SheetRecords>(
        [store = host_.store(), spec, from = from_->date(), to = to_->date()](StoreContext&) {
            return readSheetRecords(store, spec, from, to);
        },
        deadlineMs(),
        [this, limit](SheetRecords read) {
            // 查询 is re-enabled on both the answer and the deadline path, so a read that fails or
            // times out never leaves it off.
            query_->setEnabled(true);
            answer(read, limit);
        },
        [this] {
            // The deadline path clears the figures, so the window never shows old figures under a
            // failed query.
            query_->setEnabled(true);
            clearFigures();
            prompter_.message(uiText(kReadFailed).arg(notAnsweredText(StoreKind::Batch, deadlineMs())), kInfo);
        });
}

void StatisticsWindow::answer(const SheetRecords& read, std::optional<double> limit) {
    if (!read.error.isEmpty()) {
        clearFigures();
        prompter_.message(uiText(kReadFailed).arg(read.error), kInfo);
        return;
    }
    // An empty read is answered with a message and a cleared window rather than charts of no
    // batches.
    if (read.sheets.empty()) {
        clearFigures();
        prompter_.message(kNoResult, kInfo);
        return;
    }
    present(batchStatistics(read.sheets, limit));
}

void StatisticsWindow::clearFigures() {
    present(BatchStatistics{});
}

void StatisticsWindow::present(const BatchStatistics& s) {
    statistics_ = s;
    const int batches = int(s.serials.size());
    // No batches clears labels and images. The boiling cells are blanked below, since every cell's
    // text is empty when batches is 0.
    if (batches == 0) {
        counts_->clear();
        failShare_->clear();
        outOfLimits_->clear();
        for (QImage& c : charts_) c = QImage();
    } else {
        counts_->setText(countsText(s));
        failShare_->setText(failShareText(s));
        const XbarRChart* source[] = {&s.tr, &s.tr, &s.tv, &s.tv};
        for (std::size_t i = 0; i < 4; ++i)
            charts_[i] = chartImage(*source[i], i % 2 ? ChartKind::Ranges : ChartKind::Means, s.serials,
                                    uiText(QString::fromUtf8(kChartTitles[i])), chartSize());
    }
    outOfLimits_->setText(batches ? outOfLimitsText(s) : QString());
    for (int r = 0; r < 3; ++r) {
        const BoilingChange& b = s.boiling[std::size_t(r)];
        // A position without pairs shows "0" in the 批数 column and nothing in the three figure
        // columns.
        const QStringList row = b.pairs ? QStringList{twoPlaces(b.before), twoPlaces(b.after),
                                                      twoPlaces(b.change), QString::number(b.pairs)}
                                        : QStringList{{}, {}, {}, QStringLiteral("0")};
        for (int c = 0; c < 4; ++c) boiling_->item(r, c)->setText(batches ? row[c] : QString());
    }
    // The ChartView reads charts_ only when painting, so it is asked to repaint after the images
    // change.
    chartView_->update();
}

}  // namespace varnot

namespace varnot {

WindowEntry* attachStatistics(QMenuBar* bar, CommandRunner run, std::function<StatisticsHost()> host,
                              std::function<Prompter&()> prompter, QWidget* parent) {
    // host and prompter are called each time a window is built, so a new window uses the store and
    // prompter current at that moment.
    return new WindowEntry(bar, QStringLiteral("批次统计"), QStringLiteral("statistics"), std::move(run),
                           [host = std::move(host), prompter = std::move(prompter), parent] {
                               return new StatisticsWindow(host(), prompter(), parent);
                           });
}

}  // namespace varnot
