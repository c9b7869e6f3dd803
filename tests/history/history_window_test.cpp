// The history window through its own widgets: opened from the console window, its lists and
// value fields, the query with its count and messages, and deleting one record or a run of them.
#include "history/history_window.h"
#include "console/console.h"
#include "window/console_window.h"
#include "history/modify_window.h"
#include "stored_tests.h"
#include "storage/store_worker.h"
#include "support/csv_reader.h"
#include "support/event_wait.h"
#include "support/in_process_run.h"
#include "support/scripted_prompter.h"
#include "support/old_layout.h"
#include "support/shown_texts.h"
#include "ui_text/ui_text.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace varnot;
using namespace varnot::testing;

namespace {

// The exact texts the prompter must show: no query result, no record selected, and a delete that
// finished.
const QString kNoResult = QStringLiteral("没有符合条件的查询结果！");
const QString kNoSelection = QStringLiteral("操作错误！您还没有选中任何一条记录！");
const QString kDeleted = QStringLiteral("删除完毕！");

// Fixture like the calibration one, with the database folder pointed into the temporary folder.
// Each test opens the history window from the toolbar and drives it through its own widgets,
// waiting on StoreWorker after each command.
class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
        settings->initialiseMissing();
        // This is set before the console is built and loaded, so every database file the tests
        // write or read lands in the temporary folder.
        settings->write(Section::Canshu, u"dbpath", dir.filePath("db"));
        console =
            std::make_unique<Console>(*settings, prompter, Timing{}, [] { return QDate(2026, 12, 10); });
        console->load();
        window = std::make_unique<ConsoleWindow>(*console);
        window->setPrompter(prompter);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    // The console's local record files, used both to save fixture tests and to find each kind's
    // file path.
    LocalRecords databases() const { return console->testDatabases(); }
    QString field(Field f, int ch) const { return console->state().field(f, ch); }

