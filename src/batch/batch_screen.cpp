/*
 * Runs the batch tab's operations against the batch store on a StoreWorker thread and brings their
 * results back through the BatchHost callbacks. Each operation checks refusedWhileBusy, copies the
 * panel texts it needs, and hands a job and a completion to inBackground. The completion reports
 * through the prompter, and inBackground then calls changed so the tab redraws. Store errors go
 * through failed, and refused values through refused, which names the column with its caption. The
 * free functions put an opened batch onto the panel and draw its stored curves on the channel
 * plots.
 */
#include "batch/batch_screen.h"

#include "common/text_number.h"
#include "report/report_output.h"
#include "settings/validation.h"
#include "ui_text/ui_text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <optional>

namespace varnot {

namespace {

const QString kTitle = QStringLiteral("信息提示");
const QString kBatchSaved = QStringLiteral("整体参数保存完毕!");
const QString kSheetsSaved = QStringLiteral("部分参数保存完毕!");
const QString kConfirmDelete = QStringLiteral("此操作会删除数据,是否确定?");
const QString kDeleted = QStringLiteral("数据删除完毕!");
const QString kAddSpecification = QStringLiteral("此规格不存在,是否加入到规格列表中?");
const QString kRunning = QStringLiteral("测试正在进行，不能打开或删除批次！");
// Looked up in the console's program folder by mergedReportProgram; %1 in the texts below takes a
// file path or a serial.
const QString kReportProgram = QStringLiteral("成绩单输出.exe");
const QString kCertificateSaved = QStringLiteral("找不到合并报表程序，合格证已保存为PDF文件：%1");
const QString kCertificateNotWritten = QStringLiteral("合格证文件无法写入：%1");
const QString kBatchNotStored = QStringLiteral("批次未保存，无法输出合格证：%1");
const QString kBusy = QStringLiteral("正在等待批次数据库应答，请稍候！");
// The sheets as the grid labels them.
const char* const kSheetLabels[] = {"1", "2", "3", "1'", "2'", "3'"};

// The field a refused column came from, for the message.
QString captionOfColumn(const QString& column) {
    // Maps store column names to the captions the operator sees; a column that is not listed is
    // shown by its own name.
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"SerNum", "编号"}, {"VF", "VF值"},      {"Length", "长度"}, {"Area", "面积"}, {"Weight", "重量"},
        {"NodeNum", "接头数"}, {"SpecVot", "比容"}, {"Bend", "折弯"},   {"Pull", "抗拉"}, {"NumCurve", "片号"},
    };
    for (const auto& [name, caption] : kCaptions)
        if (column == QLatin1String(name)) return QString::fromUtf8(caption);
    return column;
}

}  // namespace

StoredCurvePath storedCurvePath(int k, const std::vector<double>& values, int tr, double refV, float hxfd) {
    // (k - 1) % 3 gives 0 for sheets 1 and 4, 1 for sheets 2 and 5, and 2 for sheets 3 and 6.
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    StoredCurvePath path;
    path.colour = colours[(k - 1) % 3];
    const double left = k == 4 ? 500 : 400;
    // Samples after tr + 177 are not drawn. With 300 values and tr 50, last = min(299, 227) = 227,
    // so 228 samples are drawn after the start point.
    const long last = std::min<long>(long(values.size()) - 1, long(tr) + 177);
    // The negated comparisons also catch NaN. With no values, or with a refV or hxfd that is zero,
    // negative or NaN, the path is returned empty.
    if (last < 0 || !(refV > 0) || !(hxfd > 0)) return path;
    // Samples 0..last plus the start point make last + 2 points.
    path.points.reserve(std::size_t(last) + 2);
    path.points.emplace_back(left, k == 4 ? 4500 : 3600);
    for (long j = 0; j <= last; ++j)
        path.points.emplace_back(left + double(j) * 12.5 / hxfd, 4000 * (0.9 - values[std::size_t(j)] / (1.5 * refV)));
    return path;
}

float zoomToShow(int points) {
    // Doubles from kHxfdMin until 320 × zoom reaches points or kHxfdMax stops it. Starting at 1,
    // 1000 points go 1 → 2 → 4, because 1280 ≥ 1000.
    float zoom = kHxfdMin;
    while (zoom < kHxfdMax && 320 * zoom < points) zoom *= 2;
    return zoom;
}

