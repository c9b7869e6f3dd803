/*
 * Backs the history grid. RecordGridModel asks a GridReader for a query's first page, then for
 * further pages as the view scrolls or readUpTo needs them, and appends them below a row of column
 * names. DirectGridReader answers inside the call. WorkerGridReader runs the read on a StoreWorker
 * under a deadline, and its fallback answer carries no value with late set. Each answer is checked
 * against the generation it was issued under. dropReads advances that generation, so answers of a
 * replaced query or a clear are ignored, and their waiters hear superseded or false instead.
 */
#include "history/record_grid.h"

#include "common/text_number.h"
#include "run/kind_table.h"
#include "storage/local_records.h"
#include "ui_text/ui_text.h"

#include <QDate>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace varnot {

namespace {

// Compared against column names in headerData to choose the first-click sort order.
const QString kRecordColumn = QString::fromUtf8(kRecordNameColumn);

// Null shows as empty. A number that does not convert, or a date that is not ISO text, is shown as
// stored. An ISO date is shown as yyyy/MM/dd.
QString cellText(LocalColumnType type, const QVariant& v) {
    if (v.isNull()) return {};
    switch (type) {
        case LocalColumnType::Number: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            return ok ? shortestText(d) : v.toString();
        }
        case LocalColumnType::YesNo:
            return v.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case LocalColumnType::Date: {
            const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
            return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : v.toString();
        }
        case LocalColumnType::Text:
            break;
    }
    return v.toString();
}

// A judgement column's stored words (合格, 不合格, 待定) are the console's own and read in the
// console's language; every other stored text is shown as it was stored.
bool holdsJudgement(TestKind kind, const QString& column) {
    // The same field test as the judgement check in record_edit.cpp.
    const KindColumn* c = kindColumn(kind, column);
    return c && (c->field == Field::TvJudgement || c->field == Field::LeakageJudgement ||
                 c->field == Field::ElecJudgement);
}

}  // namespace

void DirectGridReader::first(const GridPlan& plan, int pageSize, std::function<void(GridAnswer<FirstPage>)> done) {
    // Answers before returning, so late is always false.
    done({history_.firstPage(plan, pageSize), false});
}

void DirectGridReader::next(const PageRequest& request, std::function<void(GridAnswer<std::vector<GridRow>>)> done) {
    done({history_.page(request), false});
}

void WorkerGridReader::first(const GridPlan& plan, int pageSize, std::function<void(GridAnswer<FirstPage>)> done) {
    worker_.submit<std::optional<FirstPage>>(
        [folder = folder_, plan, pageSize](StoreContext& c) {
            return keptHistory(c, folder).firstPage(plan, pageSize);
        },
        deadlineMs_, [done](std::optional<FirstPage> page) { done({std::move(page), false}); },
        [done] { done({std::nullopt, true}); });
}

void WorkerGridReader::next(const PageRequest& request, std::function<void(GridAnswer<std::vector<GridRow>>)> done) {
    worker_.submit<std::optional<std::vector<GridRow>>>(
        [folder = folder_, request](StoreContext& c) {
            return keptHistory(c, folder).page(request);
        },
        deadlineMs_, [done](std::optional<std::vector<GridRow>> rows) { done({std::move(rows), false}); },
        [done] { done({std::nullopt, true}); });
}

RecordGridModel::RecordGridModel(GridReader& reader, QObject* parent) : QAbstractTableModel(parent), reader_(reader) {}

// The generation moves first so any answer already in flight is ignored. The callbacks are moved
// out before they are called, so one that starts a new query cannot be caught by this drop.
void RecordGridModel::dropReads() {
    ++generation_;
    querying_ = fetching_ = false;
    std::function<void(QueryOutcome)> query = std::exchange(queryDone_, {});
    std::vector<std::function<void(bool)>> pages = std::exchange(pageWaiters_, {});
    if (query) query({std::nullopt, false, true});
    for (const auto& then : pages) then(false);
}

// Keeps the sort column and query_, so a later sort uses the last kind.
void RecordGridModel::clear() {
    dropReads();
    beginResetModel();
    rows_.clear();
    columns_.clear();
    statement_.clear();
    found_ = 0;
    ran_ = false;
    endResetModel();
}