    // Opens the history window as the operator does, from the toolbar.
    HistoryWindow* open() {
        // query2 is the toolbar's query action. It must be enabled, and it is clicked through the
        // toolbar button that shows it.
        QAction* key = window->findChild<QAction*>(QStringLiteral("query2"));
        EXPECT_TRUE(key && key->isEnabled());
        if (!key) return nullptr;
        QTest::mouseClick(window->findChild<QToolBar*>()->widgetForAction(key), Qt::LeftButton);
        // After the click, the console window hands back the history window; nullptr fails the
        // test and is returned to the caller.
        HistoryWindow* h = window->historyWindow();
        EXPECT_NE(h, nullptr);
        if (h) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(h));
        }
        return h;
    }
    template <typename T>
    T* in(HistoryWindow* h, const char* name) {
        T* w = h->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Chooses an item of a list as the operator does, with the keyboard.
    void choose(HistoryWindow* h, const char* combo, const QString& item) {
        // Moves by Up and Down keys until the index matches. From nothing chosen (-1), Down moves
        // toward the first item.
        QComboBox* box = in<QComboBox>(h, combo);
        const int target = box->findText(item);
        ASSERT_GE(target, 0) << item.toStdString();
        box->setFocus();
        while (box->currentIndex() != target)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    void type(HistoryWindow* h, const char* field, const QString& text) {
        QLineEdit* edit = in<QLineEdit>(h, field);
        // Clearing by select-all and Delete, then typing key by key, gives the field the same
        // edits an operator would make.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // A command button, and the wait for the database's answer (deletes run off the window's
    // thread).
    void press(HistoryWindow* h, const char* button) {
        // Commands may hand their database work to StoreWorker. The wait ends when its pending
        // count reaches zero, or when the 60000 limit runs out.
        QTest::mouseClick(in<QPushButton>(h, button), Qt::LeftButton);
        EXPECT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
    }
    // Queries TV records by 化成电压 > value.
    void queryAbove(HistoryWindow* h, const QString& value) {
        // Sets kind and column through the lists, then types the value and runs the query with
        // Command1.
        choose(h, "Combo3", QStringLiteral("TV测试"));
        choose(h, "Combo1", QStringLiteral("化成电压"));
        type(h, "Text1", value);
        press(h, "Command1");
    }
    // Clicks the first cell of a grid row, counted as the grid counts (row 1: the column names).
    void select(HistoryWindow* h, int gridRow) {
        // gridRow 1 is the row of column names, so the model row is gridRow - 1; select(h, 3)
        // clicks model row 2, the second record. The row is scrolled into view first so its
        // rectangle is valid to click.
        QTableView* grid = in<QTableView>(h, "grid");
        grid->scrollTo(grid->model()->index(gridRow - 1, 0));
        const QRect cell = grid->visualRect(grid->model()->index(gridRow - 1, 0));
        ASSERT_TRUE(cell.isValid()) << gridRow;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The window must take the click as the same grid row.
        ASSERT_EQ(h->currentGridRow(), gridRow);
    }
    QStringList listed(HistoryWindow* h) {
        QStringList names;
        auto* model = in<QTableView>(h, "grid")->model();
        // Model row 0 holds the column names, and the last row is the empty row below the records.
        // Only rows 1 to rowCount - 2 hold names: three records give five rows, and rows 1 to 3
        // are read.
        for (int r = 1; r < model->rowCount() - 1; ++r) names << model->index(r, 0).data().toString();
        return names;
    }
    // Read straight from the TV file, not from the window, so it shows what the database really
    // holds.
    QStringList stored() { return FileCheck(databases().filePath(TestKind::TV)).names("铝箔TV参数"); }
    bool curveStored(const QString& name) {
        return FileCheck(databases().filePath(TestKind::TV)).curveStored(name);
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Console> console;
    std::unique_ptr<ConsoleWindow> window;
};

TEST_F(HistoryWindowTest, OpensModelessFromQueryAndClosesWhenARunStarts) {
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->windowTitle(), QStringLiteral("历史数据查询"));
    // The window must not block the console window behind it.
    EXPECT_FALSE(h->isModal());
    // The menu entry brings the same window to the front.
    QAction* menu = nullptr;
    for (QAction* a : window->menuBar()->actions())
        if (a->text() == QStringLiteral("查询")) menu = a;
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    EXPECT_EQ(window->historyWindow(), h);

    // QPointer clears itself when the window is deleted, which is how the closing is seen.
    QPointer<HistoryWindow> watched(h);
    connectInstrument(*console);
    // With no answer scripted, test13's question is declined and no run starts, yet the history
    // window still closes.
    console->toolbarCommand(QStringLiteral("test13"));  // declined at its question: no run
    EXPECT_TRUE(waitFor([&] { return watched.isNull(); }));
    // The menu now opens a new, visible window.
    menu->trigger();
    ASSERT_NE(window->historyWindow(), nullptr);
    EXPECT_TRUE(window->historyWindow()->isVisible());
}

TEST_F(HistoryWindowTest, ListsFollowTheKindAndAnOperatorResetsTheValues) {
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    const auto items = [&](const char* combo) {
        QStringList out;
        QComboBox* box = in<QComboBox>(h, combo);
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    EXPECT_EQ(items("Combo3"), QStringList({"TV测试", "漏电流测试", "电解液测试"}));
    EXPECT_EQ(items("Combo4"), QStringList({"1-3通道", "4-6通道", "1-6通道"}));
    EXPECT_EQ(items("Combo1"),
              QStringList({"化成电压", "测试电流", "升压时间", "测试编号", "测试人", "测试日期"}));
    EXPECT_EQ(items("Combo2"), QStringList({">", "<", "介于", "="}));
    // These are the defaults. Text2, the second bound, stays off until 介于 is chosen.
    EXPECT_EQ(in<QLineEdit>(h, "Text1")->text(), "0");
    EXPECT_EQ(in<QLineEdit>(h, "Text3")->text(), "1");
    EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "0");
    EXPECT_EQ(in<QLineEdit>(h, "Text5")->text(), "0");
    EXPECT_FALSE(in<QLineEdit>(h, "Text2")->isEnabled());

    choose(h, "Combo3", QStringLiteral("电解液测试"));
    EXPECT_EQ(items("Combo1"),
              QStringList({"测试电流", "设定电压", "火花电压", "测试编号", "测试人", "测试日期"}));
    choose(h, "Combo3", QStringLiteral("漏电流测试"));
    EXPECT_EQ(items("Combo1"),
              QStringList({"漏电流电压", "漏电流", "测试时间", "测试编号", "测试人", "测试日期"}));

    struct Case {
        const char* op;
        bool secondValue;
    };
    // Each operator differs from the one before it, and the first differs from the default, so
    // every choice is a real change. Each change resets Text1 to "0" and Text2 to "1000", and
    // enables Text2 only for 介于.
    for (const Case& c :
         {Case{"介于", true}, Case{"<", false}, Case{"=", false}, Case{"介于", true}, Case{">", false}}) {
        type(h, "Text1", QStringLiteral("55"));
        type(h, "Text2", QStringLiteral("66"));
        choose(h, "Combo2", QString::fromUtf8(c.op));
        EXPECT_EQ(in<QLineEdit>(h, "Text1")->text(), "0") << c.op;
        EXPECT_EQ(in<QLineEdit>(h, "Text2")->text(), "1000") << c.op;
        EXPECT_EQ(in<QLineEdit>(h, "Text2")->isEnabled(), c.secondValue) << c.op;
    }
}

TEST_F(HistoryWindowTest, QueryShowsTheCountTheStatementAndTheGrid) {
    // numberedTests(3) saves T1HL to T3HL. The query "> 100" below finds only T2HL and T3HL, so
    // T1HL's formation voltage is not above 100.
    ASSERT_EQ(databases().save(numberedTests(3)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("100"));
    EXPECT_TRUE(prompter.shown.empty());
    // Text4 holds the count of records found.
    EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "2");
    EXPECT_EQ(in<QLabel>(h, "Qstr")->text(), QStringLiteral("select * from 铝箔TV参数 where 化成电压>100"));
    EXPECT_EQ(listed(h), QStringList({"T2HL", "T3HL"}));
    // Model row 0 holds the column names, and column 1 is the first one after the test number.
    EXPECT_EQ(in<QTableView>(h, "grid")->model()->index(0, 1).data().toString(), QStringLiteral("化成电压"));
    // Delete is on once records are listed.
    EXPECT_TRUE(in<QPushButton>(h, "Command2")->isEnabled());

    // A value the column cannot hold, a column the table lacks, nothing found, a missing file:
    // one message and the count "0", and nothing of the earlier query stays to be deleted,
    // changed or shown under the new statement.
    struct Case {
        const char* kind;
        const char* column;
        const char* value;
        int modelRows;  // what the grid holds afterwards: nothing, or the column names only
    };
    for (const Case& c : {Case{"TV测试", "化成电压", "0 or 1=1", 0}, Case{"电解液测试", "火花电压", "1", 0},
                          Case{"TV测试", "化成电压", "5000", 1}, Case{"漏电流测试", "漏电流", "0", 0}}) {
        // Every case starts from a successful query of two records, so there is an earlier list to
        // be cleared.
        queryAbove(h, QStringLiteral("100"));
        ASSERT_EQ(in<QLineEdit>(h, "Text4")->text(), "2");
        prompter.shown.clear();
        choose(h, "Combo3", QString::fromUtf8(c.kind));
        choose(h, "Combo1", QString::fromUtf8(c.column));
        type(h, "Text1", QString::fromUtf8(c.value));
        press(h, "Command1");
        ASSERT_EQ(prompter.shown.size(), 1u) << c.value;
        EXPECT_EQ(prompter.shown[0].text, kNoResult);
        EXPECT_EQ(prompter.shown[0].title, QStringLiteral("信息提示"));
        EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "0") << c.value;
        // 0 rows means the grid was emptied. 1 means only the row of column names stayed, as for a
        // query that ran and found nothing.
        EXPECT_EQ(in<QTableView>(h, "grid")->model()->rowCount(), c.modelRows) << c.value;
        // Delete, display, modify and export are all off while nothing is listed.
        for (const char* button : {"Command2", "Command3", "Command5", "exportCsv"})
            EXPECT_FALSE(in<QPushButton>(h, button)->isEnabled()) << c.value << ' ' << button;
    }
    // Querying the leakage kind does not create its missing file.
    EXPECT_FALSE(QFileInfo::exists(databases().filePath(TestKind::Leakage)));
}

TEST_F(HistoryWindowTest, DeletesOnlyASelectedRecordWhenConfirmed) {
    ASSERT_EQ(databases().save(numberedTests(3)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    ASSERT_EQ(listed(h), QStringList({"T1HL", "T2HL", "T3HL"}));

    // No row chosen, the column names, the empty row below the records.
    for (int row : {0, 1, 5}) {
        // Row 0 means nothing is selected yet, row 1 is the column names, and row 5 is the empty
        // row below three records (model row 4). Command2 deletes one record and Command9 a run;
        // each refuses all three rows.
        if (row > 0) select(h, row);
        for (const char* button : {"Command2", "Command9"}) {
            prompter.shown.clear();
            press(h, button);
            ASSERT_EQ(prompter.shown.size(), 1u) << row;
            EXPECT_EQ(prompter.shown[0].text, kNoSelection) << row << button;
        }
    }
    select(h, 3);
    prompter.shown.clear();
    // No at the confirmation deletes nothing.
    prompter.answers = {false};
    press(h, "Command2");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("您确定要删除所选记录吗？"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("信息提示"));
    EXPECT_EQ(stored().size(), 3);

    // The console takes its save counter back from the settings store before deleting.
    settings->write(Section::Canshu, u"存储运行标志", QStringLiteral("7"));
    // The store holds 7 while the console still counts 0; after the delete, the console's count is
    // 7.
    ASSERT_EQ(console->storedCount(), 0);
    prompter.answers = {true};
    press(h, "Command2");
    EXPECT_EQ(prompter.messages(), QStringList({kDeleted}));
    EXPECT_EQ(console->storedCount(), 7);
    EXPECT_EQ(stored(), QStringList({"T1HL", "T3HL"}));
    // The deleted record's curve goes with it, and the others keep theirs.
    EXPECT_FALSE(curveStored("T2HL"));
    EXPECT_TRUE(curveStored("T1HL") && curveStored("T3HL"));
    EXPECT_EQ(listed(h), QStringList({"T1HL", "T3HL"}));
    // The count follows the list, not the earlier query.
    EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "2");
    // Nothing stays selected: a second delete asks for a record first.
    prompter.shown.clear();
    prompter.answers = {true};
    press(h, "Command2");
    // The deleted row's selection is not passed on to the record that moved into it.
    EXPECT_EQ(prompter.messages(), QStringList({kNoSelection}));
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(HistoryWindowTest, DeletesTheRunNamedBeforeTheFirstIsDeleted) {
    ASSERT_EQ(databases().save(numberedTests(5)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));

    // Count 3 on the second record: records 2, 3 and 4 go, the count runs down to "0".
    select(h, 3);
    // Grid row 3 is T2HL, so a count of 3 runs over T2HL, T3HL and T4HL.
    type(h, "Text3", QStringLiteral("3"));
    prompter.answers = {true};
    press(h, "Command9");
    // The question names the count before anything goes.
    EXPECT_EQ(prompter.shown.front().text, QStringLiteral("您确定要删除 3 条所选记录吗？"));
    EXPECT_EQ(prompter.messages(), QStringList({kDeleted}));
    EXPECT_EQ(stored(), QStringList({"T1HL", "T5HL"}));
    for (const char* gone : {"T2HL", "T3HL", "T4HL"}) EXPECT_FALSE(curveStored(gone)) << gone;
    // The run count is reset to "0" after the delete.
    EXPECT_EQ(in<QLineEdit>(h, "Text3")->text(), "0");
    EXPECT_EQ(listed(h), QStringList({"T1HL", "T5HL"}));
    EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "2");

    // A test saved while the question is open is not listed, so a run reaching past the last
    // record listed leaves it alone.
    select(h, 3);
    // Grid row 3 is now T5HL, the last one listed, so a count of 4 reaches past it.
    type(h, "Text3", QStringLiteral("4"));
    prompter.shown.clear();
    prompter.answers = {true};
    // Runs while the confirmation is up. An ASSERT here ends only this lambda.
    prompter.onQuestion = [&](const QString&) {
        ASSERT_EQ(databases().save(tvTest("NEWHL", 900)), QString());
    };
    press(h, "Command9");
    prompter.onQuestion = nullptr;
    // NEWHL was saved after the list was read, so it is kept, and it is listed once the list is
    // read again.
    EXPECT_EQ(stored(), QStringList({"T1HL", "NEWHL"}));
    EXPECT_TRUE(curveStored("NEWHL"));
    EXPECT_EQ(listed(h), QStringList({"T1HL", "NEWHL"}));
}

TEST_F(HistoryWindowTest, ARunCountThatIsNotAWholeNumberAboveZeroIsRefused) {
    ASSERT_EQ(databases().save(numberedTests(3)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    select(h, 2);
    // A fraction, a negative, zero, letters, empty text, two numbers and a value beyond int range.
    // Each one gets one plain message and no done message, and all three records stay.
    for (const char* count : {"1.5", "-1", "0", "abc", "", "1 2", "99999999999"}) {
        type(h, "Text3", QString::fromUtf8(count));
        prompter.shown.clear();
        prompter.answers = {true};
        press(h, "Command9");
        ASSERT_EQ(prompter.shown.size(), 1u) << count;
        EXPECT_EQ(prompter.shown[0].kind, QStringLiteral("message")) << count;
        EXPECT_NE(prompter.shown[0].text, kDeleted);
        EXPECT_EQ(stored().size(), 3) << count;
    }
}

// Tests T1HL.. (rise 10 s, delay 20 s) whose curves hold 300 samples.
std::vector<StoredTest> testsWithCurves(int n) {
    // Each test's curve is replaced by a flat one of 300 samples, which the modify ranges of the
    // times rest on.
    std::vector<StoredTest> tests = numberedTests(n);
    for (StoredTest& t : tests) {
        t.volts.assign(300, 100.0f);
        t.amps.assign(300, 0.1f);
    }
    return tests;
}

TEST_F(HistoryWindowTest, ModifyChangesOnlyTheChosenColumnOfTheSelectedRecord) {
    ASSERT_EQ(databases().save(testsWithCurves(3)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    FileCheck check(databases().filePath(TestKind::TV));
    const QVariantList before1 = check.row("铝箔TV参数", "T1HL"), before2 = check.row("铝箔TV参数", "T2HL"),
                       before3 = check.row("铝箔TV参数", "T3HL");

    prompter.shown.clear();
    // With no row selected, Command5 refuses and no modify window is made.
    press(h, "Command5");  // nothing selected
    EXPECT_EQ(prompter.messages(), QStringList({kNoSelection}));
    EXPECT_EQ(h->findChild<ModifyWindow*>(), nullptr);

    // Grid row 3 is T2HL, the record every attempt below is aimed at.
    select(h, 3);
    press(h, "Command5");
    auto* m = h->findChild<ModifyWindow*>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isModal());
    EXPECT_EQ(m->windowTitle(), QStringLiteral("记录修改"));
    QComboBox* columns = m->findChild<QComboBox*>(QStringLiteral("Combo1"));
    QLineEdit* value = m->findChild<QLineEdit*>(QStringLiteral("Text1"));
    QPushButton* write = m->findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_TRUE(columns && value && write);
    // The TV kind offers 14 columns to change, 化成电压 first.
    EXPECT_EQ(columns->count(), 14);
    EXPECT_EQ(columns->itemText(0), QStringLiteral("化成电压"));

    // An empty column name keeps the current choice. Each attempt waits for the worker and returns
    // the messages it caused.
    const auto attempt = [&](const char* column, const char* text) {
        if (*column) columns->setCurrentIndex(columns->findText(QString::fromUtf8(column)));
        value->setText(QString::fromUtf8(text));
        prompter.shown.clear();
        QTest::mouseClick(write, Qt::LeftButton);
        EXPECT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
        return prompter.messages();
    };
    // No column has been chosen yet.
    EXPECT_EQ(attempt("", "75"), QStringList({"您还未选择修改项目！"}));
    EXPECT_EQ(attempt("升压时间", ""), QStringList({"您还未输入修改后的值！"}));
    const QString failed = QStringLiteral("操作错误！请检查以后重新执行该操作！");
    // Text that is not a number, or not a date, fails with the generic message.
    EXPECT_EQ(attempt("化成电压", "abc"), QStringList({failed}));
    EXPECT_EQ(attempt("测试日期", "yesterday"), QStringList({failed}));
    // None of the refused attempts touched the record.
    EXPECT_EQ(check.row("铝箔TV参数", "T2HL"), before2);
    // The window names the record it changes.
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("record"))->text(), QStringLiteral("修改的记录：T2HL"));

    // A value outside what the column means is refused with the range, naming the record: the
    // parameters keep their entry ranges, the times the curve of 300 samples (delay 20 s, rise
    // 10 s), the judgement its three texts.
    struct Refused {
        const char* column;
        const char* text;
        const char* message;
    };
    // The time limits follow from the curve. 300 samples less the 20 s delay give the rise time's
    // top of 280, and less the 10 s rise give the delay's top of 290.
    for (const Refused& r : {
             Refused{"化成电压", "0", "记录 T2HL 未修改：化成电压的范围是1～1000，请重新输入！"},
             Refused{"化成电压", "-5", "记录 T2HL 未修改：化成电压的范围是1～1000，请重新输入！"},
             Refused{"测试电流", "16", "记录 T2HL 未修改：测试电流的范围是0.2～15，请重新输入！"},
             Refused{"升压时间指标", "0", "记录 T2HL 未修改：升压时间指标的范围是0.5～9000，请重新输入！"},
             Refused{"升压时间", "281", "记录 T2HL 未修改：升压时间的范围是0～280，请重新输入！"},
             Refused{"延迟时间", "291", "记录 T2HL 未修改：延迟时间的范围是1～290，请重新输入！"},
             Refused{"延迟时间", "0", "记录 T2HL 未修改：延迟时间的范围是1～290，请重新输入！"},
             Refused{"TV特性", "好", "记录 T2HL 未修改：TV特性只能是“合格”、“不合格”或“待定”"},
         }) {
        EXPECT_EQ(attempt(r.column, r.text), QStringList({QString::fromUtf8(r.message)})) << r.column << r.text;
        EXPECT_EQ(check.row("铝箔TV参数", "T2HL"), before2) << r.column << r.text;
    }
    // The ends of each range are taken.
    for (const auto& [column, text] : {std::pair{"化成电压", "1000"}, std::pair{"升压时间", "280"},
                                       std::pair{"TV特性", "不合格"}, std::pair{"化成电压", "200"},
                                       std::pair{"升压时间", "10"}, std::pair{"TV特性", "合格"}})
        EXPECT_EQ(attempt(column, text), QStringList({"修改完毕！重新点击查询可以看到修改结果"})) << column;
    // The accepted writes ended on the saved values (200, 10, 合格), so the row equals its saved
    // form again.
    EXPECT_EQ(check.row("铝箔TV参数", "T2HL"), before2);

    EXPECT_EQ(attempt("升压时间", "75"), QStringList({"修改完毕！重新点击查询可以看到修改结果"}));
    QVariantList expected = before2;
    // 升压时间 was 10 as saved.
    expected[5] = 75.0;  // 升压时间, sixth column as saved
    EXPECT_EQ(check.row("铝箔TV参数", "T2HL"), expected);
    EXPECT_EQ(check.row("铝箔TV参数", "T1HL"), before1);
    EXPECT_EQ(check.row("铝箔TV参数", "T3HL"), before3);
    EXPECT_TRUE(check.curveStored("T2HL"));
    // The grid shows the change with the next query.
    EXPECT_EQ(in<QTableView>(h, "grid")->model()->index(2, 5).data().toString(), QStringLiteral("10"));
    // Until the next query, the grid still shows the old 10 (model row 2 is T2HL, column 5 is
    // 升压时间). Command2 closes the modify window before the query runs again.
    QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    press(h, "Command1");
    EXPECT_EQ(in<QTableView>(h, "grid")->model()->index(2, 5).data().toString(), QStringLiteral("75"));
}

TEST_F(HistoryWindowTest, ModifyTakesItsColumnsFromChannel1sKind) {
    ASSERT_EQ(databases().save(numberedTests(2)), QString());
    // Channel 1 is switched to the leakage kind while the records queried are TV ones.
    console->selectKind(0, TestKind::Leakage);
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    select(h, 2);
    press(h, "Command5");
    auto* m = h->findChild<ModifyWindow*>();
    ASSERT_NE(m, nullptr);
    QComboBox* columns = m->findChild<QComboBox*>(QStringLiteral("Combo1"));
    ASSERT_NE(columns, nullptr);
    // The columns offered are the leakage kind's, taken from channel 1 and not from the records
    // listed.
    EXPECT_EQ(columns->itemText(0), QStringLiteral("漏电流电压"));
    FileCheck check(databases().filePath(TestKind::TV));
    const QVariantList before = check.row("铝箔TV参数", "T1HL");
    columns->setCurrentIndex(columns->findText(QStringLiteral("测试人")));
    m->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("B07"));
    prompter.shown.clear();
    QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
    // 测试人 is in the leakage list, but writing it to the TV record fails and leaves the row as it
    // was.
    EXPECT_EQ(prompter.messages(), QStringList({"操作错误！请检查以后重新执行该操作！"}));
    EXPECT_EQ(check.row("铝箔TV参数", "T1HL"), before);
}

// A TV test of rise time 90 s and delay 180 s (270 samples drawn) whose curve holds `samples`.
StoredTest longTvTest(const QString& name, int samples) {
    // A rise of 90 s plus a delay of 180 s gives the 270 samples the display draws.
    StoredTest t = tvTest(name, 500, 90);
    t.values[QStringLiteral("延迟时间")] = 180;
    t.values[QStringLiteral("采样次数")] = 200;
    t.values[QStringLiteral("Vmax")] = 480.5;
    t.volts.clear();
    t.amps.clear();
    for (int k = 1; k <= samples; ++k) {
        // 2 V per sample, capped at 480.5. Sample 45 is 90 V and sample 240 is 480 V; from sample
        // 241 on, each one is 480.5.
        t.volts.push_back(std::min(2.0f * float(k), 480.5f));
        t.amps.push_back(0.5f);
    }
    return t;
}

TEST_F(HistoryWindowTest, DisplayPutsTheRecordIntoTheNextSlotOfTheGroup) {
    ASSERT_EQ(databases().save({longTvTest("L1HL", 300), longTvTest("L2HM", 270)}), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    ASSERT_TRUE(in<QPushButton>(h, "Command3")->isEnabled());

    struct Case {
        const char* group;
        const char* next;  // typed into the next-slot field, or "" to keep it
        int gridRow;
        int slot;
        const char* nextAfter;
    };
    // The next slot wraps within the group. In 1-3, a next of "3" lies outside it, so the second
    // case takes slot 0. In 4-6, a typed "0" takes slot 3. In 1-6, slot 5 is followed by "0". Grid
    // row 2 is L1HL and row 3 is L2HM.
    const Case cases[] = {{"1-3通道", "2", 2, 2, "3"},
                          {"1-3通道", "", 3, 0, "1"},
                          {"4-6通道", "0", 2, 3, "4"},
                          {"1-6通道", "5", 3, 5, "0"}};
    for (const Case& c : cases) {
        choose(h, "Combo4", QString::fromUtf8(c.group));
        if (*c.next) type(h, "Text5", QString::fromUtf8(c.next));
        select(h, c.gridRow);
        // The image before the display, to see that it is redrawn.
        const QImage before = console->plots().TV[c.slot]->image();
        prompter.shown.clear();
        press(h, "Command3");
        EXPECT_TRUE(prompter.shown.empty()) << c.slot;
        const QString name = c.gridRow == 2 ? QStringLiteral("L1HL") : QStringLiteral("L2HM");
        EXPECT_EQ(field(Field::TvTestNumber, c.slot), name) << c.slot;
        EXPECT_EQ(in<QLineEdit>(h, "Text5")->text(), QString::fromUtf8(c.nextAfter)) << c.slot;
        EXPECT_EQ(console->state().kind[c.slot], TestKind::TV);
        EXPECT_EQ(field(Field::FormationVoltage, c.slot), "500");
        EXPECT_EQ(field(Field::RiseTime, c.slot), "90");
        EXPECT_EQ(field(Field::DelayTime, c.slot), "180");
        EXPECT_EQ(field(Field::TvTestDate, c.slot), "2009/06/01");
        // TA is the record's rise time, and TB shows the stored 采样次数 of 200.
        EXPECT_EQ(field(Field::ReadoutTA, c.slot), "90");
        EXPECT_EQ(field(Field::ReadoutTB, c.slot), "200");
        EXPECT_EQ(field(Field::ReadoutVm, c.slot), "480.5");
        // VT is the value at sample 270, which is 480.5.
        EXPECT_EQ(field(Field::ReadoutVT, c.slot), "480.5");  // sample 270
        EXPECT_EQ(console->plots().hxfd[c.slot], 1.0f);
        // Both records are drawn to 270 samples, though L1HL holds 300: the record's rise and
        // delay set the span.
        EXPECT_EQ(console->plots().drawnTo[c.slot], 270);
        EXPECT_EQ(console->curves().V[c.slot][45], 90.0f);
        // For example, slot 2 reads "3路C点270s-480.5V".
        EXPECT_EQ(console->state().statusPanels[c.slot],
                  QString::number(c.slot + 1) + QStringLiteral("路C点270s-480.5V"));
        EXPECT_NE(console->plots().TV[c.slot]->image(), before);
    }
}

TEST_F(HistoryWindowTest, AStoredParameterItsFieldWouldRefuseTypedIsNotShownAndSaysWhy) {
    // Written by another program (or an older console): a formation voltage of 5200 V.
    StoredTest odd = longTvTest("X1HL", 300);
    // 5200 V lies beyond the field's range of 1 to 1000. The rise time limit of 12.5 lies within
    // its own range.
    odd.values[QStringLiteral("化成电压")] = 5200;
    odd.values[QStringLiteral("升压时间指标")] = 12.5;
    ASSERT_EQ(databases().save({odd}), QString());
    // Channel 1 already holds 250, to see that the refused field keeps it.
    console->state().field(Field::FormationVoltage, 0) = QStringLiteral("250");
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    choose(h, "Combo4", QStringLiteral("1-3通道"));
    type(h, "Text5", QStringLiteral("0"));
    select(h, 2);
    prompter.shown.clear();
    press(h, "Command3");
    // The rest of the record shows; the refused field keeps what it held, and the operator is told.
    EXPECT_EQ(field(Field::TvTestNumber, 0), u"X1HL");
    EXPECT_EQ(field(Field::RiseTimeLimit, 0), u"12.5");
    EXPECT_EQ(field(Field::FormationVoltage, 0), u"250");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("化成电压1的存储值“5200”未采用：范围是1～1000V")});
    // The curve span comes from the record's rise and delay, not from the refused voltage.
    EXPECT_EQ(console->plots().drawnTo[0], 270);  // the curve as far as the record's own columns say
}

TEST_F(HistoryWindowTest, DisplaySetsTheGroupsBoilingSwitchAndKeepsTheRecordsDelay) {
    StoredTest after = longTvTest("B1HL", 300);
    after.values[QStringLiteral("水煮前")] = false;
    after.values[QStringLiteral("水煮后")] = true;
    StoredTest neither = longTvTest("B2HL", 300);
    neither.values.remove(QStringLiteral("水煮前"));
    ASSERT_EQ(databases().save({after, longTvTest("B3HL", 300), neither}), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    // The window's 水煮后 buttons, group 1-3's first.
    QList<QRadioButton*> afterButtons;
    // Collects the window's 水煮后 buttons, one per group; index 0 is group 1-3.
    for (QRadioButton* r : window->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("水煮后：")) afterButtons << r;
    ASSERT_EQ(afterButtons.size(), 2);

    struct Case {
        const char* group;
        int gridRow;
        int boilingGroup;
        Console::Boiling expected;
    };
    // 4-6通道 from slot 3 on: the second group's switch; a record naming neither leaves it.
    const Case cases[] = {{"1-3通道", 2, 0, Console::Boiling::After},
                          {"4-6通道", 2, 1, Console::Boiling::After},
                          {"4-6通道", 4, 1, Console::Boiling::After},
                          {"4-6通道", 3, 1, Console::Boiling::Before}};
    for (const Case& c : cases) {
        choose(h, "Combo4", QString::fromUtf8(c.group));
        select(h, c.gridRow);
        press(h, "Command3");
        // The switch is checked both in the console and on the window's own button.
        EXPECT_EQ(console->boiling(c.boilingGroup), c.expected) << c.gridRow;
        EXPECT_EQ(afterButtons[c.boilingGroup]->isChecked(), c.expected == Console::Boiling::After) << c.gridRow;
    }
    // After boiling the switch would set 60 s delays; the displayed records keep their 180 s and
    // their span, and the other channels keep theirs.
    EXPECT_EQ(field(Field::DelayTime, 0), "180");
    // The record's 180 s delay and its 270-sample span hold over the switch.
    EXPECT_EQ(console->plots().drawnTo[0], 270);
    EXPECT_EQ(field(Field::DelayTime, 1), "180");
}

TEST_F(HistoryWindowTest, DisplayScalesALeakageRecordOnItsOwnVoltage) {
    StoredTest t;
    t.kind = TestKind::Leakage;
    t.recordName = QStringLiteral("K1HL");
    t.values = {{QStringLiteral("漏电流电压"), 350},
                {QStringLiteral("测试时间"), 20},
                {QStringLiteral("漏电流"), 0.25}};
    // Twenty samples rising 17.5 V each, up to 350 V at sample 20.
    for (int k = 1; k <= 20; ++k) {
        t.volts.push_back(17.5f * float(k));
        t.amps.push_back(0.25f);
    }
    ASSERT_EQ(databases().save(t), QString());
    // The formation voltage before the display, to see it untouched by a leakage record.
    const QString formationVoltage = field(Field::FormationVoltage, 0);
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    choose(h, "Combo3", QStringLiteral("漏电流测试"));
    choose(h, "Combo1", QStringLiteral("漏电流电压"));
    type(h, "Text1", QStringLiteral("0"));
    press(h, "Command1");
    select(h, 2);
    press(h, "Command3");
    EXPECT_EQ(console->state().kind[0], TestKind::Leakage);
    EXPECT_EQ(field(Field::LeakageVoltage, 0), "350");
    EXPECT_EQ(field(Field::FormationVoltage, 0), formationVoltage);
    // The zoom factor follows the record's own 350 V leakage voltage.
    EXPECT_EQ(console->plots().hxfd[0], 0.125f);
    EXPECT_EQ(field(Field::ReadoutVT, 0), "0.25");
    // The status panel shows the leakage current in mA at 20 s.
    EXPECT_EQ(console->state().statusPanels[0], QStringLiteral("1路C点20s-0.25mA"));
}

TEST_F(HistoryWindowTest, TheVmaxOfADisplayedRecordIsThatRecordsOwn) {
    // Slot 0 first shows a TV record (Vmax 480.5); each record after it brings its own peak.
    StoredTest leakage;
    leakage.kind = TestKind::Leakage;
    leakage.recordName = QStringLiteral("K1HL");
    leakage.values = {{QStringLiteral("漏电流电压"), 350}, {QStringLiteral("测试时间"), 20}};
    StoredTest electrolyte;
    electrolyte.kind = TestKind::Electrolyte;
    electrolyte.recordName = QStringLiteral("E1HL");
    electrolyte.values = {{QStringLiteral("设定电压"), 400},  {QStringLiteral("闪火延时"), 12},
                          {QStringLiteral("火花时间1"), 8},   {QStringLiteral("最大电压"), 377.7},
                          {QStringLiteral("火花电压1"), 370}, {QStringLiteral("判定结果"), QStringLiteral("合格")}};
    for (int k = 1; k <= 20; ++k) {
        // Sample 7 is 351.2 V, above the 350 V the ramp reaches at sample 20, so the leakage peak
        // comes from the curve.
        leakage.volts.push_back(k == 7 ? 351.2f : 17.5f * float(k));
        leakage.amps.push_back(0.25f);
        // The electrolyte curve tops out at 360 V (18 × 20), while its stored 最大电压 is 377.7; 377.7
        // is what must show.
        electrolyte.volts.push_back(18.0f * float(k));
        electrolyte.amps.push_back(2.0f);
    }
    ASSERT_EQ(databases().save({longTvTest("V1HL", 300)}), QString());
    ASSERT_EQ(databases().save(leakage), QString());
    ASSERT_EQ(databases().save(electrolyte), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    struct Case {
        const char* kind;
        const char* column;
        const char* vmax;
    };
    // Showing a TV record again after the leakage one must give back 480.5, not keep 351.2.
    for (const Case& c : {Case{"TV测试", "化成电压", "480.5"}, Case{"漏电流测试", "漏电流电压", "351.2"},
                          Case{"TV测试", "化成电压", "480.5"}, Case{"电解液测试", "设定电压", "377.7"}}) {
        choose(h, "Combo3", QString::fromUtf8(c.kind));
        choose(h, "Combo1", QString::fromUtf8(c.column));
        type(h, "Text1", QStringLiteral("0"));
        press(h, "Command1");
        // Every display goes to slot 0 (Text5 "0"), so each record replaces the one before it.
        type(h, "Text5", QStringLiteral("0"));
        select(h, 2);
        prompter.shown.clear();
        press(h, "Command3");
        ASSERT_TRUE(prompter.shown.empty()) << c.kind;
        EXPECT_EQ(field(Field::ReadoutVm, 0), QString::fromUtf8(c.vmax)) << c.kind;
    }
}

TEST_F(HistoryWindowTest, AQueryOnAFileHeldLockedReadsOffTheWindowsThread) {
    ASSERT_EQ(databases().save(numberedTests(5)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    ASSERT_EQ(in<QLineEdit>(h, "Text4")->text(), "5");
    // Another program writes the file and holds it: nobody reads it meanwhile.
    FileCheck other(databases().filePath(TestKind::TV));
    // An exclusive transaction holds an uncommitted delete. The query below must fail to read
    // rather than see the file half-changed.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM \"铝箔TV参数\" WHERE \"测试编号\" = 'T1HL'")));
    prompter.shown.clear();
    // Counts the turns of the event loop while the query waits.
    varnot::testing::LoopWatch watch;
    QTest::mouseClick(in<QPushButton>(h, "Command1"), Qt::LeftButton);
    // While the query waits, its commands wait too.
    EXPECT_FALSE(in<QPushButton>(h, "Command1")->isEnabled());
    // Query and delete are both off while the read waits.
    EXPECT_FALSE(in<QPushButton>(h, "Command2")->isEnabled());
    ASSERT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
    watch.stop();
    watch.print("query on a file held locked: the answer");
    // The event loop turned during the wait, so the window's thread was not held.
    EXPECT_GT(watch.turns(), 0);
    // The file could not be read: the grid holds nothing of the earlier list.
    EXPECT_EQ(prompter.messages(), QStringList{kNoResult});
    EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "0");
    EXPECT_TRUE(in<QPushButton>(h, "Command1")->isEnabled());
    // Nothing is listed, so delete stays off even after the query ends.
    EXPECT_FALSE(in<QPushButton>(h, "Command2")->isEnabled());
    // Released (its change rolled back), the next query lists the records again.
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    // The rollback brought T1HL back, so the count is 5 again.
    press(h, "Command1");
    EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "5");
}

TEST_F(HistoryWindowTest, LaterPagesDisplayAndModifyOfAFileHeldLockedWaitOffTheWindowsThread) {
    // Ten records more than one page of the grid.
    ASSERT_EQ(databases().save(numberedTests(RecordGridModel::kPage + 10)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    QTableView* grid = in<QTableView>(h, "grid");
    // One page of kPage records, plus the row of column names and the empty row below.
    ASSERT_EQ(grid->model()->rowCount(), 1 + RecordGridModel::kPage + 1);  // the first page
    // Grid row 3 is T2HL, the record displayed and modified below.
    select(h, 3);
    const QString numberBefore = field(Field::TvTestNumber, 0);

    FileCheck other(databases().filePath(TestKind::TV));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM \"铝箔TV参数\" WHERE \"测试编号\" = 'T1HL'")));
    // Each command returns at once with its read still waiting for the file, its buttons off; what
    // it could not read is said when the wait is over, and nothing changed on the way.
    const auto waitsOffTheThread = [&](const char* what, const std::function<void()>& command) {
        prompter.shown.clear();
        varnot::testing::LoopWatch watch;
        command();
        // Work still pending right after the command returns shows that the read runs off the
        // window's thread.
        EXPECT_GT(StoreWorker::jobsPending(), 0) << what;
        EXPECT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000)) << what;
        watch.stop();
        watch.print(what);
        return prompter.messages();
    };
    // Scrolled to the end: the next page is asked for.
    EXPECT_EQ(waitsOffTheThread("next page of a file held locked", [&] { grid->scrollToBottom(); }),
              QStringList{QStringLiteral("本地测试数据库无法读取，列表到此为止。请重新查询。")});
    // The failed page read adds no rows.
    EXPECT_EQ(grid->model()->rowCount(), 1 + RecordGridModel::kPage + 1);
    select(h, 3);
    const QStringList shown = waitsOffTheThread("display of a file held locked", [&] {
        QTest::mouseClick(in<QPushButton>(h, "Command3"), Qt::LeftButton);
        EXPECT_FALSE(in<QPushButton>(h, "Command1")->isEnabled());
    });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("记录 T2HL 无法显示："))) << shown[0].toStdString();
    // The console's slot 0 keeps its number.
    EXPECT_EQ(field(Field::TvTestNumber, 0), numberBefore);
    EXPECT_TRUE(in<QPushButton>(h, "Command1")->isEnabled());

    press(h, "Command5");
    auto* m = h->findChild<ModifyWindow*>();
    ASSERT_NE(m, nullptr);
    // Index 0 is 化成电压.
    m->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);  // 化成电压
    m->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("480"));
    QPushButton* write = m->findChild<QPushButton*>(QStringLiteral("Command1"));
    EXPECT_EQ(waitsOffTheThread("modify of a file held locked",
                                [&] {
                                    QTest::mouseClick(write, Qt::LeftButton);
                                    EXPECT_FALSE(write->isEnabled());
                                }),
              QStringList{QStringLiteral("操作错误！请检查以后重新执行该操作！")});
    // The write button comes back on once the wait ends.
    EXPECT_TRUE(write->isEnabled());

    // Released, the same commands work: the change is written and the list reads to its end.
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    prompter.shown.clear();
    QTest::mouseClick(write, Qt::LeftButton);
    ASSERT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("修改完毕！重新点击查询可以看到修改结果")});
    QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    press(h, "Command1");
    // Model row 2 is T2HL and column 1 is 化成电压.
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("480"));
    grid->scrollToBottom();
    // All kPage + 10 records, plus the names row and the empty row, once the grid reads to the
    // end.
    ASSERT_TRUE(varnot::testing::waitFor([&] { return grid->model()->rowCount() == 1 + RecordGridModel::kPage + 10 + 1; }, 60000));
}