std::array<QString, 6> sheetGridTexts(const StoredSheet& s) { return storedSheetTexts(s); }

// The worker is made once per screen, and every operation of the screen shares it.
BatchScreen::BatchScreen(BatchHost host) : host_(std::move(host)), worker_(std::make_unique<StoreWorker>()) {}

BatchScreen::~BatchScreen() = default;

template <class R>
void BatchScreen::inBackground(const QString& what, std::function<R(BatchStore&)> job, std::function<void(R)> done) {
    // Logging in and the operation's statements, each bounded by the configured time.
    const int seconds = std::max(1, host_.store.timeoutSeconds());
    // The init-capture copies the store by value, so the job works on its own BatchStore and never
    // on host_.store.
    worker_->submit<R>(
        [store = host_.store, job = std::move(job)](StoreContext&) mutable { return job(store); }, 2000 * seconds,
        [this, done = std::move(done)](R r) {
            // The operation's own completion runs first; changed follows so the tab redraws after
            // it.
            done(std::move(r));
            changed();
        },
        [this, what, seconds] {
            // Called when the bound passes without an answer; the message says how long was
            // waited.
            failed(what, notAnsweredText(StoreKind::Batch, 2000 * seconds));
        });
    // Announced right after submitting, so the tab can show the wait before any answer.
    changed();
}

// At most one operation waits at a time. Callers return at once when this reports true.
bool BatchScreen::refusedWhileBusy() {
    if (!busy()) return false;
    host_.prompter().message(kBusy, kTitle);
    return true;
}

void BatchScreen::changed() {
    if (host_.changed) host_.changed();
}

void BatchScreen::failed(const QString& what, const QString& reason) {
    changed();
    host_.prompter().message(uiText(QStringLiteral("%1：%2")).arg(uiText(what), uiText(reason)), kTitle);
}

void BatchScreen::refused(const QString& what, const StoreResult& r) {
    // For InvalidValue, detail holds the refused column. SerNum means an empty serial; any other
    // column is named by its caption, so "Length" reads as 长度 not being a valid number.
    if (r.status == StoreResult::InvalidValue) {
        const QString field = captionOfColumn(r.detail);
        failed(what, r.detail == u"SerNum" ? QStringLiteral("编号为空")
                                           : uiText(QStringLiteral("%1不是有效的数值")).arg(uiText(field)));
    } else {
        failed(what, r.detail);
    }
}

void BatchScreen::open() {
    if (refusedWhileBusy()) return;
    if (host_.running && host_.running()) {
        host_.prompter().message(kRunning, kTitle);
        return;
    }
    // Read first: a batch that cannot be read leaves the console as it was.
    const QString serial = host_.panel.field(BatchField::Serial);
    inBackground<BatchContents>(
        QStringLiteral("批次无法打开"), [serial](BatchStore& store) { return store.loadBatch(serial); },
        [this](BatchContents contents) {
            if (!contents.error.isEmpty()) {
                failed(QStringLiteral("批次无法打开"), contents.error);
                return;
            }
            // A run started while the batch was read keeps its channels.
            if (host_.running && host_.running()) {
                host_.prompter().message(kRunning, kTitle);
                return;
            }
            // The bool that showBatch returns is not used here.
            if (host_.showBatch) host_.showBatch(contents);
        });
}

std::array<int, 6> fillBatchPanel(BatchPanel& panel, const BatchContents& contents) {
    std::array<int, 6> tr{};
    // With no stored batch, the panel is left untouched and every rise time is 0.
    if (!contents.batch) return tr;
    const BatchFields& b = *contents.batch;
    // The order follows BatchField from Serial to IQ, so text i goes into field i.
    const QString* texts[] = {&b.serial, &b.spec, &b.vf, &b.length, &b.area, &b.joints, &b.weight, &b.line, &b.iq};
    for (int i = 0; i < kBatchFieldCount; ++i) panel.fields[std::size_t(i)] = *texts[i];
    for (const StoredSheet& s : contents.sheets) {
        // Sheet numbers outside 1..6 are skipped, which keeps both indexes below in range.
        if (s.number < 1 || s.number > kSheets) continue;
        const auto texts = sheetGridTexts(s);
        for (int c = 0; c < 6; ++c) panel.grid[std::size_t(s.number)][std::size_t(c + 1)] = texts[std::size_t(c)];
        // The first three grid texts also become the sheet values, so a later save stores what is
        // shown.
        for (int v = 0; v < 3; ++v) panel.sheet[std::size_t(s.number - 1)][std::size_t(v)] = texts[std::size_t(v)];
        // The rise time is truncated and clamped to -1000..100000 before it becomes an int, so
        // 12.9 gives 12 and a huge value cannot overflow.
        if (s.tr) tr[std::size_t(s.number - 1)] = int(std::clamp(std::trunc(*s.tr), -1000.0, 100000.0));
    }
    return tr;
}

