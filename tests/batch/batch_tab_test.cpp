// The batch tab through its own widgets in the console window: 打开 with its fields, grid and
// curves, the two 保存, 删除, the serial and specification lists, 合并报表, and what the operator
// is told when the batch database fails; on the SQLite ODBC driver and on PostgreSQL.
#include "batch/batch_tab.h"
#include "console/console.h"
#include "window/console_window.h"
#include "link/frames.h"
#include "link/poll_cycle.h"
#include "report/certificate_layout.h"
#include "report/pdf_reading.h"
#include "report/report_printer.h"
#include "support/batch_source.h"
#include "support/event_wait.h"
#include "support/in_process_run.h"
#include "support/scripted_prompter.h"
#include "support/stalling_proxy.h"
#include "storage/store_worker.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace varnot;
using namespace varnot::testing;

namespace {

// The day the console's clock returns (the lambda given in SetUp) and the day every sheet here is
// stored under, which makes the certificate's file name predictable.
const QDate kDay(2026, 12, 10);

// Column "0" holds 0, every later one `volts`.
std::vector<float> flatCurve(int n, float volts) {
    std::vector<float> c(std::size_t(n), volts);
    // n must be at least 1, or c[0] is outside an empty vector.
    c[0] = 0;
    return c;
}

// Each test runs once per Engine. SetUp builds a fresh batch source, a settings file and a console
// in a temporary folder, then the console window shown on tab 5, whose widgets the tests reach by
// object name.
class BatchTabTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Counts across all tests, so each test's source gets a distinct name (tab1, tab2, ...).
        static int tests = 0;
        ASSERT_NO_FATAL_FAILURE(source.setUp(GetParam(), QStringLiteral("tab%1").arg(++tests), QDir(dir.path())));
        // When source setup skipped the test, nothing more is built; TearDown then resets a null
        // window and tears the source down.
        if (IsSkipped()) return;
        settings = std::make_unique<SettingsStore>(dir.filePath("s.ini"));
        settings->initialiseMissing();
        console = std::make_unique<Console>(*settings, prompter, Timing{}, [] { return kDay; });
        console->load();
        // The store is replaced before the window is built from the console.
        console->batchStore() = BatchStore(source.connectionText());
        window = std::make_unique<ConsoleWindow>(*console);
        window->setPrompter(prompter);
        window->show();
        window->showTab(5);
        // Waits until the window is mapped, so simulated clicks and keys reach real widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The window, built on the console, goes first; the remaining members are destroyed after
        // TearDown in reverse order of declaration, the temporary folder last.
        window.reset();
        source.tearDown();
    }

    template <typename T>
    T* widget(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        // A name not found is reported with the name, and the caller gets nullptr.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(const char* name) { return widget<QLineEdit>(name); }
    // A button or a double-click of the operator, and the wait for the batch database's answer
    // (the tab's statements run off the window's thread).
    static void answered() { ASSERT_TRUE(waitFor([] { return StoreWorker::jobsPending() == 0; }, 60000)); }
    void click(const char* button) {
        QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton);
        answered();
    }
    void doubleClick(const char* field) {
        QTest::mouseDClick(edit(field), Qt::LeftButton);
        answered();
    }
    // Replaces a field's text by typing, as the operator does.
    void type(const char* field, const QString& text) {
        QLineEdit* e = edit(field);
        e->setFocus();
        // Select all and Backspace clear the field through key events, so the field's own editing
        // handlers run as they do for an operator; an empty text leaves the field cleared.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // Reads Grid2, rows by sheet number and columns 1 to 6 by sheet value; the item at (r, c) must
    // exist.
    QString cell(int r, int c) { return widget<QTableWidget>("Grid2")->item(r, c)->text(); }
    // Runs SQL straight on the test's source and returns the answer as text, to check what the tab
    // stored.
    QString stored(const QString& sql) { return source.query(sql); }

    // A batch B7 with sheets 1 (205 samples), 2 (205) and 4 (85 samples: fewer than opening reads),
    // every sample after the first at 312 V.
    void storeB7() {
        BatchStore& store = console->batchStore();
        ASSERT_EQ(store.ensureSchema(), QString());
        const BatchFields b{QStringLiteral("B7"), QStringLiteral("KDB-520VF"), QStringLiteral("520"), QStringLiteral("1200"), {},
                            QStringLiteral("12.5"), QStringLiteral("IQ-7"), QStringLiteral("L2"), QStringLiteral("3")};
        const SheetFields s{QStringLiteral("0.812"), QStringLiteral("3"), QStringLiteral("30.5"), QStringLiteral("25"),
                            QStringLiteral("530.2"), QStringLiteral("498.5")};
        // Sheet 3 is left out on purpose: tests rely on its empty row and on it being refused.
        for (auto [k, n] : {std::pair{1, 205}, std::pair{2, 205}, std::pair{4, 85}})
            ASSERT_TRUE(store.storeSheet(b, k, s, flatCurve(n, 312.0f), kDay).ok());
    }

    // Coloured (not grey) pixels inside an area of a PDF page rendered at `dpi`, clear of its frame.
    static int colouredPixels(const QImage& page, const QRectF& twips, int dpi) {
        // 5 mm in points: 5 / 25.4 inch × 72 ≈ 14.17 pt.
        constexpr double kMarginPt = 5 / 25.4 * 72;  // the PDF's margin
        // Twips are 1/20 pt: t becomes (margin + t / 20) points, then × dpi / 72 pixels. At 100
        // dpi, t = 1440 twips gives (14.17 + 72) × 100 / 72 ≈ 119 px.
        const auto px = [&](double t) { return static_cast<int>((kMarginPt + t / 20) * dpi / 72); };
        int n = 0;
        // Three pixels are dropped on each side to stay clear of the area's frame lines.
        for (int y = px(twips.top()) + 3; y < px(twips.bottom()) - 3; ++y)
            for (int x = px(twips.left()) + 3; x < px(twips.right()) - 3; ++x) {
                const QColor c = page.pixelColor(x, y);
                // A pixel counts when its strongest and weakest channels differ by more than 100:
                // (255, 0, 0) differs by 255 and counts, while white, black and any grey differ by
                // 0 and never do.
                n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 100;
            }
        return n;
    }

    // Pixels of exactly `colour` in column x (plot units) between rows y ± 2 pixels.
    int pixelsNear(int ch, double x, double y, const QColor& colour) {
        const QImage& img = console->plots().TV[ch]->image();
        // px turns plot units into pixel coordinates; the window checked is 3 pixels wide and 5
        // high around that point.
        const int px = PlotSurface::px(x), py = PlotSurface::px(y);
        int n = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (img.valid(px + dx, py + dy) && img.pixelColor(px + dx, py + dy) == colour) ++n;
        return n;
    }

    // Declared before the console and window so they outlive both, members being destroyed in
    // reverse order.
    QTemporaryDir dir;
    BatchSource source;
    ScriptedPrompter prompter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Console> console;
    std::unique_ptr<ConsoleWindow> window;
};

