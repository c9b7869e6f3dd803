/*
 * Lets the operator query the stored test records of one kind by a column, an operator and one or
 * two values, list them in a grid that `model_` fills page by page through `reader_`, and then
 * delete, modify, show on the channels or export them to CSV. Each database step (the query's
 * first page and count, a delete, a record read) runs on `worker_` with the deadline
 * `kDeadlineMs`. While it waits, `commandsWait` disables the window's buttons and returns the
 * closure that enables them again. The main window learns of deletes and displays through the
 * callbacks in `host_`. After a delete, `requery` runs the same query again and puts the grid back
 * where it was.
 */
#include "history/history_window.h"

#include "acquisition/csv_export.h"
#include "history/modify_window.h"
#include "history/record_display.h"
#include "ui_text/ui_text.h"
#include "ui_text/widget_texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace varnot {

namespace {

// The window's texts.
const QString kTitle = QStringLiteral("历史数据查询");
// The caption of every message and question this window puts to the operator.
const QString kInfo = QStringLiteral("信息提示");
const QString kNoResult = QStringLiteral("没有符合条件的查询结果！");
const QString kNoSelection = QStringLiteral("操作错误！您还没有选中任何一条记录！");
const QString kConfirmOne = QStringLiteral("您确定要删除所选记录吗？");
const QString kDeleted = QStringLiteral("删除完毕！");
const QString kRunning = QStringLiteral("测试正在进行，不能显示记录！");
// The one deadline for every step this window gives the worker; `tellLate` names the same figure
// to the operator.
constexpr int kDeadlineMs = kHistoryDeadlineMs;
const QString kPageFailed = QStringLiteral("本地测试数据库无法读取，列表到此为止。请重新查询。");
const QString kBadRunCount = QStringLiteral("删除的条数必须是大于0的整数！请重新输入。");
// A delete that left records: which, and why; with the count of those it did delete.
QString deleteReport(const DeleteOutcome& outcome) {
    QStringList lines;
    if (!outcome.deleted.isEmpty()) lines << uiText(QStringLiteral("已删除 %1 条记录。")).arg(outcome.deleted.size());
    lines << uiText(QStringLiteral("以下记录未能删除：%1")).arg(outcome.left.join(uiText(QStringLiteral("、"))))
          << uiText(QStringLiteral("原因：%1")).arg(uiText(outcome.reason));
    return lines.join(u'\n');
}
// Shows the count as the operator typed it, not as parsed, so " 3 " appears with its spaces.
QString confirmRun(const QString& count) {
    return uiText(QStringLiteral("您确定要删除 %1 条所选记录吗？")).arg(count);
}
const QStringList kDisplayGroups = {QStringLiteral("1-3通道"), QStringLiteral("4-6通道"),
                                    QStringLiteral("1-6通道")};
const QString kHelp = QStringLiteral(
    "使用说明：\n"
    "1. 选择测试类型，再选择查询名称和方向，输入参数值（方向为“介于”时输入参数值1和参数值2；"
    "日期写作 2009-09-01 或 2009/09/01），点击“查询”。\n"
    "2. 在表格中点击一条记录将其选中，点击“删除记录”删除这一条；"
    "或在下方输入条数，点击“确定”，从选中的记录开始向下连续删除。\n"
    "3. 测试编号末尾的 L、M、R 分别表示左（1）、中（2）、右（3）测试通道，H 和 T 表示头部和尾部。");

// A run count is a whole number of at least 1.
std::optional<int> runCountOf(const QString& text) {
    // Only 1 to 6 digits with optional spaces around them, so no sign or fraction passes and the
    // value always fits an int. "0" or "000" passes the pattern and is refused by the n < 1 check
    // below.
    static const QRegularExpression whole(QStringLiteral("^\\s*\\d{1,6}\\s*$"));
    if (!whole.match(text).hasMatch()) return std::nullopt;
    const int n = text.trimmed().toInt();
    if (n < 1) return std::nullopt;
    return n;
}

}  // namespace