void drawBatchCurves(Plots& plots, const ConsoleState& state, const BatchContents& contents,
                     const std::array<int, 6>& tr) {
    // Every channel plot is scaled so that the longest curve of the batch shows whole, and its
    // axes are drawn for the batch's formation voltage before the curves go on them.
    int longest = 0;
    for (const StoredCurve& c : contents.curves)
        if (c.number >= 1 && c.number <= kSheets)
            longest = std::max<int>(longest, int(std::min<long>(long(c.values.size()), long(tr[std::size_t(c.number - 1)]) + 178)));
    const float zoom = zoomToShow(longest);
    // Every sheet of the batch was tested at the batch's VF: each plot's axes are labelled for it
    // and each curve scaled by it, whatever the channel's own formation voltage or test kind.
    const QString vf = contents.batch ? contents.batch->vf.trimmed() : QString();
    // Works on a copy with every channel marked TV at the batch's VF, so the console's own state
    // is unchanged.
    ConsoleState axes = state;
    for (int ch = 0; ch < kChannels; ++ch) {
        axes.kind[ch] = TestKind::TV;
        axes.field(Field::FormationVoltage, ch) = vf;
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        // The zoom is set before zb, so the axes are drawn at the zoom the curves use.
        plots.hxfd[ch] = zoom;
        zb(plots, axes, ch);
    }
    // A VF that does not parse gives refV 0, and storedCurvePath then returns an empty path, so no
    // curve is drawn.
    const std::optional<double> refV = toDouble(vf);
    for (const StoredCurve& c : contents.curves) {
        if (c.number < 1 || c.number > kSheets) continue;
        const int ch = c.number - 1;
        // Sheet 5 is laid out with channel 4's zoom factor (the same as its own here).
        const float hxfd = plots.hxfd[c.number == 5 ? 3 : ch];
        const StoredCurvePath path = storedCurvePath(c.number, c.values, tr[std::size_t(ch)], refV.value_or(0), hxfd);
        // Only a path with the start point and at least one sample is drawn, on the plot at the
        // sheet's index.
        if (path.points.size() >= 2) plots.TV[ch]->polyline(path.points, path.colour, 1);
    }
}

void BatchScreen::saveBatch() {
    if (refusedWhileBusy()) return;
    const BatchPanel& p = host_.panel;
    // Brace initialisation follows the members of BatchFields, so the panel fields are picked in
    // that order and not in enum order.
    const BatchFields fields{p.field(BatchField::Serial), p.field(BatchField::Spec),   p.field(BatchField::VF),
                             p.field(BatchField::Length), p.field(BatchField::Area),   p.field(BatchField::Weight),
                             p.field(BatchField::IQ),     p.field(BatchField::Line),   p.field(BatchField::Joints)};
    // The batch is dated with the host's today when one is given, and with the system date
    // otherwise.
    const QDate today = host_.today ? host_.today() : QDate::currentDate();
    inBackground<StoreResult>(
        QStringLiteral("整体参数无法保存"), [fields, today](BatchStore& store) { return store.saveBatch(fields, today); },
        [this](StoreResult r) {
            if (!r.ok()) {
                refused(QStringLiteral("整体参数无法保存"), r);
                return;
            }
            host_.prompter().message(kBatchSaved, kTitle);
        });
}