TEST_P(BatchTabTest, OpeningShowsTheBatchItsSheetsAndItsCurves) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    // Channels 4 to 6 keep a formation voltage of their own; the batch's sheets 1' to 3' are drawn
    // on them at the batch's VF all the same.
    console->state().field(Field::FormationVoltage, 3) = QStringLiteral("800");
    type("txtWhole", QStringLiteral("b7"));
    // The serial field upper-cases what is typed.
    EXPECT_EQ(edit("txtWhole")->text(), QStringLiteral("B7"));
    click("openBatch");
    // prompter.shown collects every box shown, so empty means opening raised no message.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().join('|').toStdString();

    // The screen order differs from BatchFields: the last value ("3") shows in txtWhole5, "12.5"
    // in txtWhole6, and IQ-7 and L2 land in txtWhole8 and txtWhole7; the empty fifth value leaves
    // txtWhole4 empty.
    const std::pair<const char*, const char*> fields[] = {{"txtWhole1", "KDB-520VF"}, {"VFText", "520"}, {"txtWhole3", "1200"},
                                                          {"txtWhole4", ""},          {"txtWhole5", "3"},  {"txtWhole6", "12.5"},
                                                          {"txtWhole7", "L2"},        {"txtWhole8", "IQ-7"}};
    for (const auto& [name, text] : fields) EXPECT_EQ(edit(name)->text(), QString::fromUtf8(text)) << name;
    // Channels 1 to 3 (indices 0 to 2) take the batch's VF and serial.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(console->state().field(Field::FormationVoltage, c), QStringLiteral("520"));
        EXPECT_EQ(console->state().field(Field::TvTestNumber, c), QStringLiteral("B7"));
    }
    // Capacity shows with three decimals and the other five values with two, so "3" becomes
    // "3.00".
    const char* row[] = {"0.812", "3.00", "30.50", "25.00", "530.20", "498.50"};
    for (int k : {1, 2, 4})
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(cell(k, c), QString::fromLatin1(row[c - 1])) << k << "," << c;
    // Sheets 3, 5 and 6 were never stored, so their rows stay empty.
    for (int k : {3, 5, 6})
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(cell(k, c), QString()) << k << "," << c;
    EXPECT_EQ(edit("Cap1")->text(), QStringLiteral("0.812"));

    // 312 V on 520 V lies at height 4000 × (0.9 − 312 / 780) = 2000; the longest curve read
    // (25 + 178 points) fits at zoom 1, 12.5 units a sample.
    ASSERT_EQ(console->plots().hxfd[0], 1.0f);
    const QColor red(255, 0, 0), green(0, 255, 0);
    // x = 400 + 100 × 12.5 = 1650 plot units, sample 100: curve 1 is drawn red on the first
    // surface, curve 2 green on the second, and the third stays without blue since sheet 3 was
    // never stored.
    EXPECT_GT(pixelsNear(0, 400 + 100 * 12.5, 2000, red), 0);
    EXPECT_GT(pixelsNear(1, 400 + 100 * 12.5, 2000, green), 0);
    EXPECT_EQ(pixelsNear(2, 400 + 100 * 12.5, 2000, QColor(0, 0, 255)), 0) << "no curve 3";
    // Sheet 4 starts 100 units further right and ends with its 85 stored samples.
    EXPECT_GT(pixelsNear(3, 500 + 50 * 12.5, 2000, red), 0);
    // 500 + 120 × 12.5 = 2000 units lies past sample 85, so nothing red is there.
    EXPECT_EQ(pixelsNear(3, 500 + 120 * 12.5, 2000, red), 0);
}