// A file of the older layout (a curve table per test) is moved into the shared curve table while
// the window is up: the status bar counts the tables moved and clears at the end, and the history
// lists and shows the tests the same before, during and after.
TEST_F(HistoryWindowTest, TheMoveOfAnOlderFileShowsItsProgressAndKeepsEveryTest) {
    ASSERT_TRUE(QDir().mkpath(databases().folder()));
    // Four tests written in the older layout, with one curve table each.
    ASSERT_EQ(writeOldLayout(databases().filePath(TestKind::TV), numberedTests(4)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    ASSERT_EQ(listed(h), QStringList({"T1HL", "T2HL", "T3HL", "T4HL"}));

    QLabel* notices = window->findChild<QLabel*>(QStringLiteral("notices"));
    ASSERT_NE(notices, nullptr);
    QStringList shown;
    // Records each distinct text the notices label shows after the console changes.
    QObject::connect(console.get(), &Console::changed, notices, [&] {
        if (shown.isEmpty() || shown.last() != notices->text()) shown << notices->text();
    });
    // One table a step: the four tables give counts 0/4 to 4/4, and then the label clears.
    console->tidyLocalDatabases(1);  // a table a step
    ASSERT_TRUE(varnot::testing::waitFor([&] { return !console->tidyingLocalDatabases(); }, 60000));
    EXPECT_EQ(shown, QStringList({QStringLiteral("正在整理本地测试数据库：0/4"), QStringLiteral("正在整理本地测试数据库：1/4"),
                                  QStringLiteral("正在整理本地测试数据库：2/4"), QStringLiteral("正在整理本地测试数据库：3/4"),
                                  QStringLiteral("正在整理本地测试数据库：4/4"), QString()}));
    EXPECT_EQ(oldCurveTables(databases().filePath(TestKind::TV)), 0);
    // Each test's curve of 3 samples is now in the shared table.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(FileCheck(databases().filePath(TestKind::TV)).curveSamples(QStringLiteral("T%1HL").arg(i)), 3);
    press(h, "Command1");
    EXPECT_EQ(listed(h), QStringList({"T1HL", "T2HL", "T3HL", "T4HL"}));
}

TEST_F(HistoryWindowTest, ADeleteSaysDoneOnlyForTheRecordsItDeletedAndNamesTheRest) {
    ASSERT_EQ(databases().save(numberedTests(5)), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));

    // Another program is writing the file: nothing goes, every record of the run is named with
    // the database's reason, and the wait for the lock is spent once, not per record.
    {
        FileCheck other(databases().filePath(TestKind::TV));
        // BEGIN IMMEDIATE takes the file's write lock until the rollback below, so the run's
        // deletes cannot go through.
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        select(h, 3);
        type(h, "Text3", QStringLiteral("3"));
        prompter.shown.clear();
        prompter.answers = {true};
        // The window goes on while the delete waits for the lock: the longest pause of its event
        // loop is noted.
        varnot::testing::LoopWatch watch;
        press(h, "Command9");
        watch.stop();
        watch.print("delete on a locked file: the message");
        EXPECT_GT(watch.turns(), 0);
        const QStringList messages = prompter.messages();
        ASSERT_EQ(messages.size(), 1);
        // One message names all three records and the database's reason.
        EXPECT_EQ(messages[0], QStringLiteral("以下记录未能删除：T2HL、T3HL、T4HL\n原因：database is locked"));
        ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    }
    EXPECT_EQ(stored(), QStringList({"T1HL", "T2HL", "T3HL", "T4HL", "T5HL"}));
    EXPECT_EQ(listed(h), QStringList({"T1HL", "T2HL", "T3HL", "T4HL", "T5HL"}));
    EXPECT_TRUE(curveStored("T3HL"));
    // Nothing was deleted, and the console's save count stays 0.
    EXPECT_EQ(console->storedCount(), 0);

    // A record deleted elsewhere meanwhile is named; the others go and are counted.
    select(h, 3);
    // Grid row 3 is T2HL again, with a run of 3.
    type(h, "Text3", QStringLiteral("3"));
    prompter.shown.clear();
    prompter.answers = {true};
    // T3HL is deleted straight from the file while the confirmation is up.
    prompter.onQuestion = [&](const QString&) {
        ASSERT_TRUE(FileCheck(databases().filePath(TestKind::TV))
                        .exec(QStringLiteral("DELETE FROM \"铝箔TV参数\" WHERE \"测试编号\" = 'T3HL'")));
    };
    press(h, "Command9");
    prompter.onQuestion = nullptr;
    EXPECT_EQ(prompter.messages(),
              QStringList({QStringLiteral("已删除 2 条记录。\n以下记录未能删除：T3HL\n原因：记录已不存在")}));
    EXPECT_EQ(stored(), QStringList({"T1HL", "T5HL"}));
    EXPECT_EQ(listed(h), QStringList({"T1HL", "T5HL"}));

    // All deleted: the one message of a whole delete.
    select(h, 3);
    // The list is now T1HL and T5HL, so grid row 3 is T5HL.
    prompter.shown.clear();
    prompter.answers = {true};
    press(h, "Command2");
    EXPECT_EQ(prompter.messages(), QStringList({kDeleted}));
    EXPECT_EQ(stored(), QStringList({"T1HL"}));
}

TEST_F(HistoryWindowTest, AtVolumeTheHeaderStaysTheNewestAreOneClickAwayAndADeleteKeepsThePlace) {
    // More tests than one page of the grid, each a day newer than the one before.
    std::vector<StoredTest> tests;
    // Names are padded to three digits (N001HL to N400HL) so that they sort in the same order as
    // their dates.
    for (int i = 1; i <= 400; ++i)
        tests.push_back(tvTest(QStringLiteral("N%1HL").arg(i, 3, 10, QLatin1Char('0')), 100 + i, 10,
                               QStringLiteral("A01"), QDate(2009, 1, 1).addDays(i)));
    ASSERT_EQ(databases().save(tests), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    // A fixed size, so the rows in view and the header positions clicked below are set.
    h->resize(1000, 600);
    queryAbove(h, QStringLiteral("0"));
    QTableView* grid = in<QTableView>(h, "grid");
    QHeaderView* header = grid->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    const auto column = [&](const QString& name) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == name) return c;
        return -1;
    };
    const int date = column(QStringLiteral("测试日期")), number = column(QStringLiteral("测试编号"));
    ASSERT_GE(date, 0);
    ASSERT_GE(number, 0);
    const auto firstListed = [&] { return grid->model()->index(1, number).data().toString(); };
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
        // The records are read again in the new order.
        EXPECT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
    };
    // The header holds the column names wherever the grid is scrolled.
    grid->scrollTo(grid->model()->index(200, 0), QAbstractItemView::PositionAtTop);
    // The top row in view is past 100, so the header is checked far from the top.
    EXPECT_GT(grid->rowAt(0), 100);
    EXPECT_EQ(header->model()->headerData(number, Qt::Horizontal).toString(), QStringLiteral("测试编号"));

    struct Case {
        int section;
        const char* first;
    };
    // Each click on a section flips its order. The date goes newest first, then oldest first, and
    // the number the same way, while the count stays 400.
    for (const Case& c : {Case{date, "N400HL"}, Case{date, "N001HL"}, Case{number, "N400HL"},
                          Case{number, "N001HL"}}) {
        clickHeader(c.section);
        EXPECT_EQ(firstListed(), QString::fromUtf8(c.first)) << c.section;
        EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), "400");
    }
    // Newest first again; the last record of the order is the oldest, past the first page.
    clickHeader(number);
    ASSERT_EQ(firstListed(), QStringLiteral("N400HL"));
    // Reads the grid's rows up to 400, so the last record, at model row 400 (row 0 being the
    // names), is loaded.
    h->grid().readUpTo(400, {});
    EXPECT_TRUE(varnot::testing::waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000));
    EXPECT_EQ(grid->model()->index(400, number).data().toString(), QStringLiteral("N001HL"));

    // A delete far down keeps the view where it stood, the next record in the deleted one's row.
    grid->scrollTo(grid->model()->index(150, 0), QAbstractItemView::PositionAtTop);
    const int top = grid->rowAt(0);
    ASSERT_GT(top, 100);
    // Grid row top + 3 is model row top + 2; the record after it sits at model row top + 3.
    select(h, top + 3);
    const QString next = grid->model()->index(top + 3, number).data().toString();
    prompter.shown.clear();
    prompter.answers = {true};
    press(h, "Command2");
    EXPECT_EQ(prompter.messages(), QStringList({kDeleted}));
    // The view's top row stays where it was, and the next record moves up into the deleted one's
    // row.
    EXPECT_EQ(grid->rowAt(0), top);
    EXPECT_EQ(grid->model()->index(top + 2, number).data().toString(), next);
    EXPECT_EQ(firstListed(), QStringLiteral("N400HL"));  // still newest first
}