HistoryWindow::HistoryWindow(const QString& folder, Prompter& prompter, HistoryHost host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      prompter_(prompter),
      host_(std::move(host)),
      folder_(folder),
      reader_(worker_, folder, kDeadlineMs) {
    setWindowTitle(kTitle);
    // The window deletes itself when it closes; the exit button only calls close().
    setAttribute(Qt::WA_DeleteOnClose);
    model_ = new RecordGridModel(reader_, this);
    // A page that came too late gets the deadline message; any other failed page gets the text
    // saying the list stops there.
    connect(model_, &RecordGridModel::pageFailed, this, [this](bool late) {
        if (late)
            tellLate();
        else
            prompter_.message(kPageFailed, kInfo);
    });

    // Gives each widget its object name and returns it, so a widget is made and named in one
    // expression.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    kind_ = named(new QComboBox, "Combo3");
    column_ = named(new QComboBox, "Combo1");
    operator_ = named(new QComboBox, "Combo2");
    value1_ = named(new QLineEdit(QStringLiteral("0")), "Text1");
    value2_ = named(new QLineEdit, "Text2");
    count_ = named(new QLineEdit(QStringLiteral("0")), "Text4");
    // Only shows how many records the last query found; `shown` sets it.
    count_->setReadOnly(true);
    displayGroup_ = named(new QComboBox, "Combo4");
    // The slot text handed to `displaySlot`; after each record shown it becomes the slot that
    // follows.
    slot_ = named(new QLineEdit(QStringLiteral("0")), "Text5");
    runCount_ = named(new QLineEdit(QStringLiteral("1")), "Text3");
    queryButton_ = named(new QPushButton(QStringLiteral("查询")), "Command1");
    deleteButton_ = named(new QPushButton(QStringLiteral("删除记录")), "Command2");
    displayButton_ = named(new QPushButton(QStringLiteral("显示记录")), "Command3");
    modifyButton_ = named(new QPushButton(QStringLiteral("修改记录")), "Command5");
    runButton_ = named(new QPushButton(QStringLiteral("确定")), "Command9");
    exportButton_ = named(new QPushButton(QStringLiteral("导出CSV")), "exportCsv");
    exitButton_ = named(new QPushButton(QStringLiteral("退出")), "Command4");
    statement_ = named(new QLabel, "Qstr");
    statement_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The values are shown as typed, never read as markup; a long one is cut at the window's edge
    // (the grid's tooltip holds it whole) instead of widening the window past the screen.
    statement_->setTextFormat(Qt::PlainText);
    // The ignored horizontal size hint lets the label shrink below the width of its text.
    statement_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    keepTextsAsData(statement_);

    view_ = named(new QTableView, "grid");
    view_->setModel(model_);
    keepTextsAsData(view_);  // its tooltip is the statement
    view_->verticalHeader()->hide();
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // `requery` divides the viewport height by this row height to know how many rows fill the
    // view.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    // The column names stay above the rows however far the grid is scrolled; a click on one
    // sorts by it (测试编号 and 测试日期 newest first), a second click the other way.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->setSortingEnabled(true);

    auto* conditions = new QGridLayout;
    const auto labelled = [conditions](int col, const QString& caption, QWidget* w) {
        conditions->addWidget(new QLabel(caption), 0, col);
        conditions->addWidget(w, 1, col);
    };
    labelled(0, QStringLiteral("选择测试类型"), kind_);
    labelled(1, QStringLiteral("选择查询名称"), column_);
    labelled(2, QStringLiteral("选择方向"), operator_);
    labelled(3, QStringLiteral("参数值1"), value1_);
    labelled(4, QStringLiteral("参数值2"), value2_);
    conditions->addWidget(queryButton_, 1, 5);

    auto* found = new QHBoxLayout;
    found->addWidget(new QLabel(QStringLiteral("查询结果")));
    found->addWidget(count_);
    found->addWidget(new QLabel(QStringLiteral("条记录")));
    found->addSpacing(20);
    found->addWidget(statement_, 1);

    auto* commands = new QHBoxLayout;
    commands->addWidget(new QLabel(QStringLiteral("显示通道")));
    commands->addWidget(displayGroup_);
    commands->addWidget(slot_);
    commands->addWidget(displayButton_);
    commands->addWidget(modifyButton_);
    commands->addWidget(deleteButton_);
    commands->addSpacing(20);
    commands->addWidget(new QLabel(QStringLiteral("记录从选择项开始共")));
    commands->addWidget(runCount_);
    commands->addWidget(new QLabel(QStringLiteral("条纪录被删除")));
    commands->addWidget(runButton_);
    commands->addStretch();
    commands->addWidget(exportButton_);
    commands->addWidget(exitButton_);
    for (QLineEdit* small : {count_, slot_, runCount_}) small->setMaximumWidth(70);

    auto* help = named(new QLabel(kHelp), "help");
    help->setWordWrap(true);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(conditions);
    outer->addLayout(found);
    outer->addWidget(view_, 1);
    outer->addLayout(commands);
    outer->addWidget(help);

    kind_->addItems(historyKindNames());
    displayGroup_->addItems(kDisplayGroups);
    operator_->addItems(historyOperators());
    // The record commands stay off until a query finds records; `shown` turns them on and off
    // after that.
    value2_->setEnabled(false);
    displayButton_->setEnabled(false);
    modifyButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    exportButton_->setEnabled(false);
    // Fills the column list once, before the signals are connected.
    kindChosen();

    connect(kind_, &QComboBox::currentIndexChanged, this, &HistoryWindow::kindChosen);
    connect(column_, &QComboBox::currentIndexChanged, this, &HistoryWindow::columnChosen);
    // `activated` fires only when the operator picks an entry, so the list that `columnChosen`
    // refills does not reset the typed values.
    connect(operator_, &QComboBox::activated, this, &HistoryWindow::operatorChosen);
    connect(queryButton_, &QPushButton::clicked, this, &HistoryWindow::runQuery);
    connect(deleteButton_, &QPushButton::clicked, this, &HistoryWindow::deleteSelected);
    connect(runButton_, &QPushButton::clicked, this, &HistoryWindow::deleteRun);
    connect(modifyButton_, &QPushButton::clicked, this, &HistoryWindow::modifySelected);
    connect(displayButton_, &QPushButton::clicked, this, &HistoryWindow::displaySelected);
    connect(exportButton_, &QPushButton::clicked, this, &HistoryWindow::exportCsv);
    connect(exitButton_, &QPushButton::clicked, this, &QWidget::close);
    resize(1000, 600);
}

HistoryWindow::~HistoryWindow() {
    // The grid goes before the reader it asks for pages.
    view_->setModel(nullptr);
    // The model is deleted here, while `reader_` still exists; as a child of the window it would
    // otherwise be deleted only in ~QObject, after the members are gone.
    delete model_;
    model_ = nullptr;
}

void HistoryWindow::tellLate() {
    prompter_.message(notAnsweredText(StoreKind::Local, kDeadlineMs), kInfo);
}

// A kind text that is not recognised falls back to TV. The blocker keeps the clear and refill from
// calling `columnChosen` once per change, so it is called once, at the end.
void HistoryWindow::kindChosen() {
    const auto kind = historyKindOf(chosenText(kind_)).value_or(TestKind::TV);
    const QSignalBlocker quiet(column_);
    column_->clear();
    column_->addItems(conditionColumns(kind));
    column_->setCurrentIndex(0);
    columnChosen();
}

// Resets the operator list and turns off the second value; the typed values themselves stay.
void HistoryWindow::columnChosen() {
    operator_->clear();
    operator_->addItems(historyOperators());
    operator_->setCurrentIndex(0);
    value2_->setEnabled(false);
}

void HistoryWindow::operatorChosen() {
    // The second value is open only for kBetween. Every pick, even of the entry already shown,
    // resets the values to 0 and 1000.
    value2_->setEnabled(chosenText(operator_) == kBetween);
    value1_->setText(QStringLiteral("0"));
    value2_->setText(QStringLiteral("1000"));
}

void HistoryWindow::runQuery() {
    HistoryQuery q;
    q.kind = historyKindOf(chosenText(kind_)).value_or(TestKind::TV);
    q.column = chosenText(column_);
    q.op = chosenText(operator_);
    q.value1 = value1_->text();
    q.value2 = value2_->text();
    // The first page and the count are read on the worker's thread: opening the file reads the
    // schema of every stored test, and another program may hold it locked.
    const std::function<void()> restore = commandsWait();
    // `q` is captured by value, so the statement shown is the query that ran even if the lists
    // change meanwhile. The buttons come back even when a later query has superseded this one.
    model_->start(q, [this, q, restore](QueryOutcome outcome) {
        restore();
        if (outcome.superseded) return;
        shown(q, outcome, outcome.late);
        if (outcome.late) tellLate();
    });
}

// Only buttons enabled at the call are turned off and later turned on again, so commands already
// off stay off. QPointer skips a button deleted meanwhile. A second wait that overlaps the first
// finds those buttons already off, so only the first restore brings them back.
std::function<void()> HistoryWindow::commandsWait() {
    // This window's own buttons; a window opened from here (修改记录) keeps its own.
    QList<QPointer<QPushButton>> off;
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->window() == this && b->isEnabled()) {
            b->setEnabled(false);
            off << b;
        }
    return [off] {
        for (const QPointer<QPushButton>& b : off)
            if (b) b->setEnabled(true);
    };
}