TEST_P(BatchTabTest, AStoredVfTheFormationVoltageWouldRefuseTypedStaysOutOfTheChannels) {
    BatchStore& store = console->batchStore();
    ASSERT_EQ(store.ensureSchema(), QString());
    // VF 5200 is stored although the channels' formation voltage takes only 1 to 1000 V, as the
    // expected message says.
    const BatchFields b{QStringLiteral("B9"), QStringLiteral("KDB-520VF"), QStringLiteral("5200"), QStringLiteral("1200"), {},
                        QStringLiteral("12.5"), QStringLiteral("IQ-7"), QStringLiteral("L2"), QStringLiteral("3")};
    const SheetFields s{QStringLiteral("0.812"), QStringLiteral("3"), QStringLiteral("30.5"), QStringLiteral("25"),
                        QStringLiteral("530.2"), QStringLiteral("498.5")};
    ASSERT_TRUE(store.storeSheet(b, 1, s, flatCurve(205, 312.0f), kDay).ok());
    for (int c = 0; c < kChannels; ++c) console->state().field(Field::FormationVoltage, c) = QStringLiteral("250");
    // Channel ch's voltage code word in the poll frame built from the console state, or -1 when no
    // frame can be built; equal words before and after show the refused VF never reaches the
    // instrument.
    const auto voltageWord = [&](int ch) {
        const auto frame = buildPollFrame(pollInputFrom(console->state()));
        return frame ? int(getWord(*frame, kFirstBlock + kBlockSize * ch + kOffVoltageCode)) : -1;
    };
    PerChannel<int> before{};
    for (int c = 0; c < 3; ++c) before[c] = voltageWord(c);
    ASSERT_GT(before[0], 0);
    type("txtWhole", QStringLiteral("B9"));
    click("openBatch");
    // The batch opens (its fields, its serial on channels 1-3); its VF does not reach 化成电压.
    EXPECT_EQ(edit("VFText")->text(), QStringLiteral("5200"));
    QStringList refused;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(console->state().field(Field::FormationVoltage, c), QStringLiteral("250")) << c;
        EXPECT_EQ(console->state().field(Field::TvTestNumber, c), QStringLiteral("B9")) << c;
        refused << QStringLiteral("化成电压%1的存储值“5200”未采用：范围是1～1000V").arg(c + 1);
    }
    // A single message lists the three refusals, one line per channel.
    EXPECT_EQ(prompter.messages(), QStringList{refused.join(u'\n')});
    for (int c = 0; c < 3; ++c) EXPECT_EQ(voltageWord(c), before[c]) << c;
}

// 保存 of the batch fields while the batch database does not answer (a PostgreSQL connection that
// stops at the update, a batch file another program holds locked): the window goes on, a second
// command is refused while the first waits, and the save is given up with the reason.
TEST_P(BatchTabTest, ADatabaseThatDoesNotAnswerIsGivenUpWhileTheWindowGoesOn) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    std::unique_ptr<StallingProxy> proxy;
    std::optional<QSqlDatabase> locker;
    // On PostgreSQL a proxy passes traffic to the server but stalls at a statement containing
    // "update whole_parameter"; a second DSN through the proxy is registered and the store is
    // pointed at it.
    if (GetParam() == Engine::PostgreSQL) {
        const QString port = QString::fromLocal8Bit(qgetenv("VARNOT_PG_PORT"));
        proxy = std::make_unique<StallingProxy>(port.toUShort(), QByteArrayLiteral("update whole_parameter"));
        const QString proxied = source.dsn + QStringLiteral("p");
        ASSERT_TRUE(registerSources(postgresSource(source.dsn, port, source.schema) +
                                    postgresSource(proxied, QString::number(proxy->port()), source.schema)));
        console->batchStore() = BatchStore(proxied + QStringLiteral(";UID=sa;Password=;"));
    } else {
        // On SQLite a second connection holds an exclusive transaction with a pending write on
        // result.db in the test folder, so the save cannot write.
        locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tab-locker"));
        locker->setDatabaseName(dir.filePath(QStringLiteral("result.db")));
        ASSERT_TRUE(locker->open());
        QSqlQuery(*locker).exec(QStringLiteral("BEGIN EXCLUSIVE"));
        QSqlQuery(*locker).exec(QStringLiteral("INSERT INTO Criterion (Speci) VALUES ('lock')"));
    }
    // The store gives up after this timeout, so the stalled save ends within seconds.
    console->batchStore().setTimeoutSeconds(1);
    type("txtWhole", QStringLiteral("B7"));
    type("txtWhole1", QStringLiteral("KDA-380VF"));
    prompter.shown.clear();
    // Threads running before the click; later the test waits for the count to fall back, so the
    // abandoned worker has ended before the next save.
    const int threadsBefore = StoreWorker::threadsRunning();
    // Counts turns of the event loop; turns() above 0 shows the window kept handling events while
    // the save waited.
    LoopWatch watch;
    QTest::mouseClick(widget<QPushButton>("saveBatch"), Qt::LeftButton);
    // Plain clicks without answered(): the open arrives while the save is still pending and is
    // refused at once with the wait message.
    QTest::mouseClick(widget<QPushButton>("openBatch"), Qt::LeftButton);  // while the save waits
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正在等待批次数据库应答，请稍候！")});
    answered();
    watch.stop();
    EXPECT_GT(watch.turns(), 0);
    // Exactly two messages: the refusal of the open and the save's timeout report.
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[1], QStringLiteral("整体参数无法保存：批次数据库在2秒内没有应答，已停止等待。"));
    if (locker) {
        QSqlQuery(*locker).exec(QStringLiteral("ROLLBACK"));
        locker->close();
        locker.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("tab-locker"));
    } else {
        proxy->resume();
    }
    // The database answers again: the next 保存 goes through.
    ASSERT_TRUE(waitFor([&] { return StoreWorker::threadsRunning() <= threadsBefore; }, 60000));
    click("saveBatch");
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("整体参数保存完毕!"));
    EXPECT_EQ(stored(QStringLiteral("select Speci from Whole_Parameter where SerNum='B7'")), QStringLiteral("KDA-380VF"));
}