void BatchScreen::saveSheets() {
    if (refusedWhileBusy()) return;
    const BatchPanel& p = host_.panel;
    std::vector<SheetValues> sheets;
    // The values saved come from grid columns 1..3 of rows 1..6, not from panel.sheet.
    for (int k = 1; k <= kSheets; ++k) {
        const auto& row = p.grid[std::size_t(k)];
        // A sheet with values typed, or with stored results shown (an emptied cell is stored as
        // no value); the store says which of them it does not hold.
        if (std::all_of(row.begin() + 1, row.end(), [](const QString& t) { return t.trimmed().isEmpty(); })) continue;
        // The sheet's number goes with its 比容, 折弯 and 抗拉 texts; the store gets Tr, Vm and Vt from
        // nowhere here.
        sheets.push_back({k, row[1], row[2], row[3]});
    }
    struct Saved {
        StoreResult result;
        std::vector<int> notStored;
    };
    const QString serial = p.field(BatchField::Serial);
    // Kept so the completion can tell whether any sheet was saved when some were not stored.
    const int given = int(sheets.size());
    inBackground<Saved>(
        QStringLiteral("部分参数无法保存"),
        [serial, sheets](BatchStore& store) {
            Saved s;
            s.result = store.saveSheetValues(serial, sheets, &s.notStored);
            return s;
        },
        [this, given](Saved s) {
            if (!s.result.ok()) {
                refused(QStringLiteral("部分参数无法保存"), s.result);
                return;
            }
            if (!s.notStored.empty()) {
                QStringList names;
                // notStored holds sheet numbers 1..6, shown by their labels: 4 shows as 1'.
                for (int k : s.notStored) names << QString::fromUtf8(kSheetLabels[k - 1]);
                // With 3 sheets given and {4} not stored, saved is 2 and both lines are shown;
                // with all 3 not stored, only the second line is shown.
                const int saved = given - int(s.notStored.size());
                QStringList lines;
                if (saved > 0) lines << uiText(kSheetsSaved);
                lines << uiText(QStringLiteral("以下各片尚未保存在批次中，其参数无法保存：%1"))
                             .arg(names.join(uiText(QStringLiteral("、"))));
                host_.prompter().message(lines.join(u'\n'), kTitle);
                return;
            }
            host_.prompter().message(kSheetsSaved, kTitle);
        });
}

void BatchScreen::deleteBatch() {
    if (refusedWhileBusy()) return;
    if (host_.running && host_.running()) {
        host_.prompter().message(kRunning, kTitle);
        return;
    }
    // The delete clears the channels after it: a measured test not stored whole is asked about
    // before anything is deleted.
    if (host_.confirmDiscard && !host_.confirmDiscard()) return;
    if (!host_.prompter().question(kConfirmDelete, kTitle)) return;
    const QString serial = host_.panel.field(BatchField::Serial);
    inBackground<QString>(
        QStringLiteral("批次无法删除"), [serial](BatchStore& store) { return store.deleteBatch(serial); },
        [this](QString error) {
            if (!error.isEmpty()) {
                failed(QStringLiteral("批次无法删除"), error);
                return;
            }
            host_.prompter().message(kDeleted, kTitle);
            // The console clears the deleted batch only after the store reports no error.
            if (host_.batchDeleted) host_.batchDeleted();
        });
}

void BatchScreen::searchSerials() {
    if (refusedWhileBusy()) return;
    struct Found {
        QStringList serials;
        QString error;
    };
    const QString text = host_.panel.field(BatchField::Serial);
    inBackground<Found>(
        QStringLiteral("编号无法查询"),
        [text](BatchStore& store) {
            Found f;
            f.serials = store.serialsLike(text, &f.error);
            return f;
        },
        [this](Found f) {
            // The list is replaced even when empty or on error, and it is shown only with entries;
            // a failure is reported after that.
            serialList_.entries = f.serials;
            serialList_.shown = !serialList_.entries.isEmpty();
            if (!f.error.isEmpty()) failed(QStringLiteral("编号无法查询"), f.error);
        });
}

void BatchScreen::chooseSerial(const QString& serial) {
    if (host_.chooseField) host_.chooseField(BatchField::Serial, serial);
    // Resetting hides the list and drops its entries.
    serialList_ = {};
    changed();
}