// `quiet` drops the "no result" message; `requery` passes it because the operator did not ask for
// that query.
void HistoryWindow::shown(const HistoryQuery& query, const QueryOutcome& outcome, bool quiet) {
    const std::optional<qint64> found = outcome.found;
    statement_->setText(shownStatement(query));
    view_->setToolTip(shownStatement(query));
    // An empty count means the count could not be had; it is treated like zero records found.
    if (!found || *found == 0) {
        // Nothing of an earlier query stays to be deleted, changed or shown under this statement.
        deleteButton_->setEnabled(false);
        modifyButton_->setEnabled(false);
        displayButton_->setEnabled(false);
        exportButton_->setEnabled(false);
        if (!quiet) prompter_.message(kNoResult, kInfo);
        count_->setText(QStringLiteral("0"));
        return;
    }
    count_->setText(QString::number(*found));
    deleteButton_->setEnabled(true);
    modifyButton_->setEnabled(true);
    displayButton_->setEnabled(true);
    exportButton_->setEnabled(true);
}

int HistoryWindow::currentGridRow() const {
    const QModelIndex i = view_->currentIndex();
    // View row 0 is grid row 1 (the column-name row, as `writeExport` reads the model); -1 when no
    // row is current.
    return i.isValid() ? i.row() + 1 : -1;
}