void RecordGridModel::sort(int column, Qt::SortOrder order) {
    // An out-of-range column means the stored order. Only a grid that has run re-reads, and
    // without a completion callback.
    sortColumn_ = column >= 0 && column < int(parameterColumns(query_.kind).size()) ? column : -1;
    sortOrder_ = order;
    if (ran_) start(query_);
}

std::optional<GridPlan> RecordGridModel::plan(const HistoryQuery& query) const {
    const auto condition = queryCondition(query);
    if (!condition) return std::nullopt;
    // Another kind starts in its stored order.
    const int sortColumn = query.kind == query_.kind ? sortColumn_ : -1;
    GridPlan p;
    p.kind = query.kind;
    p.condition = *condition;
    p.sortColumn = sortColumn;
    p.descending = sortOrder_ == Qt::DescendingOrder;
    return p;
}

void RecordGridModel::start(const HistoryQuery& query, std::function<void(QueryOutcome)> done) {
    const std::optional<GridPlan> p = plan(query);
    // A query that cannot run empties the grid and reports found as nullopt, not superseded.
    if (!p) {
        clear();
        if (done) done({std::nullopt, false, false});
        return;
    }
    // Dropped before the new callback is stored, so only the earlier query's callback hears
    // superseded.
    dropReads();
    const quint64 generation = generation_;
    querying_ = true;
    queryDone_ = std::move(done);
    // QPointer covers a model destroyed before the answer. The generation copy rejects answers of
    // a replaced query.
    reader_.first(*p, kPage, [self = QPointer(this), generation, query, plan = *p](GridAnswer<FirstPage> a) {
        if (!self || self->generation_ != generation) return;
        self->querying_ = false;
        // Taken out before install, because a failed page makes install call clear(). clear() runs
        // dropReads, which would otherwise report this very query as superseded.
        const std::function<void(QueryOutcome)> then = std::exchange(self->queryDone_, {});
        const std::optional<qint64> found = self->install(query, plan, std::move(a.value));
        if (then) then({found, a.late, false});
    });
}

// found is set only when the reader answers within start, as DirectGridReader does. Otherwise
// nullopt is returned.
std::optional<qint64> RecordGridModel::run(const HistoryQuery& query) {
    std::optional<qint64> found;
    start(query, [&found](QueryOutcome o) { found = o.found; });
    return found;
}

std::optional<qint64> RecordGridModel::install(const HistoryQuery& query, const GridPlan& p,
                                               std::optional<FirstPage> page) {
    if (!page) {
        clear();
        return std::nullopt;
    }
    // plan() already read a new kind in stored order; this keeps later sorts consistent with it.
    if (query.kind != query_.kind) sortColumn_ = -1;
    // Clears a failure from an earlier query so paging can resume.
    pagesFailed_ = false;
    query_ = query;
    plan_ = p;
    // Later page requests carry this bound, so only the records present at the first read are
    // listed.
    maxRowid_ = page->maxRowid;
    beginResetModel();
    statement_ = shownStatement(query);
    columns_ = gridColumns(query.kind);
    rows_ = std::move(page->rows);
    found_ = page->found;
    ran_ = true;
    endResetModel();
    return found_;
}

std::vector<RecordRef> RecordGridModel::recordsFrom(int gridRow, int n) const {
    std::vector<RecordRef> out;
    if (!isRecordRow(gridRow) || n <= 0) return out;
    // Grid row r is rows_[r - 2], so grid row 2 is the first record. The reference's name is taken
    // from the row's first value.
    for (std::size_t i = std::size_t(gridRow - 2); i < rows_.size() && out.size() < std::size_t(n); ++i)
        out.push_back({rows_[i].rowid, rows_[i].values.value(0).toString()});
    return out;
}