TEST_F(HistoryWindowTest, ARecordThatCannotBeShownIsNamedAndTheConsoleGoesOn) {
    ASSERT_EQ(databases().save({longTvTest("S1HL", 100), longTvTest("S2HL", 300)}), QString());
    // S1HL holds only 100 samples, fewer than the 270 its rise and delay span. S2HL's curve is
    // removed outright.
    FileCheck(databases().filePath(TestKind::TV)).dropCurve("S2HL");
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    // Channel 1 is switched to leakage, to see that a failed display leaves its kind alone.
    console->selectKind(0, TestKind::Leakage);
    const QString numberBefore = field(Field::TvTestNumber, 0);
    for (int row : {2, 3}) {
        select(h, row);
        prompter.shown.clear();
        press(h, "Command3");
        ASSERT_EQ(prompter.shown.size(), 1u) << row;
        EXPECT_TRUE(prompter.shown[0].text.contains(row == 2 ? "S1HL" : "S2HL"))
            << prompter.shown[0].text.toStdString();
        EXPECT_EQ(field(Field::TvTestNumber, 0), numberBefore);
        EXPECT_EQ(console->state().kind[0], TestKind::Leakage);
        // The next-slot field does not move on a failed display.
        EXPECT_EQ(in<QLineEdit>(h, "Text5")->text(), "0");
    }
}

}  // namespace