bool HistoryWindow::selectionValid() {
    if (model_->isRecordRow(currentGridRow())) return true;
    prompter_.message(kNoSelection, kInfo);
    return false;
}

// Asks for the model to be read up to grid row gridRow - 1 + n, the last of the run. For example,
// row 5 with n = 3 asks for 7. `then` runs only if that read succeeded; the buttons come back
// either way.
void HistoryWindow::whenRead(int gridRow, int n, std::function<void()> then) {
    const std::function<void()> restore = commandsWait();
    model_->readUpTo(qint64(gridRow - 1 + n), [restore, then = std::move(then)](bool ok) {
        restore();
        // A list that could not be read on was named to the operator already.
        if (ok) then();
    });
}

void HistoryWindow::deleteSelected() {
    if (!selectionValid()) return;
    if (!prompter_.question(kConfirmOne, kInfo)) return;
    const int row = currentGridRow();
    // The record is named before anything is deleted.
    const std::vector<RecordRef> records = model_->recordsFrom(row, 1);
    if (host_.rereadStoredCount) host_.rereadStoredCount();
    deleteInBackground(records, [this, row](const DeleteOutcome& outcome) {
        deleted(outcome);
        prompter_.message(outcome.left.isEmpty() ? kDeleted : deleteReport(outcome), kInfo);
    });
}

