// The history grid's data: a table model that reads the records of the last query a page at a time,
// as the grid is scrolled, from the history's connection to the folder's files (storage's
// LocalHistory, kept while the history window is open).
#pragma once

#include "common/channel.h"
#include "history/query.h"
#include "storage/local_history.h"
#include "storage/store_worker.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace varnot {

// How long the history's database work (opening the file, a read, a delete, a change) is waited
// for before the operator is told it gave no answer.
inline constexpr int kHistoryDeadlineMs = 10000;

// A read's answer: its value (nullopt when the database failed), or that no answer came in time.
template <class T>
struct GridAnswer {
    std::optional<T> value;
    bool late = false;
};

// Where the grid's records come from. Each request is answered once, on the model's thread: at
// once, or later when the read runs elsewhere.
class GridReader {
  public:
    virtual ~GridReader() = default;
    virtual void first(const GridPlan& plan, int pageSize, std::function<void(GridAnswer<FirstPage>)> done) = 0;
    virtual void next(const PageRequest& request, std::function<void(GridAnswer<std::vector<GridRow>>)> done) = 0;
};

// Reads at once, on the caller's thread, through a connection kept open (tools, benchmarks).
class DirectGridReader : public GridReader {
  public:
    explicit DirectGridReader(LocalHistory& history) : history_(history) {}
    void first(const GridPlan& plan, int pageSize, std::function<void(GridAnswer<FirstPage>)> done) override;
    void next(const PageRequest& request, std::function<void(GridAnswer<std::vector<GridRow>>)> done) override;

  private:
    LocalHistory& history_;
};

// Reads on a store worker's thread, through the connection its jobs keep open to the folder's
// files, each read bounded by `deadlineMs`: the window's thread never waits for the file.
class WorkerGridReader : public GridReader {
  public:
    WorkerGridReader(StoreWorker& worker, QString folder, int deadlineMs)
        : worker_(worker), folder_(std::move(folder)), deadlineMs_(deadlineMs) {}
    void first(const GridPlan& plan, int pageSize, std::function<void(GridAnswer<FirstPage>)> done) override;
    void next(const PageRequest& request, std::function<void(GridAnswer<std::vector<GridRow>>)> done) override;

  private:
    StoreWorker& worker_;
    QString folder_;
    int deadlineMs_;
};

// What a query found: the number of records (nullopt: it could not run, or the database failed),
// and whether the database gave no answer in time.
struct QueryOutcome {
    std::optional<qint64> found;
    bool late = false;
    // Another query (or a clear) came first: nothing of this one was shown.
    bool superseded = false;
};

class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit RecordGridModel(GridReader& reader, QObject* parent = nullptr);

    // Runs a query; `done` follows with what it found, once its first page is in the grid. A
    // query that cannot run (a column the table lacks, a value its column cannot hold) or whose
    // read failed empties the grid: nothing of an earlier query stays. With none found the grid
    // holds the header row only. The records found are those stored when the query ran: a test
    // saved later joins the list only with the next query. A query started while another is read
    // replaces it: the earlier one's `done` is told it was superseded.
    void start(const HistoryQuery& query, std::function<void(QueryOutcome)> done = {});
    // The same with a reader that answers at once: the number of records found.
    std::optional<qint64> run(const HistoryQuery& query);
    // Empties the grid: no rows, no query.
    void clear();
    // The order of the records: by a column, either way (rowid breaks ties); the stored order
    // when no column is given. Kept for the next query; the records are read again.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // The last query that ran, its statement text, its kind and the number of records it found.
    const HistoryQuery& query() const { return query_; }
    QString statementText() const { return statement_; }
    qint64 found() const { return found_; }
    // Whether a read of this grid is under way.
    bool reading() const { return querying_ || fetching_; }

    // The grid's rows, as the operator's commands count them: grid row 0 is the fixed row above
    // (the view's header), row 1 the column names, then the records in order, then one empty row.
    // Grid row r is model row r - 1.
    int gridRows() const { return rowCount() + 1; }
    // A record is selected when its grid row r satisfies 1 < r <= gridRows - 2.
    bool isRecordRow(int gridRow) const { return gridRow > 1 && gridRow <= gridRows() - 2; }
    // Reads pages until `records` records are in the grid or the list ends; `then` follows (at
    // once when they are there already) with false when a read failed or another query started
    // meanwhile.
    void readUpTo(qint64 records, std::function<void(bool)> then);
    // The record on grid row r and the ones listed below it, n in all at most, of the rows read.
    std::vector<RecordRef> recordsFrom(int gridRow, int n) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    static constexpr int kPage = 256;

  signals:
    // A later page could not be read (the database failed or gave no answer in time): the list
    // stops where it is until the next query.
    void pageFailed(bool late);

  private:
    using Row = GridRow;
    // How the current order reads a query of `kind`; nullopt when the query cannot run.
    std::optional<GridPlan> plan(const HistoryQuery& query) const;
    std::optional<qint64> install(const HistoryQuery& query, const GridPlan& plan, std::optional<FirstPage> page);
    void fetchNext(std::function<void(bool)> then);
    // Drops the reads under way: their answers go nowhere, and those waiting are told.
    void dropReads();

    GridReader& reader_;
    HistoryQuery query_;
    GridPlan plan_;
    QString statement_;
    QStringList columns_;
    std::vector<Row> rows_;
    qint64 maxRowid_ = 0;
    qint64 found_ = 0;
    bool ran_ = false;
    bool querying_ = false;
    bool fetching_ = false;
    bool pagesFailed_ = false;
    std::function<void(QueryOutcome)> queryDone_;
    std::vector<std::function<void(bool)>> pageWaiters_;
    // Every query (and clear) starts a new generation: answers of an earlier one are dropped.
    quint64 generation_ = 0;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace varnot