TEST_F(HistoryWindowTest, ExportWritesTheGridAsShownWithEveryRecordFound) {
    // More records than one page of the grid, and a tester whose name needs quoting.
    std::vector<StoredTest> tests = numberedTests(RecordGridModel::kPage + 4);
    // A name and a tester with quotes, a comma and a newline, which the CSV must quote.
    tests.push_back(tvTest(QStringLiteral("Q,1\"HL\""), 950, 12.5, QStringLiteral("王\"五\",\n二")));
    ASSERT_EQ(databases().save(tests), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(in<QPushButton>(h, "exportCsv")->isEnabled());  // nothing listed yet
    // Above 150 leaves out T1HL only.
    queryAbove(h, QStringLiteral("150"));
    auto* model = in<QTableView>(h, "grid")->model();
    ASSERT_LT(model->rowCount(), int(tests.size()));  // only the first page read so far

    // Only one file name is scripted, so the second export gets none and counts as cancelled.
    prompter.fileNames = {dir.filePath("grid.csv")};
    press(h, "exportCsv");
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The one thing shown is the save dialog, whose suggested name comes from the kind.
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("TV测试.csv"));
    const auto read = readCsvFile(dir.filePath("grid.csv"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->bom);
    EXPECT_TRUE(read->fault.isEmpty()) << read->fault.toStdString();
    // The column names, then every record above 150 V (all but T1), as the grid shows them.
    ASSERT_EQ(read->rows.size(), 1 + tests.size() - 1);
    // The rows are the column names plus every record but T1HL. After the export, the grid holds
    // every record found as well, plus its empty row.
    ASSERT_EQ(model->rowCount(), int(read->rows.size()) + 1);
    for (int r = 0; r < int(read->rows.size()); ++r) {
        QStringList shown;
        for (int c = 0; c < model->columnCount(); ++c) shown << model->index(r, c).data().toString();
        ASSERT_EQ(read->rows[std::size_t(r)], shown) << r;
    }
    const QStringList& names = read->rows.front();
    const QStringList& last = read->rows.back();
    ASSERT_EQ(last.size(), names.size());
    const auto cell = [&](const QStringList& row, const char* column) {
        return row.value(names.indexOf(QString::fromUtf8(column)));
    };
    EXPECT_EQ(cell(read->rows[1], "测试编号"), "T2HL");
    EXPECT_EQ(cell(last, "测试编号"), "Q,1\"HL\"");
    EXPECT_EQ(cell(last, "测试人"), "王\"五\",\n二");
    EXPECT_EQ(cell(last, "化成电压"), "950");
    EXPECT_EQ(cell(last, "升压时间"), "12.5");
    EXPECT_EQ(cell(last, "测试日期"), "2009/06/01");

    // A cancelled dialog writes nothing.
    prompter.shown.clear();
    // The dialog is shown again with no name to give.
    press(h, "exportCsv");
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// Through the real windows: 显示记录 over a measured test not stored yet asks first (No keeps it
// whole), and the record it shows is never saved nor asked about when the console closes.
TEST_F(HistoryWindowTest, ADisplayOverAnUnsavedTestAsksFirstAndIsNeverSaved) {
    ASSERT_EQ(databases().save({longTvTest("L1HL", 300)}), QString());
    // Channel 1 holds a test that ended at sample 5 and is not stored.
    console->state().field(Field::TvTestNumber, 0) = QStringLiteral("M1");
    console->state().field(Field::TvOperator, 0) = QStringLiteral("Li");
    for (int k = 1; k <= 5; ++k) console->curves().V[0][std::size_t(k)] = 10.0f * float(k);
    console->curves().stored[0] = 5;
    console->view().endSample[0] = 5;
    console->state().chEnded[0] = true;
    // Concluding the ended test leaves it unsaved, which unsavedTest() confirms.
    console->concludeTest(0);
    ASSERT_TRUE(console->unsavedTest());

    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);
    queryAbove(h, QStringLiteral("0"));
    choose(h, "Combo4", QStringLiteral("1-3通道"));
    type(h, "Text5", QStringLiteral("0"));
    select(h, 2);
    prompter.shown.clear();
    // No keeps the measured test whole: its number, its state and its 5 stored samples.
    prompter.answers = {false};
    press(h, "Command3");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith(QStringLiteral("测试数据尚未保存，确定要放弃吗？")))
        << prompter.shown[0].text.toStdString();
    EXPECT_EQ(field(Field::TvTestNumber, 0), u"M1");
    EXPECT_EQ(console->test(0).state, TestState::Ended);
    EXPECT_EQ(console->curves().stored[0], 5);

    prompter.shown.clear();
    prompter.answers = {true};
    press(h, "Command3");
    EXPECT_EQ(field(Field::TvTestNumber, 0), u"L1HL");
    // Yes replaces the test, and the slot now shows the local record.
    EXPECT_EQ(console->test(0).state, TestState::ShownLocal);
    h->close();

    // 保存 from the toolbar stores nothing of the record; closing asks nothing.
    prompter.shown.clear();
    QAction* save = window->findChild<QAction*>(QStringLiteral("save2"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(window->findChild<QToolBar*>()->widgetForAction(save), Qt::LeftButton);
    EXPECT_EQ(prompter.messages(), QStringList{"没有需要保存的测试数据！"});
    EXPECT_EQ(stored(), QStringList{"L1HL"});
    prompter.shown.clear();
    EXPECT_TRUE(window->close());
    // Closing the console window asks nothing about the shown record.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text.toStdString();
}

// The grid and the statement in each language: in Chinese as stored and as the statement reads; in
// English the column names, the judgements and the condition in words, with no Chinese left
// anywhere the window shows.
class HistoryWindowLanguage : public HistoryWindowTest, public ::testing::WithParamInterface<UiLanguage> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(setUiLanguage(GetParam()));
        HistoryWindowTest::SetUp();
    }
    void TearDown() override {
        HistoryWindowTest::TearDown();
        setUiLanguage(UiLanguage::Chinese);
    }
    bool english() const { return GetParam() == UiLanguage::English; }
    // The text of the language under test.
    const char* pick(const char* chinese, const char* english) const { return this->english() ? english : chinese; }
};