void HistoryWindow::deleteInBackground(const std::vector<RecordRef>& records,
                                       std::function<void(const DeleteOutcome&)> after) {
    // The kind and row come from the query and selection shown when the delete starts.
    const TestKind kind = model_->query().kind;
    const int row = currentGridRow();
    const std::function<void()> restore = commandsWait();
    worker_.submit<DeleteOutcome>(
        [folder = folder_, kind, records](StoreContext& c) {
            return keptHistory(c, folder).deleteRecords(kind, records);
        },
        kDeadlineMs,
        [this, restore, row, after = std::move(after)](DeleteOutcome outcome) {
            // Before `requery` runs, `after` reports the delete while the grid still holds the old
            // list.
            after(outcome);
            requery(row, restore);
        },
        [this, restore, row, records] {
            // With no answer in time, every record is reported as left. The host is still told of
            // all of them, since the delete may finish later.
            DeleteOutcome outcome;
            for (const RecordRef& r : records) outcome.left << r.name;
            outcome.reason = notAnsweredText(StoreKind::Local, kDeadlineMs);
            prompter_.message(deleteReport(outcome), kInfo);
            // Whatever the delete may still do, the grid and the tests on screen are asked again.
            if (host_.recordsDeleted) host_.recordsDeleted(model_->query().kind, outcome.left);
            requery(row, restore);
        });
}

void HistoryWindow::requery(int gridRow, std::function<void()> then) {
    // The grid comes back where it was: the rows scrolled past are read again and the row that
    // followed the deleted ones stands where they stood. Nothing stays selected: another delete
    // takes a record the operator picks anew.
    const int top = view_->rowAt(0);
    // At least 1, so the division below can never be by zero.
    const int rowHeight = std::max(1, view_->verticalHeader()->defaultSectionSize());
    // Two rows more than fit, to cover a partly shown row. For example, 400 px at 26 px per row
    // gives 15 + 2 = 17.
    const int visible = view_->viewport()->height() / rowHeight + 2;
    view_->clearSelection();
    view_->setCurrentIndex({});
    model_->start(model_->query(), [this, top, gridRow, visible, then](QueryOutcome outcome) {
        // A later query took over; only the buttons are restored.
        if (outcome.superseded) {
            then();
            return;
        }
        shown(model_->query(), outcome, true);
        if (outcome.late) tellLate();
        // Enough rows below the top one to fill the view, so it can stand at the top.
        const int want = std::max(top + visible, gridRow - 1);
        model_->readUpTo(qint64(want), [this, top, then](bool) {
            // Row 0 needs no scroll, and a top beyond the shorter list is skipped.
            if (top > 0 && top < model_->rowCount())
                view_->scrollTo(model_->index(top, 0), QAbstractItemView::PositionAtTop);
            view_->clearSelection();
            view_->setCurrentIndex({});
            then();
        });
    });
}

void HistoryWindow::deleteRun() {
    if (!selectionValid()) return;
    const auto n = runCountOf(runCount_->text());
    if (!n) {
        prompter_.message(kBadRunCount, kInfo);
        return;
    }
    // The count is checked before the confirmation, so the question always shows a valid number.
    if (!prompter_.question(confirmRun(runCount_->text()), kInfo)) return;
    const int row = currentGridRow();
    // The selected record and the n - 1 listed below it, named before the first is deleted: a test
    // saved meanwhile cannot shift the run onto another record.
    whenRead(row, *n, [this, row, n = *n] {
        const std::vector<RecordRef> records = model_->recordsFrom(row, n);
        if (host_.rereadStoredCount) host_.rereadStoredCount();
        deleteInBackground(records, [this](const DeleteOutcome& outcome) {
            deleted(outcome);
            // The count goes back to 0, which `runCountOf` refuses, so the next run needs a count
            // typed anew.
            runCount_->setText(QStringLiteral("0"));
            prompter_.message(outcome.left.isEmpty() ? kDeleted : deleteReport(outcome), kInfo);
        });
    });
}

void HistoryWindow::deleted(const DeleteOutcome& outcome) {
    // The host hears only of records actually deleted; those left are named in the report.
    if (host_.recordsDeleted && !outcome.deleted.isEmpty())
        host_.recordsDeleted(model_->query().kind, outcome.deleted);
}