TEST_P(BatchTabTest, TheBatchFieldsAndTheSheetValuesAreSavedAsCorrected) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    type("txtWhole", QStringLiteral("B7"));
    click("openBatch");
    // A lower-case specification is stored upper-cased, and emptying txtWhole3 stores no length.
    type("txtWhole1", QStringLiteral("kda-380vf"));
    type("txtWhole3", QString());
    click("saveBatch");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("整体参数保存完毕!")});
    EXPECT_EQ(stored(QStringLiteral("select Speci from Whole_Parameter where SerNum='B7'")), QStringLiteral("KDA-380VF"));
    EXPECT_EQ(stored(QStringLiteral("select Length from Whole_Parameter where SerNum='B7'")), QString());
    // Saving an opened batch updates its row rather than adding one.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Whole_Parameter")), QStringLiteral("1"));

    // Cap1 is sheet 1's capacity; the grid shows it rounded to three decimals (1.2345 → 1.235),
    // and the rounded value is what gets stored.
    type("Cap1", QStringLiteral("1.2345"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.235"));
    // Emptying Bend4 clears sheet 4's bend alone; its Pull stays 30.5.
    type("Bend4", QString());
    click("saveSheets");
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("部分参数保存完毕!"));
    EXPECT_EQ(stored(QStringLiteral("select SpecVot from Part_Parameter where SerNum='B7' and NumCurve=1")).toDouble(), 1.235);
    EXPECT_EQ(stored(QStringLiteral("select Bend from Part_Parameter where SerNum='B7' and NumCurve=4")), QString());
    EXPECT_EQ(stored(QStringLiteral("select Pull from Part_Parameter where SerNum='B7' and NumCurve=4")).toDouble(), 30.5);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Part_Parameter")), QStringLiteral("3")) << "no sheet is added";

    // A serial not stored yet is inserted.
    type("txtWhole", QStringLiteral("n1"));
    click("saveBatch");
    // A serial stored for the first time gets OQC in Conner without it being typed.
    EXPECT_EQ(stored(QStringLiteral("select Conner from Whole_Parameter where SerNum='N1'")), QStringLiteral("OQC"));
}