void RecordGridModel::readUpTo(qint64 records, std::function<void(bool)> then) {
    // Done at once when enough rows are read, nothing ran, or every found record is read.
    // Otherwise it fetches one page and calls itself again. For 600 records with 256-row pages,
    // two fetches reach 768, and then reports true.
    if (qint64(rows_.size()) >= records || !ran_ || qint64(rows_.size()) >= found_) {
        if (then) then(true);
        return;
    }
    // An earlier page failure, or a first page still pending, ends the wait with false.
    if (pagesFailed_ || querying_) {
        if (then) then(false);
        return;
    }
    fetchNext([self = QPointer(this), records, then](bool ok) {
        if (!self) return;
        if (!ok) {
            if (then) then(false);
            return;
        }
        self->readUpTo(records, then);
    });
}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
    // For example, 10 rows read of 300 found gives 12 rows; none found gives the name row alone.
    if (parent.isValid() || !ran_) return 0;
    // The column names, the records read so far and, after any record, one empty row.
    return 1 + int(rows_.size()) + (found_ > 0 ? 1 : 0);
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    // Every cell's tooltip shows the query's statement.
    if (role == Qt::ToolTipRole) return statement_;
    const int row = index.row(), col = index.column();
    if (row == 0) return uiText(columns_.value(col));
    // The row past the last read record is the empty trailing row.
    if (row - 1 >= int(rows_.size())) return QString();
    const auto& cols = parameterColumns(query_.kind);
    const LocalColumn& column = cols[std::size_t(col)];
    const QString text = cellText(column.type, rows_[std::size_t(row - 1)].values.value(col));
    // Only judgement words are translated; other stored text stays as stored.
    return holdsJudgement(query_.kind, column.name) ? uiText(text) : text;
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation o, int role) const {
    // The column names head the grid where it is scrolled to as well. 测试编号 and 测试日期 sort
    // the newest first at the first click.
    if (o == Qt::Horizontal && role == Qt::InitialSortOrderRole) {
        const QString name = columns_.value(section);
        return name == QString::fromUtf8(kDateColumn) || name == kRecordColumn ? QVariant(int(Qt::DescendingOrder))
                                                                              : QVariant(int(Qt::AscendingOrder));
    }
    if (role != Qt::DisplayRole) return {};
    return o == Qt::Horizontal ? QVariant(uiText(columns_.value(section))) : QVariant(QString());
}

bool RecordGridModel::canFetchMore(const QModelIndex& parent) const {
    // Paging waits while the first page or another page is read, and stops after a failure until
    // the next query installs.
    return !parent.isValid() && ran_ && !querying_ && !fetching_ && !pagesFailed_ && qint64(rows_.size()) < found_;
}

void RecordGridModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) fetchNext({});
}

void RecordGridModel::fetchNext(std::function<void(bool)> then) {
    // One page at a time: a request made while one is read waits for its answer.
    if (then) pageWaiters_.push_back(std::move(then));
    if (fetching_) return;
    // With no row there is no rowid to continue after, so the list is taken as ended, found
    // becomes 0, and waiters hear true.
    if (rows_.empty()) {
        found_ = 0;
        for (const auto& waiter : std::exchange(pageWaiters_, {})) waiter(true);
        return;
    }
    PageRequest request;
    request.plan = plan_;
    request.maxRowid = maxRowid_;
    // Continues after the last rowid read, at the count already read, bounded by the first read's
    // maximum rowid.
    request.after = rows_.back().rowid;
    request.position = qint64(rows_.size());
    request.limit = kPage;
    fetching_ = true;
    const quint64 generation = generation_;
    reader_.next(request, [self = QPointer(this), generation](GridAnswer<std::vector<GridRow>> a) {
        if (!self || self->generation_ != generation) return;
        RecordGridModel& m = *self;
        m.fetching_ = false;
        const std::vector<std::function<void(bool)>> waiters = std::exchange(m.pageWaiters_, {});
        // A failure sets pagesFailed_, which blocks canFetchMore and readUpTo until install clears
        // it.
        if (!a.value) {
            m.pagesFailed_ = true;
            emit m.pageFailed(a.late);
        } else if (a.value->empty()) {
            // The rest is gone (deleted meanwhile): the list ends here.
            m.found_ = qint64(m.rows_.size());
        } else {
            std::vector<Row>& more = *a.value;
            // Model row 0 holds the names, so with 256 records read the new ones become rows 257
            // onward.
            const int at = 1 + int(m.rows_.size());
            m.beginInsertRows({}, at, at + int(more.size()) - 1);
            for (Row& r : more) m.rows_.push_back(std::move(r));
            m.endInsertRows();
        }
        // Waiters hear true both when rows arrived and when an empty page ended the list.
        for (const auto& waiter : waiters) waiter(a.value.has_value());
    });
}

}  // namespace varnot