void BatchScreen::listSpecifications() {
    if (refusedWhileBusy()) return;
    const QString what = QStringLiteral("规格无法查询");
    const QString spec = host_.panel.field(BatchField::Spec).trimmed();
    // The list as found; an empty list would hide the field with nothing to choose.
    const auto show = [this, what](const QStringList& entries, const QString& error) {
        // The list shows only with entries; any error empties and hides it whatever was found.
        specList_ = {!entries.isEmpty(), entries};
        if (!error.isEmpty()) {
            specList_ = {};
            failed(what, error);
        }
    };
    struct Listed {
        QStringList all;
        std::optional<bool> listed;
        QString error;
    };
    inBackground<Listed>(
        what,
        [spec](BatchStore& store) {
            Listed l;
            // An empty field fetches every 规格; otherwise only whether this one is listed is asked.
            if (spec.isEmpty())
                l.all = store.specifications(&l.error);
            else
                l.listed = store.specificationListed(spec, &l.error);
            return l;
        },
        [this, spec, what, show](Listed l) {
            // A failed lookup leaves listed empty, and that shows no list with the error; a listed
            // 规格 shows itself as the only entry.
            if (spec.isEmpty() || !l.listed || *l.listed) {
                show(spec.isEmpty() ? l.all : l.listed ? QStringList{spec} : QStringList{}, l.error);
                return;
            }
            // A 规格 not yet listed is offered for the list first.
            if (!host_.prompter().question(kAddSpecification, kTitle)) {
                // Declining hides the list without a message.
                show({}, {});
                return;
            }
            // A second background operation, started from the first one's completion; on success
            // the list shows the added 规格.
            inBackground<QString>(
                what, [spec](BatchStore& store) { return store.addSpecification(spec); },
                [spec, show](QString error) { show(error.isEmpty() ? QStringList{spec} : QStringList{}, error); });
        });
}

void BatchScreen::chooseSpecification(const QString& spec) {
    if (host_.chooseField) host_.chooseField(BatchField::Spec, spec);
    specList_ = {};
    changed();
}

// Gives only the path; mergedReport checks that the file exists.
QString BatchScreen::mergedReportProgram(const QString& folder) { return QDir(folder).filePath(kReportProgram); }

void BatchScreen::writeCertificate() {
    if (refusedWhileBusy()) return;
    // The certificate shows the batch as stored, not the texts on screen.
    const QString serial = host_.panel.field(BatchField::Serial).trimmed();
    inBackground<BatchContents>(
        QStringLiteral("合格证无法输出"), [serial](BatchStore& store) { return store.loadBatch(serial); },
        [this, serial](BatchContents contents) { certify(serial, contents); });
}

void BatchScreen::certify(const QString& serial, const BatchContents& contents) {
    // A store error is reported, and a serial with no stored batch gets its own message.
    if (!contents.error.isEmpty()) {
        failed(QStringLiteral("合格证无法输出"), contents.error);
        return;
    }
    if (!contents.batch) {
        host_.prompter().message(uiText(kBatchNotStored).arg(serial), kTitle);
        return;
    }
    // Each sheet is judged by the limit stored with it, never by the fields of the day.
    const QDate date = host_.today ? host_.today() : QDate::currentDate();
    // The certificate and its file name both carry the same date; the company text is empty when
    // the host gives none.
    const Certificate certificate = certificateOf(contents, host_.company ? host_.company() : QString(), date);
    const QString folder = host_.documentsFolder ? host_.documentsFolder() : QString();
    const QString file = freeFileName(folder, certificateFileName(serial, date));
    // writePdf is not tried when the folder cannot be made; either way the operator gets the path.
    const bool written = QDir().mkpath(folder) && writePdf(file, {layoutCertificate(certificate)});
    host_.prompter().message(uiText(written ? kCertificateSaved : kCertificateNotWritten).arg(QDir::toNativeSeparators(file)),
                             kTitle);
}

void BatchScreen::mergedReport() {
    const QString program = mergedReportProgram(host_.programFolder);
    // Without the program file, the certificate is written instead, with its own busy check.
    if (!QFileInfo(program).isFile()) {
        writeCertificate();
        return;
    }
    // The program is started detached with every stream on the null device, and is not waited for.
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(host_.programFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // On failure the message gives the program's path and Qt's error text.
    if (!process.startDetached())
        host_.prompter().message(uiText(QStringLiteral("合并报表程序无法启动：%1（%2）"))
                                     .arg(QDir::toNativeSeparators(program), process.errorString()),
                                 kTitle);
}

}  // namespace varnot