TEST_P(BatchTabTest, DeletingAsksFirstThenRemovesTheWholeBatch) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    type("txtWhole", QStringLiteral("B7"));
    click("openBatch");
    // With no answer queued the confirmation is answered No, so this first 删除 only asks.
    click("deleteBatch");
    EXPECT_EQ(prompter.shown.back().text, QStringLiteral("此操作会删除数据,是否确定?"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Curve where SerNum='B7'")), QStringLiteral("3"));

    // The queued Yes lets the second 删除 go through.
    prompter.answers = {true};
    click("deleteBatch");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("数据删除完毕!")});
    for (const char* table : {"Whole_Parameter", "Part_Parameter", "Curve"})
        EXPECT_EQ(stored(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))), QStringLiteral("0")) << table;
    // After deletion each batch field holds a single space, not an empty text, while VFText shows
    // 520.
    for (const char* name : {"txtWhole", "txtWhole1", "txtWhole3", "txtWhole4", "txtWhole5", "txtWhole6", "txtWhole7", "txtWhole8"})
        EXPECT_EQ(edit(name)->text(), QStringLiteral(" ")) << name;
    EXPECT_EQ(edit("VFText")->text(), QStringLiteral("520"));
    EXPECT_EQ(cell(1, 1), QString());

    // Opening the blank serial finds nothing and says nothing.
    click("openBatch");
    // Still only the deletion's message.
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_P(BatchTabTest, TheSerialListOffersTheStoredSerialsContainingTheText) {
    BatchStore& store = console->batchStore();
    for (const char* s : {"AB12", "XAB123", "QQ1"})
        ASSERT_TRUE(store.saveBatch({QString::fromLatin1(s), {}, QStringLiteral("520"), {}, {}, {}, {}, {}, QStringLiteral("0")}, kDay).ok());
    auto* list = widget<QListWidget>("List1");
    // The lower-case text still matches upper-case serials, and a match may sit anywhere in a
    // serial (XAB123).
    type("txtWhole", QStringLiteral("ab1"));
    doubleClick("txtWhole");
    // The list takes the field's place while it is shown.
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(edit("txtWhole")->isVisible());
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    entries.sort();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("AB12"), QStringLiteral("XAB123")}));
    QListWidgetItem* chosen = list->findItems(QStringLiteral("XAB123"), Qt::MatchExactly).value(0);
    ASSERT_NE(chosen, nullptr);
    // Clicking an entry puts it in the field, hides the list and shows the field again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(chosen).center());
    EXPECT_EQ(edit("txtWhole")->text(), QStringLiteral("XAB123"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(edit("txtWhole")->isVisible());

    // No serial contains zz: the list stays hidden and nothing is shown.
    type("txtWhole", QStringLiteral("zz"));
    doubleClick("txtWhole");
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(edit("txtWhole")->isVisible());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_P(BatchTabTest, TheSpecificationListAndAddingAnUnknownSpecification) {
    auto* list = widget<QListWidget>("List2");
    doubleClick("txtWhole1");
    ASSERT_TRUE(list->isVisible());
    // The list offers exactly the seeded specifications.
    EXPECT_EQ(list->count(), BatchStore::seedSpecifications().size());
    QListWidgetItem* chosen = list->findItems(QStringLiteral("KDC-600VF"), Qt::MatchExactly).value(0);
    ASSERT_NE(chosen, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(chosen).center());
    EXPECT_EQ(edit("txtWhole1")->text(), QStringLiteral("KDC-600VF"));
    EXPECT_FALSE(list->isVisible());

    const QString question = QStringLiteral("此规格不存在,是否加入到规格列表中?");
    // kdy-2 is not listed, so the double-click asks whether to add it; with no answer queued it is
    // No and nothing is stored.
    type("txtWhole1", QStringLiteral("kdy-2"));
    doubleClick("txtWhole1");  // answered No
    EXPECT_EQ(prompter.count(question), 1);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Criterion where Speci='KDY-2'")), QStringLiteral("0"));

    // Yes stores KDY-2 upper-cased and shows the list with that one entry.
    prompter.answers = {true};
    doubleClick("txtWhole1");
    EXPECT_EQ(prompter.count(question), 2);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("KDY-2"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Criterion where Speci='KDY-2'")), QStringLiteral("1"));

    // A listed one is shown without a question.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(edit("txtWhole1")->text(), QStringLiteral("KDY-2"));
    doubleClick("txtWhole1");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(prompter.count(question), 2);
}

TEST_P(BatchTabTest, FailuresNameTheReasonAndChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    type("txtWhole", QStringLiteral("B7"));
    // 5x is not a number, so the save is refused with the reason.
    type("VFText", QStringLiteral("5x"));
    click("saveBatch");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("整体参数无法保存：VF值不是有效的数值")});
    type("VFText", QStringLiteral("520"));

    // A value a successful open would reset; checked at the end to show the failed open left the
    // console as it was.
    console->state().field(Field::RiseTime, 0) = QStringLiteral("31");
    // A source name that cannot be reached makes every following command fail.
    console->batchStore() = BatchStore(QStringLiteral("no_such_source;UID=sa;Password=;"));
    prompter.shown.clear();
    // One Yes, so 删除 gets past its confirmation and reaches the database.
    prompter.answers = {true};
    click("openBatch");
    click("saveBatch");
    click("deleteBatch");
    doubleClick("txtWhole");
    const QString docs = dir.filePath(QStringLiteral("文档"));
    // The documents folder is moved into the test folder; it must not even be created.
    window->reportPrinter().documentsFolder = [docs] { return docs; };
    window->findChild<QAction*>(QStringLiteral("mergedReport"))->trigger();
    answered();
    const QStringList shown = prompter.messages();
    // Five failures in the order issued: open, save, delete, serial search, certificate.
    ASSERT_EQ(shown.size(), 5) << shown.join('|').toStdString();
    const char* starts[] = {"批次无法打开：", "整体参数无法保存：", "批次无法删除：", "编号无法查询：", "合格证无法输出："};
    EXPECT_FALSE(QFileInfo::exists(docs)) << "no certificate without its batch";
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(shown[i].startsWith(QString::fromUtf8(starts[i]))) << shown[i].toStdString();
        // Each message runs over 3 characters past its prefix, so it carries text from the
        // database after it.
        EXPECT_GT(shown[i].size(), QString::fromUtf8(starts[i]).size() + 3) << "carries the database's reason";
    }
    EXPECT_EQ(console->state().field(Field::RiseTime, 0), QStringLiteral("31")) << "a failed open resets nothing";
    EXPECT_EQ(edit("txtWhole")->text(), QStringLiteral("B7"));
    // The typed serial stays, and the data stored earlier in the real source is untouched.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Curve where SerNum='B7'")), QStringLiteral("3"));
}