void HistoryWindow::modifySelected() {
    if (!selectionValid()) return;
    const std::vector<RecordRef> selected = model_->recordsFrom(currentGridRow(), 1);
    // The kind given to the dialog is channel 1's (TV when the host cannot say), not the kind of
    // the query shown.
    const TestKind kind = host_.channel1Kind ? host_.channel1Kind() : TestKind::TV;
    auto* dialog =
        new ModifyWindow(kind, *model_, selected.empty() ? std::nullopt : std::optional(selected.front()),
                         worker_, folder_, prompter_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

namespace {
// Carries the record and its error text from the worker's thread back to the window.
struct RecordRead {
    std::optional<StoredRecord> record;
    QString error;
};
}  // namespace

void HistoryWindow::displaySelected() {
    if (!selectionValid()) return;
    // Refused when the host cannot show records or a run is under way. `showRecord` checks the run
    // again after the read.
    if (!host_.showStoredRecord || (host_.running && host_.running())) {
        prompter_.message(kRunning, kInfo);
        return;
    }
    const std::vector<RecordRef> selected = model_->recordsFrom(currentGridRow(), 1);
    if (selected.empty()) return;
    const TestKind kind = model_->query().kind;
    const std::function<void()> restore = commandsWait();
    worker_.submit<RecordRead>(
        [folder = folder_, kind, ref = selected.front()](StoreContext& c) {
            RecordRead read;
            read.record = readStoredRecord(keptHistory(c, folder), kind, ref, &read.error);
            return read;
        },
        kDeadlineMs,
        [this, restore](RecordRead read) {
            restore();
            showRecord(read.record, read.error);
        },
        [this, restore] {
            restore();
            tellLate();
        });
}

// `error` is taken by value so `recordDisplayable` can fill it. A missing record shows the error
// the read left.
void HistoryWindow::showRecord(const std::optional<StoredRecord>& record, QString error) {
    if (!record || !recordDisplayable(*record, &error)) {
        prompter_.message(error, kInfo);
        return;
    }
    // A run started while the record was read keeps its channels.
    if (host_.running && host_.running()) {
        prompter_.message(kRunning, kInfo);
        return;
    }
    // The group index and slot text pick the slot. After a successful show, the slot field moves
    // to `slot.next`.
    const DisplaySlot slot = displaySlot(displayGroup_->currentIndex(), slot_->text());
    if (!host_.showStoredRecord(displayGroup_->currentIndex(), slot.slot, *record, &error)) {
        // A refusal with no error text is shown without a message.
        if (!error.isEmpty()) prompter_.message(error, kInfo);
        return;
    }
    slot_->setText(QString::number(slot.next));
    if (host_.shown) host_.shown();
}

void HistoryWindow::exportCsv() {
    // Nothing is exported and the "no result" text is shown when the query found nothing.
    if (model_->found() == 0) {
        prompter_.message(kNoResult, kInfo);
        return;
    }
    // Every record the query found, not only the pages scrolled to so far.
    whenRead(2, int(std::min<qint64>(model_->found(), std::numeric_limits<int>::max())), [this] { writeExport(); });
}

void HistoryWindow::writeExport() {
    CsvTable table;
    // The column names and the records; the empty row below them stays out.
    const int rows = model_->rowCount() - (model_->found() > 0 ? 1 : 0);
    for (int r = 0; r < rows; ++r) {
        QStringList line;
        for (int c = 0; c < model_->columnCount(); ++c)
            if (!view_->isColumnHidden(c)) line << model_->data(model_->index(r, c)).toString();
        table.push_back(line);
    }
    // The kind's name indexed by the enum's value; a kind outside the list gives an empty name and
    // so ".csv".
    const QString proposed = historyKindNames().value(int(model_->query().kind)) + QStringLiteral(".csv");
    const QString name = prompter_.saveFileName(proposed, QStringLiteral("CSV文件(.csv)|*.csv|*.*"));
    // An empty name means the operator cancelled; nothing is written.
    if (name.isEmpty()) return;
    if (!writeCsv(name, table)) prompter_.message(uiText(QStringLiteral("CSV文件无法写入：%1")).arg(name), kInfo);
}

}  // namespace varnot

namespace varnot {

// Makes the menu entry 查询, which opens the window built by `make` through `run`.
WindowEntry* attachHistory(QMenuBar* bar, CommandRunner run, std::function<HistoryWindow*()> make) {
    return new WindowEntry(bar, QStringLiteral("查询"), QStringLiteral("query1"), std::move(run), std::move(make));
}

}  // namespace varnot