TEST_P(HistoryWindowLanguage, TheGridAndTheStatementReadInTheConsolesLanguage) {
    std::vector<StoredTest> tests = numberedTests(3);
    tests[1].values[QStringLiteral("TV特性")] = QStringLiteral("不合格");
    tests[2].values[QStringLiteral("TV特性")] = QStringLiteral("待定");
    ASSERT_EQ(databases().save(tests), QString());
    StoredTest leakage;
    leakage.kind = TestKind::Leakage;
    leakage.recordName = QStringLiteral("L1HL");
    leakage.values = {{QStringLiteral("漏电流电压"), 50}, {QStringLiteral("漏电流特性"), QStringLiteral("不合格")},
                      {QStringLiteral("测试人"), QStringLiteral("A01")},
                      {QStringLiteral("测试日期"), QDate(2009, 9, 1)}};
    leakage.volts = {1.5f};
    leakage.amps = {0.1f};
    ASSERT_EQ(databases().save(leakage), QString());
    HistoryWindow* h = open();
    ASSERT_NE(h, nullptr);

    struct Case {
        const char *kind, *column, *op, *value1, *value2;
        const char* statement;
        int found;
    };
    // In the third case, "<" on the test number reads as "=" in both languages. The dates are
    // given in two forms and appear as typed.
    const Case cases[] = {
        {pick("TV测试", "TV test"), pick("化成电压", "Formation voltage"), ">", "50", "",
         pick("select * from 铝箔TV参数 where 化成电压>50", "TV tests where Formation voltage > 50"), 3},
        {pick("TV测试", "TV test"), pick("升压时间", "Rise time"), pick("介于", "Between"), "5", "20",
         pick("select * from 铝箔TV参数 where 升压时间 between 5 AND 20", "TV tests where Rise time between 5 and 20"),
         3},
        {pick("TV测试", "TV test"), pick("测试编号", "Test number"), "<", "t2hl", "",
         pick("select * from 铝箔TV参数 where 测试编号='t2hl'", "TV tests where Test number = \"t2hl\""), 1},
        {pick("漏电流测试", "Leakage current test"), pick("测试日期", "Test date"), pick("介于", "Between"),
         "2009-08-01", "2009/9/30",
         pick("select * from 漏电流参数 where 测试日期 between #2009-08-01# AND #2009/9/30#",
            "Leakage current tests where Test date between 2009-08-01 and 2009/9/30"),
         1},
    };
    QStringList shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        choose(h, "Combo3", QString::fromUtf8(c.kind));
        choose(h, "Combo1", QString::fromUtf8(c.column));
        choose(h, "Combo2", QString::fromUtf8(c.op));
        type(h, "Text1", QString::fromUtf8(c.value1));
        if (*c.value2) type(h, "Text2", QString::fromUtf8(c.value2));
        press(h, "Command1");
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(in<QLineEdit>(h, "Text4")->text(), QString::number(c.found));
        EXPECT_EQ(in<QLabel>(h, "Qstr")->text(), QString::fromUtf8(c.statement));
        EXPECT_EQ(in<QTableView>(h, "grid")->toolTip(), QString::fromUtf8(c.statement));
        // Collects every text the window shows after each query, for the language check at the
        // end.
        shown << shownTexts(h);
    }

    // The kind's columns head the grid and fill its first row; the judgements read as the console's
    // own words, the stored texts (names, testers) as they were stored.
    QAbstractItemModel* grid = in<QTableView>(h, "grid")->model();
    const auto judgements = [&](int column) {
        QStringList out;
        for (int r = 1; r < grid->rowCount() - 1; ++r) out << grid->index(r, column).data().toString();
        return out;
    };
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8(pick("漏电流电压", "Leakage voltage")));
    // Model row 0 holds the kind's column names, and column 7 is the judgement.
    EXPECT_EQ(grid->index(0, 7).data().toString(), QString::fromUtf8(pick("漏电流特性", "Leakage judgement")));
    EXPECT_EQ(judgements(7), QStringList{QString::fromUtf8(pick("不合格", "Fail"))});
    choose(h, "Combo3", QString::fromUtf8(pick("TV测试", "TV test")));
    type(h, "Text1", QStringLiteral("0"));
    press(h, "Command1");
    EXPECT_EQ(grid->headerData(7, Qt::Horizontal).toString(), QString::fromUtf8(pick("TV特性", "TV judgement")));
    EXPECT_EQ(judgements(7), english() ? QStringList({"Pass", "Fail", "Pending"}) : QStringList({"合格", "不合格", "待定"}));
    EXPECT_EQ(judgements(0), QStringList({"T1HL", "T2HL", "T3HL"}));
    // Column 15 is 测试人, shown just as it was stored.
    EXPECT_EQ(judgements(15), QStringList({"A01", "A01", "A01"}));
    shown << shownTexts(h);

    // More than 200 texts are gathered. In English none may hold Chinese; in Chinese, some must.
    EXPECT_GT(shown.size(), 200);
    if (english()) {
        EXPECT_EQ(chineseTexts(shown).join(u'\n').toStdString(), "");
    } else {
        EXPECT_FALSE(chineseTexts(shown).isEmpty());
    }
}

// Names the two instances by their language.
INSTANTIATE_TEST_SUITE_P(BothLanguages, HistoryWindowLanguage,
                         ::testing::Values(UiLanguage::Chinese, UiLanguage::English),
                         [](const auto& info) { return info.param == UiLanguage::English ? "English" : "Chinese"; });