TEST_P(BatchTabTest, OpeningAndDeletingWaitForTheEndOfARun) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    // With an instrument connected and every record reported absent, test13 with one Yes starts a
    // supervised run.
    connectInstrument(*console);
    console->recordExists = [](int) { return false; };
    prompter.answers = {true};
    console->toolbarCommand(QStringLiteral("test13"));
    ASSERT_TRUE(console->supervising()) << prompter.messages().join('|').toStdString();
    // A value set during the run that an open would overwrite with the batch VF.
    console->state().field(Field::FormationVoltage, 0) = QStringLiteral("600");
    prompter.shown.clear();
    type("txtWhole", QStringLiteral("B7"));
    prompter.answers = {true};
    click("openBatch");
    click("deleteBatch");
    // Both commands are refused with the same message, one each; nothing is changed or deleted.
    EXPECT_EQ(prompter.count(QStringLiteral("测试正在进行，不能打开或删除批次！")), 2);
    EXPECT_EQ(console->state().field(Field::FormationVoltage, 0), QStringLiteral("600"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Whole_Parameter")), QStringLiteral("1"));
    // Ends the run before the fixture tears down.
    console->stopAll();
}

TEST_P(BatchTabTest, WithoutTheMergedReportProgramTheBatchCertificateIsWrittenAsPdf) {
    ASSERT_NO_FATAL_FAILURE(storeB7());  // sheets 1, 2 and 1'; Vt 498.5 below the VF 520
    const QString docs = dir.filePath(QStringLiteral("文档"));
    window->reportPrinter().documentsFolder = [docs] { return docs; };
    // Written so the certificate can be checked for the company line.
    settings->write(Section::Topic, u"COMPANY", QStringLiteral("某某电子材料有限公司"));
    QAction* report = window->findChild<QAction*>(QStringLiteral("mergedReport"));
    ASSERT_NE(report, nullptr);
    const QString saved = QStringLiteral("找不到合并报表程序，合格证已保存为PDF文件：");

    // A serial not stored: nothing is written.
    type("txtWhole", QStringLiteral("b8"));
    report->trigger();
    answered();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("批次未保存，无法输出合格证：B8")});
    EXPECT_FALSE(QFileInfo::exists(docs));

    // The stored batch, whatever the screen shows meanwhile.
    prompter.shown.clear();
    type("txtWhole", QStringLiteral("b7"));
    // VFText changed to 400 but not saved; the certificate still shows the stored 520.
    type("VFText", QStringLiteral("400"));
    report->trigger();
    answered();
    ASSERT_EQ(prompter.messages().size(), 1);
    ASSERT_TRUE(prompter.messages()[0].startsWith(saved)) << prompter.messages()[0].toStdString();
    const QString file = prompter.messages()[0].mid(saved.size());
    // Named after the serial and the console's day, in the documents folder.
    EXPECT_EQ(file, QDir(docs).filePath(QStringLiteral("合格证-B7-2026-12-10.pdf")));
    const QString text = pdfText(file, 1);
    for (const char* line : {"编号：B7", "规格：KDB-520VF", "VF值：520", "长度：1200", "重量：12.5", "线别：L2",
                             "IQ编号：IQ-7", "接头数：3", "某某电子材料有限公司", "批次判定：不合格"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // Each value appears once on each of the three stored sheets, so at least three times.
    for (const char* value : {"0.812", "30.50", "25.00", "530.20", "498.50", "不合格"})
        EXPECT_GE(text.count(QString::fromUtf8(value)), 3) << value << " on sheets 1, 2 and 1'";
    const QImage page = pdfPageImage(file, 1, 100);
    ASSERT_FALSE(page.isNull());
    // Curve areas of the stored sheets 1, 2 and 4 hold more than 50 coloured pixels; the other
    // sheets' areas, with no curve, hold at most 50.
    for (int k = 1; k <= kSheets; ++k)
        EXPECT_EQ(colouredPixels(page, certificateCurveArea(k), 100) > 50, k == 1 || k == 2 || k == 4) << "sheet " << k;

    // Again: a file of its own beside the first.
    prompter.shown.clear();
    report->trigger();
    answered();
    ASSERT_EQ(prompter.messages().size(), 1);
    // A second certificate on the same day gets a "-2" suffix, and the first file stays.
    EXPECT_EQ(prompter.messages()[0], saved + QDir(docs).filePath(QStringLiteral("合格证-B7-2026-12-10-2.pdf")));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_P(BatchTabTest, TheMergedReportProgramIsStartedFromTheProgramFolder) {
    // Runs under one engine only, since no database is used.
    if (GetParam() != Engine::SQLite) GTEST_SKIP() << "no database involved";
    // A program there is started and left running on its own.
    QTemporaryDir folder;
    // The program's path in the given folder; a shell script is written there under that name.
    const QString program = BatchScreen::mergedReportProgram(folder.path());
    EXPECT_TRUE(program.endsWith(QStringLiteral("/成绩单输出.exe")));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch started\n");
    script.close();
    // Without the owner-execute bit the script cannot be started.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // A BatchScreen on a host of its own, its programFolder pointed at the temporary folder rather
    // than the window's tab.
    BatchHost host{console->batch(), console->batchStore(),
                   [this]() -> Prompter& { return prompter; }};
    host.programFolder = folder.path();
    BatchScreen(host).mergedReport();
    // The script touches started in its working directory, so finding it in the folder shows the
    // program ran there.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(folder.filePath(QStringLiteral("started"))); }));
    // Starting the program raises no message.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(u'|').toStdString();
}

// 打开 and 删除 over a measured test that is not stored ask before anything is cleared; No keeps
// the test whole and, for 删除, the batch stored.
TEST_P(BatchTabTest, OpenAndDeleteOverAnUnsavedTestAskFirst) {
    ASSERT_NO_FATAL_FAILURE(storeB7());
    // Gives channel index 0 an ended run of five samples with a judgement, then concludes it into
    // a finished test that is not saved.
    for (int k = 1; k <= 5; ++k) console->curves().V[0][std::size_t(k)] = 10.0f * float(k);
    console->curves().stored[0] = 5;
    console->view().endSample[0] = 5;
    console->state().chEnded[0] = true;
    console->state().field(Field::TvJudgement, 0) = QStringLiteral("合格");
    console->concludeTest(0);
    ASSERT_TRUE(console->unsavedTest());
    type("txtWhole", QStringLiteral("B7"));
    for (const char* button : {"openBatch", "deleteBatch"}) {
        prompter.shown.clear();
        // Each button gets one No: exactly one question, and the test, its judgement and its
        // stored count stay.
        prompter.answers = {false};
        click(button);
        ASSERT_EQ(prompter.shown.size(), 1u) << button;
        EXPECT_TRUE(prompter.shown[0].text.startsWith(QStringLiteral("测试数据尚未保存，确定要放弃吗？"))) << button;
        EXPECT_EQ(console->test(0).state, TestState::Ended) << button;
        EXPECT_EQ(console->state().field(Field::TvJudgement, 0), u"合格") << button;
        EXPECT_EQ(console->curves().stored[0], 5) << button;
    }
    // The No to 删除 also kept the batch's three sheets.
    EXPECT_EQ(source.query(QStringLiteral("SELECT COUNT(*) FROM Part_Parameter WHERE SerNum = 'B7'")), u"3");
    prompter.shown.clear();
    // Yes to opening discards the test: channel 1 then shows the batch and nothing unsaved
    // remains.
    prompter.answers = {true};
    click("openBatch");
    EXPECT_EQ(console->test(0).state, TestState::ShownBatch);
    EXPECT_EQ(console->state().field(Field::TvTestNumber, 0), u"B7");
    EXPECT_FALSE(console->unsavedTest());
}

// Batch A100: six sheets at VF 520, each stored with the rise-time limit 150 it was tested with;
// sheet 3 rose in 110 s.
TEST_P(BatchTabTest, TheCertificateJudgesEachSheetByTheLimitItWasTestedWith) {
    BatchStore& store = console->batchStore();
    ASSERT_EQ(store.ensureSchema(), QString());
    const BatchFields b{QStringLiteral("A100"), QStringLiteral("KDB-520VF"), QStringLiteral("520"), {}, {}, {},
                        QStringLiteral("IQ-1"), QStringLiteral("L1"), QStringLiteral("0")};
    for (int k = 1; k <= 6; ++k) {
        // Every sheet rose in 40 s but sheet 3 in 110 s, each stored with the limit 150, so all
        // pass against their own limit.
        SheetFields s{QStringLiteral("0.8"), QStringLiteral("3"), QStringLiteral("30"), k == 3 ? QStringLiteral("110") : QStringLiteral("40"),
                      QStringLiteral("530"), QStringLiteral("525")};
        s.trLimit = QStringLiteral("150");
        ASSERT_TRUE(store.storeSheet(b, k, s, flatCurve(50, 312.0f), kDay).ok());
    }
    // Today's limit on the console is stricter; it does not reach yesterday's sheets.
    for (int ch = 0; ch < 3; ++ch) console->state().field(Field::RiseTimeLimit, ch) = QStringLiteral("100");
    const QString docs = dir.filePath(QStringLiteral("文档"));
    window->reportPrinter().documentsFolder = [docs] { return docs; };
    const QString saved = QStringLiteral("找不到合并报表程序，合格证已保存为PDF文件：");
    // Types the serial, asks for the certificate and returns page 1's text of the written PDF, or
    // an empty text when no message came.
    const auto certificate = [&] {
        prompter.shown.clear();
        type("txtWhole", QStringLiteral("a100"));
        window->findChild<QAction*>(QStringLiteral("mergedReport"))->trigger();
    answered();
        const QStringList shown = prompter.messages();
        EXPECT_EQ(shown.size(), 1);
        EXPECT_TRUE(!shown.isEmpty() && shown[0].startsWith(saved)) << shown.join('|').toStdString();
        return shown.isEmpty() ? QString() : pdfText(shown[0].mid(saved.size()), 1);
    };
    QString text = certificate();
    EXPECT_TRUE(text.contains(QStringLiteral("批次判定：合格"))) << text.toStdString();
    // Every sheet's judgement (the row captioned 判定) passes, sheet 3 included.
    QString judgements;
    // Keeps the last line whose trimmed text starts with 判定 and a space, the row of sheet
    // judgements.
    for (const QString& line : text.split(u'\n'))
        if (line.trimmed().startsWith(QStringLiteral("判定 "))) judgements = line;
    EXPECT_EQ(judgements.count(QStringLiteral("合格")), 6) << text.toStdString();
    // 不合格 contains 合格, so the count of six alone would also match failing sheets.
    EXPECT_FALSE(judgements.contains(QStringLiteral("不合格"))) << text.toStdString();
    // The limit 150 appears once per sheet, six times in all.
    EXPECT_EQ(text.count(QStringLiteral("150")), 6) << text.toStdString();

    // A sheet stored before the limit was kept: the certificate says so and does not guess.
    ASSERT_EQ(source.query(QStringLiteral("UPDATE Part_Parameter SET TrLimit=NULL WHERE NumCurve=3")), QString());
    text = certificate();
    EXPECT_TRUE(text.contains(QStringLiteral("未记录"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("批次判定：不完整"))) << text.toStdString();
}

// A batch filed under a lower-case serial (a test numbered "b7", an older console) is found
// however the serial is typed, and listed by the search.
TEST_P(BatchTabTest, ALowerCaseSerialStaysReachable) {
    ASSERT_EQ(console->batchStore().ensureSchema(), QString());
    // Rows inserted straight by SQL under a lower-case serial, without going through the store.
    ASSERT_EQ(source.query(QStringLiteral("INSERT INTO Whole_Parameter (SerNum, Speci, VF, NodeNum, ProDate, Pace, Conner) "
                                          "VALUES ('b7', 'KDB-520VF', 520, 2, '2026/03/01', 1000, 'OQC')")),
              QString());
    ASSERT_EQ(source.query(QStringLiteral("INSERT INTO Part_Parameter (SerNum, NumCurve, SpecVot, Bend, Pull, Tr, Vm, Vt) "
                                          "VALUES ('b7', 2, 0.8, 3, 30, 41, 530, 525)")),
              QString());
    type("txtWhole", QStringLiteral("b7"));
    // The field upper-cases to B7, yet opening finds the b7 rows.
    ASSERT_EQ(edit("txtWhole")->text(), QStringLiteral("B7"));
    click("openBatch");
    EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().join('|').toStdString();
    EXPECT_EQ(edit("VFText")->text(), QStringLiteral("520"));
    EXPECT_EQ(edit("txtWhole5")->text(), QStringLiteral("2"));
    // Sheet 2's Tr of 41 shows with two decimals.
    EXPECT_EQ(cell(2, 4), QStringLiteral("41.00"));

    // The search matches regardless of case and lists the serial as stored, in lower case.
    type("txtWhole", QStringLiteral("b"));
    doubleClick("txtWhole");
    auto* list = widget<QListWidget>("List1");
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("b7"));
}

// After a save of the run (the sheets stored, the batch never opened), the sheet values typed
// are stored; a sheet the batch does not hold is named. An empty cell stays no value.
TEST_P(BatchTabTest, SheetValuesTypedAfterALiveSaveAreStoredOrRefusedByName) {
    ASSERT_NO_FATAL_FAILURE(storeB7());  // sheets 1, 2 and 1'
    type("txtWhole", QStringLiteral("B7"));
    // Values typed with the batch never opened: sheet 1 exists in the batch, sheet 3 does not.
    type("Cap1", QStringLiteral("0.9"));
    type("Pull1", QStringLiteral("31"));
    type("Cap3", QStringLiteral("0.7"));
    click("saveSheets");
    // The save goes through for stored sheets and names sheet 3 as not stored.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("部分参数保存完毕!\n以下各片尚未保存在批次中，其参数无法保存：3")});
    const auto value = [&](const char* column, int k) {
        return stored(QStringLiteral("select %1 from Part_Parameter where SerNum='B7' and NumCurve=%2").arg(QString::fromLatin1(column)).arg(k));
    };
    EXPECT_EQ(value("SpecVot", 1).toDouble(), 0.9);
    EXPECT_EQ(value("Pull", 1).toDouble(), 31.0);
    // The batch was never opened, so sheet 1's bend cell was empty and replaces the stored 3 with
    // no value.
    EXPECT_EQ(value("Bend", 1), QString()) << "the empty bending cell is no value";
    EXPECT_EQ(value("SpecVot", 2).toDouble(), 0.812) << "nothing typed for sheet 2";
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Part_Parameter where SerNum='B7'")), QStringLiteral("3"));
}

// Sheet values typed before a run of channels 1-3 stay through its start; the results of the
// grid go.
TEST_P(BatchTabTest, SheetValuesTypedBeforeARunStay) {
    type("Cap2", QStringLiteral("1.5"));
    type("Bend2", QStringLiteral("4"));
    // The grid shows Cap2 rounded to three decimals while the field keeps 1.5.
    ASSERT_EQ(cell(2, 1), QStringLiteral("1.500"));
    connectInstrument(*console);
    prompter.answers = {true};
    // Starting a run of channels 1 to 3 keeps the typed cells and the field's text.
    console->toolbarCommand(QStringLiteral("test13"));
    ASSERT_TRUE(console->supervising());
    EXPECT_EQ(cell(2, 1), QStringLiteral("1.500"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("4"));
    EXPECT_EQ(edit("Cap2")->text(), QStringLiteral("1.5"));
    console->stopAll();
}

// Suffix for test names, so each instance shows its engine.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLiteOdbc" : "PostgreSQL";
}

// Runs every test once on SQLite through ODBC and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, BatchTabTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
