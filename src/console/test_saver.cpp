#include "console/test_saver.h"

#include "common/text_number.h"
#include "run/kind_table.h"
#include "run/test_kinds.h"
#include "settings/setting_keys.h"
#include "ui_text/ui_text.h"

#include <QStringList>

#include <algorithm>

namespace varnot {
namespace {

const QString kIncomplete = QStringLiteral("测试数据不完整，本次测试无效！请确认完整后，再重新保存！");
const QString kEmptyNumber = QStringLiteral("参数设定不能为空！请确认完整后，再重新保存！");
const QString kSheetFailed = QStringLiteral("无法保存，请检查实验记录是否完整，测试操作是否正确！");

const QVariant kNullText{QMetaType::fromType<QString>()};

QString channelName(int ch) { return uiText(QStringLiteral("第%1路")).arg(ch + 1); }

}  // namespace

namespace {

// Whether the test got as far as the column's value: a result it never reached is stored as NULL,
// never as a measured 0.
bool reached(const ChannelTest& t, Reached r) {
    // A spark slot the test never filled holds no spark: no voltage and no time.
    const auto spark = [&](Field voltage) { return t.finished || t.field(voltage) != u"0"; };
    switch (r) {
        case Reached::Always: return true;
        case Reached::PointA: return t.firstMark;
        case Reached::End: return t.finished;
        case Reached::Peak: return t.samples() > 2;
        case Reached::EndOrPeak: return t.finished || t.samples() > 2;
        case Reached::Spark1: return spark(Field::Spark1Voltage);
        case Reached::Spark2: return spark(Field::Spark2Voltage);
        case Reached::Spark3: return spark(Field::Spark3Voltage);
    }
    return true;
}

QVariant storedValue(const ChannelTest& t, const KindColumn& c) {
    switch (c.source) {
        case ColumnSource::Field:
            return reached(t, c.reached) ? QVariant(t.field(c.field)) : kNullText;
        case ColumnSource::RecordName:
            return t.recordName;
        case ColumnSource::SampleCount:
            return t.samples();
        case ColumnSource::PeakSample:
            return t.samples() > 0 ? QVariant(static_cast<int>(t.tVmax)) : QVariant(QMetaType::fromType<int>());
        case ColumnSource::BeforeBoiling:
            return !t.afterBoiling;
        case ColumnSource::AfterBoiling:
            return t.afterBoiling;
        // The position code names the head (H…) or the tail (T…) of the sheet.
        case ColumnSource::HeadPosition:
            return t.position.startsWith(u'H') ? QVariant(t.position) : QVariant();
        case ColumnSource::TailPosition:
            return t.position.startsWith(u'T') ? QVariant(t.position) : QVariant();
    }
    return {};
}

}  // namespace

StoredTest storedTestOf(const ChannelTest& t) {
    StoredTest st;
    st.kind = t.kind;
    st.recordName = t.recordName;
    for (const KindColumn& c : kindTable(t.kind).columns) st.values[QString::fromUtf8(c.name)] = storedValue(t, c);
    st.volts = t.volts;
    st.amps = t.amps;
    return st;
}

std::vector<float> sheetCurve(const ChannelTest& t) {
    const int n = t.finished ? toInt16(t.field(Field::DelayTime)).value + toInt16(t.field(Field::RiseTime)).value
                             : t.samples();
    std::vector<float> curve;
    if (n > 0) {
        curve.assign(std::size_t(n), 0.0f);
        // Sample i + 1 is volts[i].
        for (int i = 1; i < n; ++i) curve[std::size_t(i)] = i < t.samples() ? t.volts[std::size_t(i)] : 0.0f;
    }
    return curve;
}

// The save under way: where it stands and what it has done so far.
struct TestSaver::Run {
    PerChannel<ChannelTest>* tests = nullptr;
    BatchPanel panel;
    int* storedCount = nullptr;
    std::function<void(const SaveResult&)> finished;
    SaveResult result;
    int ch = -1;  // the channel whose test is being stored
    bool measured = false, storedBefore = true;
    ChannelTest& test() { return (*tests)[ch]; }
};

TestSaver::TestSaver(SettingsStore& settings, Prompter& prompter, BatchStore& batchStore, std::function<QDate()> today,
                     StoreWorker& worker)
    : settings_(settings), prompter_(prompter), batchStore_(batchStore), today_(std::move(today)), worker_(worker) {}

TestSaver::~TestSaver() = default;

LocalRecords TestSaver::localRecords() const { return LocalRecords(settings_.text("dbpath")); }

int TestSaver::deadlineMs() const {
    // Logging in and the statements of one step, each bounded by the configured time.
    return 2000 * std::max(1, batchStore_.timeoutSeconds());
}

// The line a save that ends early adds to its message: the measured tests not stored whole.
QString TestSaver::unstoredLine() const {
    QStringList names;
    for (int c = 0; c < kChannels; ++c)
        if ((*run_->tests)[c].unsaved()) names << channelName(c);
    if (names.isEmpty()) return {};
    return uiText(QStringLiteral("未保存：%1")).arg(names.join(uiText(QStringLiteral("、"))));
}

QString TestSaver::notAnswered(bool batch) const {
    return notAnsweredText(batch ? StoreKind::Batch : StoreKind::Local, deadlineMs());
}

void TestSaver::waitFor(const QString& text) {
    if (waitingFor_ == text) return;
    waitingFor_ = text;
    emit waitingChanged();
}

void TestSaver::start(PerChannel<ChannelTest>& tests, const BatchPanel& panel, int& storedCount,
                      std::function<void(const SaveResult&)> finished) {
    if (run_) return;
    run_ = std::make_unique<Run>();
    run_->tests = &tests;
    run_->panel = panel;
    run_->storedCount = &storedCount;
    run_->finished = std::move(finished);
    nextChannel();
}

void TestSaver::nextChannel() {
    for (++run_->ch; run_->ch < kChannels; ++run_->ch)
        if (run_->test().state == TestState::Ended) break;
    if (run_->ch >= kChannels) {
        finish();
        return;
    }
    run_->measured = true;
    const ChannelTest& t = run_->test();
    if (recordExists) {
        checkTest(recordExists(run_->ch, t));
        return;
    }
    // Whether its record is in the local database: a record deleted since it was stored is
    // stored again, one of another test refuses this one.
    const LocalRecords local = localRecords();
    const TestKind kind = t.kind;
    const QString name = t.recordName;
    waitFor(uiText(QStringLiteral("正在保存：第%1路，等待本地测试数据库应答…")).arg(run_->ch + 1));
    worker_.submit<bool>(
        [local, kind, name](StoreContext&) { return local.recordExists(kind, name); }, deadlineMs(),
        [this](bool exists) { checkTest(exists); },
        [this] { endEarly(uiText(kCannotSave) + u'\n' + notAnswered(false)); });
}

void TestSaver::checkTest(bool exists) {
    ChannelTest& t = run_->test();
    // A record deleted since it was stored (in the history window, say) is stored again.
    if (t.storedLocal && !exists) t.storedLocal = false;
    // A write given up on that landed after all is this test's record.
    if (!t.storedLocal && exists && t.localWriteUnanswered) {
        t.storedLocal = true;
        t.localWriteUnanswered = false;
        if (progress) progress(run_->ch, StoredPart::Local);
    }
    if (t.stored() == Stored::All) {
        nextChannel();
        return;
    }
    run_->storedBefore = false;
    if (!t.storedLocal && exists) {
        endEarly(uiText(QStringLiteral("同名记录%1编号：%2 已经存在，请使用其他的编号！"))
                     .arg(uiText(testKindName(t.kind)), t.recordName));
        return;
    }
    const auto empty = [&](Field f) { return t.field(f).isEmpty(); };
    if (t.kind == TestKind::TV && (t.testNumber.isEmpty() || empty(Field::TvOperator))) return endEarly(kIncomplete);
    // A leakage test needs its number too: without it the record would be named by the position
    // code alone.
    if (t.kind == TestKind::Leakage &&
        (t.testNumber.isEmpty() || empty(Field::LeakageVoltage) || empty(Field::LeakageTestTime)))
        return endEarly(kIncomplete);
    if (t.kind == TestKind::Electrolyte && t.testNumber.isEmpty()) return endEarly(kEmptyNumber);
    // The sheet first, then the local record: a failure of either leaves this test on screen to be
    // saved again, and the next save stores what is missing.
    if (t.needsSheet() && !t.storedSheet)
        askSheet();
    else
        storeLocal();
}

void TestSaver::askSheet() {
    const QString title = QString::fromUtf8(kApplicationName);
    ChannelTest& t = run_->test();
    const int ch = run_->ch;
    // Sheets 1 to 3 before boiling, 4 to 6 after, as the test was run.
    const int k = (t.afterBoiling ? 3 : 0) + ch + 1;
    // A test that did not end is named as such in the question.
    QStringList question{uiText(QStringLiteral("第%1片数据是否保存?")).arg(k)};
    if (!t.finished) question << uiText(QStringLiteral("第%1路测试未完成，未测得的结果保存为空。")).arg(ch + 1);
    if (!prompter_.question(question.join(u'\n'), title)) {
        ++*run_->storedCount;
        nextChannel();  // nothing of this test is written
        return;
    }
    const BatchPanel& p = run_->panel;
    BatchFields batch;
    batch.serial = t.serial;
    batch.spec = p.field(BatchField::Spec);
    // The formation voltage the sheet was tested at.
    batch.vf = t.field(Field::FormationVoltage);
    batch.length = p.field(BatchField::Length);
    batch.area = p.field(BatchField::Area);
    batch.weight = p.field(BatchField::Weight);
    batch.iq = p.field(BatchField::IQ);
    batch.line = p.field(BatchField::Line);
    batch.joints = p.field(BatchField::Joints);
    SheetFields sheet;
    sheet.capacitance = p.grid[std::size_t(k)][1];
    sheet.bending = p.grid[std::size_t(k)][2];
    sheet.tensile = p.grid[std::size_t(k)][3];
    sheet.finished = t.finished;
    sheet.tr = t.firstMark ? t.field(Field::RiseTime) : QString();
    sheet.vm = t.samples() > 2 ? t.field(Field::ReadoutVm) : QString();
    sheet.vt = t.finished ? t.field(Field::TvValue) : QString();
    // The limit the sheet was judged by goes with it: a certificate judges the sheet by it later.
    if (toDouble(t.field(Field::RiseTimeLimit).trimmed())) sheet.trLimit = t.field(Field::RiseTimeLimit);
    std::vector<float> curve = sheetCurve(t);
    const std::size_t curveSize = curve.size();
    if (curveSize > std::size_t(kCurveColumns)) {
        sheetAnswered({StoreResult::CurveTooLong, {}}, sheet, curveSize);
        return;
    }
    const BatchStore store = batchStore_;
    const QDate today = today_();
    waitFor(uiText(QStringLiteral("正在保存：第%1片，等待批次数据库应答…")).arg(k));
    // One connection for all the sheets of the save, made on the worker's thread.
    worker_.submit<StoreResult>(
        [store, batch, k, sheet, curve = std::move(curve), today](StoreContext& c) {
            if (!c.session || !c.session->isOpen()) {
                c.batchStore = store;
                c.session = std::make_unique<BatchSession>(c.batchStore);
                if (const QString e = c.session->open(); !e.isEmpty()) {
                    c.session.reset();
                    return StoreResult{StoreResult::DatabaseError, e};
                }
            }
            return c.session->storeSheet(batch, k, sheet, curve, today);
        },
        deadlineMs(), [this, sheet, curveSize](StoreResult r) { sheetAnswered(r, sheet, curveSize); },
        [this] {
            run_->result.lastStoreError = notAnswered(true);
            qWarning("batch store: %s", qUtf8Printable(notAnswered(true)));
            endEarly(uiText(kSheetFailed) + u'\n' + notAnswered(true));
        });
}

void TestSaver::sheetAnswered(const StoreResult& r, const SheetFields& sheet, std::size_t curveSize) {
    const QString title = QString::fromUtf8(kApplicationName);
    ChannelTest& t = run_->test();
    const int k = (t.afterBoiling ? 3 : 0) + run_->ch + 1;
    waitFor({});
    if (r.status == StoreResult::CurveTooLong) {
        endEarly(uiText(QStringLiteral("第%1片曲线有%2个数据，超过批次数据库每条曲线最多%3个数据，本片未保存！"))
                     .arg(QString::number(k), QString::number(curveSize), QString::number(kCurveColumns)));
        return;
    }
    if (!r.ok()) {
        run_->result.lastStoreError = r.detail;
        // The database's own reason on a second line: a server that cannot be reached is not the
        // operator's fault. It is logged as well.
        qWarning("batch store, sheet %d: %s", k, qUtf8Printable(r.detail));
        const QString reason =
            r.status == StoreResult::InvalidValue ? uiText(QStringLiteral("数值无效：%1")).arg(r.detail) : r.detail.simplified();
        endEarly(uiText(kSheetFailed) + u'\n' + reason);
        return;
    }
    prompter_.message(uiText(QStringLiteral("第%1片曲线数据保存完毕!")).arg(k), title);
    ++*run_->storedCount;
    t.storedSheet = true;
    if (progress) progress(run_->ch, StoredPart::Sheet);
    run_->result.sheets.emplace_back(k, sheet);
    storeLocal();
}

void TestSaver::storeLocal() {
    ChannelTest& t = run_->test();
    if (t.storedLocal) {
        nextChannel();
        return;
    }
    if (progress) progress(run_->ch, StoredPart::LocalBegun);
    const LocalRecords local = localRecords();
    waitFor(uiText(QStringLiteral("正在保存：第%1路，等待本地测试数据库应答…")).arg(run_->ch + 1));
    worker_.submit<QString>(
        [local, st = storedTestOf(t)](StoreContext&) { return local.save(st); }, deadlineMs(),
        [this](QString error) { localAnswered(error); },
        [this] {
            // It may still be written: the next save takes a record of this name as this test's.
            run_->test().localWriteUnanswered = true;
            endEarly(uiText(kCannotSave) + u'\n' + notAnswered(false));
        });
}

void TestSaver::localAnswered(const QString& error) {
    waitFor({});
    ChannelTest& t = run_->test();
    if (!error.isEmpty()) {
        qWarning("local test database: %s", qUtf8Printable(error));
        endEarly(uiText(kCannotSave) + u'\n' + error.simplified());
        return;
    }
    t.storedLocal = true;
    t.localWriteUnanswered = false;
    if (progress) progress(run_->ch, StoredPart::Local);
    ++run_->result.recordsWritten;
    nextChannel();
}

void TestSaver::endEarly(const QString& text) {
    waitFor({});
    QStringList lines{uiText(text)};
    if (const QString unstored = unstoredLine(); !unstored.isEmpty()) lines << unstored;
    prompter_.message(lines.join(u'\n'), QString::fromUtf8(kApplicationName));
    run_->result.outcome = SaveResult::Outcome::EndedEarly;
    run_->ch = kChannels;
    finish();
}

void TestSaver::finish() {
    waitFor({});
    std::unique_ptr<Run> run = std::move(run_);
    if (run->result.outcome != SaveResult::Outcome::EndedEarly)
        run->result.outcome = !run->measured       ? SaveResult::Outcome::Nothing
                              : run->storedBefore ? SaveResult::Outcome::AlreadyStored
                                                  : SaveResult::Outcome::Stored;
    // The save's batch connection ends with it, on the thread that made it.
    worker_.submit<bool>(
        [](StoreContext& c) {
            c.session.reset();
            return true;
        },
        deadlineMs(), [](bool) {}, [] {});
    run->finished(run->result);
}

}  // namespace varnot
