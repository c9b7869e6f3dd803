// The batch certificate as positioned items: each sheet's judgement and the batch's verdict for
// full, incomplete and failing batches; every field and value in its cell (sheets before and
// after boiling side by side); the curves inside their own areas on one time scale; the file name.
#include "report/certificate_layout.h"
#include "report/page_fit.h"
#include "ui_text/ui_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace varnot {
namespace {

const QString kPass = QStringLiteral("合格"), kFail = QStringLiteral("不合格"), kPending = QStringLiteral("待定");

// Sheet k as stored with the rise-time limit of its channel's test: 60, 61, 62 for channels 1-3.
StoredSheet sheet(int k, double tr, double vt, std::optional<double> trLimit = {}) {
    StoredSheet s;
    s.trLimit = trLimit ? trLimit : std::optional<double>(60 + (k - 1) % 3);
    s.number = k;
    s.capacitance = 0.8 + k / 100.0;
    s.bending = 3 + k;
    s.tensile = 30 + k;
    s.tr = tr;
    s.vm = 530 + k;
    s.vt = vt;
    return s;
}

// Batch B7 at VF 520, sheets stored with their channels' rise-time limits 60, 61, 62; sheet k
// passes with Tr 40, Vt 525.
Certificate passingBatch() {
    Certificate c;
    c.batch = {QStringLiteral("B7"),   QStringLiteral("KDB-520VF"), QStringLiteral("520"),
               QStringLiteral("1200"), QString(),                   QStringLiteral("12.5"),
               QStringLiteral("IQ-7"), QStringLiteral("L2"),        QStringLiteral("3")};
    for (int k = 1; k <= kBatchSheets; ++k) {
        c.sheets[std::size_t(k - 1)] = sheet(k, 40, 525);
        c.curves[std::size_t(k - 1)] = std::vector<double>(std::size_t(100 + 20 * k), 300.0);
    }
    c.company = QStringLiteral("某某电子材料有限公司");
    c.date = QDate(2026, 12, 10);
    return c;
}

TEST(CertificateVerdict, SheetsAreJudgedAsTheirTestAndTheBatchByAllSix) {
    struct Case {
        const char* name;
        std::function<void(Certificate&)> change;
        std::array<QString, kBatchSheets> judgements;
        const char* verdict;
    };
    const Case cases[] = {
        {"full", [](Certificate&) {}, {kPass, kPass, kPass, kPass, kPass, kPass}, "合格"},
        // Equality passes: Vt at VF, Tr at its channel's limit.
        {"at the limits", [](Certificate& c) { c.sheets[5] = sheet(6, 62, 520); }, {kPass, kPass, kPass, kPass, kPass, kPass}, "合格"},
        {"missing sheets", [](Certificate& c) { c.sheets[2].reset(); c.sheets[4].reset(); },
         {kPass, kPass, QString(), kPass, QString(), kPass}, "不完整"},
        {"Vt below VF on 2'", [](Certificate& c) { c.sheets[4] = sheet(5, 40, 519.99); },
         {kPass, kPass, kPass, kPass, kFail, kPass}, "不合格"},
        // Sheet 4 is channel 1 after boiling: channel 1's limit (60) applies, not channel 3's.
        {"Tr over its channel's limit on 1'", [](Certificate& c) { c.sheets[3] = sheet(4, 61, 525); },
         {kPass, kPass, kPass, kFail, kPass, kPass}, "不合格"},
        {"a failing sheet outweighs a missing one", [](Certificate& c) { c.sheets[0].reset(); c.sheets[1] = sheet(2, 80, 525); },
         {QString(), kFail, kPass, kPass, kPass, kPass}, "不合格"},
        {"a test that did not end", [](Certificate& c) { c.sheets[2]->vt.reset(); },
         {kPass, kPass, kPending, kPass, kPass, kPass}, "不完整"},
        // Sheets stored before their limit was kept are not judged on their rise time.
        {"no limit stored for channel 2's sheets", [](Certificate& c) { c.sheets[1]->trLimit.reset(); c.sheets[4]->trLimit.reset(); },
         {kPass, kPending, kPass, kPass, kPending, kPass}, "不完整"},
        // Without a limit, a Vt below VF still fails; without a Vt, a Tr over its limit does.
        {"no limit, Vt low", [](Certificate& c) { c.sheets[1] = sheet(2, 40, 500); c.sheets[1]->trLimit.reset(); c.sheets[4]->trLimit.reset(); },
         {kPass, kFail, kPass, kPass, kPending, kPass}, "不合格"},
        // Each sheet by the limit it was tested with: sheet 3 at 150 passes with Tr 110, sheet 3'
        // at 100 fails with it, whatever the other sheets of channel 3 had.
        {"the sheet's own limit", [](Certificate& c) { c.sheets[2] = sheet(3, 110, 525, 150); c.sheets[5] = sheet(6, 110, 525, 100); },
         {kPass, kPass, kPass, kPass, kPass, kFail}, "不合格"},
        {"no Vt, Tr over", [](Certificate& c) { c.sheets[2] = sheet(3, 63, 525); c.sheets[2]->vt.reset(); },
         {kPass, kPass, kFail, kPass, kPass, kPass}, "不合格"},
    };
    for (const Case& t : cases) {
        Certificate c = passingBatch();
        t.change(c);
        EXPECT_EQ(sheetJudgements(c), t.judgements) << t.name;
        EXPECT_EQ(batchVerdict(sheetJudgements(c)), QString::fromUtf8(t.verdict)) << t.name;
        // The verdict is printed, and each judgement in its sheet's column.
        const ReportPage page = layoutCertificate(c);
        const auto verdict = std::find_if(page.texts.begin(), page.texts.end(), [](const ReportText& x) {
            return x.text.startsWith(QStringLiteral("批次判定："));
        });
        ASSERT_NE(verdict, page.texts.end()) << t.name;
        EXPECT_EQ(verdict->text, QStringLiteral("批次判定：") + QString::fromUtf8(t.verdict)) << t.name;
        for (int k = 1; k <= kBatchSheets; ++k)
            EXPECT_EQ(certificateColumn(c, k).last(), t.judgements[std::size_t(k - 1)]) << t.name << " sheet " << k;
    }
}

// The frame a text stands in.
std::optional<QRectF> frameOf(const ReportPage& page, const ReportText& t) {
    for (const QRectF& f : page.frames)
        if (f.contains(t.at) && f.height() < 1000) return f;
    return std::nullopt;
}

TEST(CertificateLayout, EveryFieldAndValueLandsInItsCell) {
    Certificate c = passingBatch();
    c.sheets[4].reset();  // 2' missing: its column stays empty
    EXPECT_EQ(certificateFieldLines(c),
              (QStringList{"编号：B7", "规格：KDB-520VF", "VF值：520", "长度：1200", "面积：", "接头数：3", "重量：12.5",
                           "线别：L2", "IQ编号：IQ-7", "出证日期：2026/12/10"}));
    EXPECT_EQ(certificateColumn(c, 4), (QStringList{"1' 水煮后", "0.840", "7.00", "34.00", "40.00", "534.00", "525.00", "60", "合格"}));
    EXPECT_EQ(certificateColumn(c, 5), (QStringList{"2' 水煮后", "", "", "", "", "", "", "", ""}));
    // A sheet stored without its limit says so.
    c.sheets[1]->trLimit.reset();
    EXPECT_EQ(certificateColumn(c, 2), (QStringList{"2 水煮前", "0.820", "5.00", "32.00", "40.00", "532.00", "525.00", "未记录", "待定"}));
    c.sheets[1]->trLimit = 61;

    const ReportPage page = layoutCertificate(c);
    // Every text inside the printable area of a landscape A4 page.
    std::map<QString, const ReportText*> byText;
    for (const ReportText& t : page.texts) {
        EXPECT_TRUE(QRectF(0, 0, 16270, 11340).contains(t.at)) << t.text.toStdString();
        byText.emplace(t.text, &t);
    }
    for (const QString& line : certificateFieldLines(c)) EXPECT_TRUE(byText.count(line)) << line.toStdString();
    EXPECT_TRUE(byText.count(c.company));
    EXPECT_TRUE(byText.count(QStringLiteral("铝箔批次合格证")));

    // Column by column, 1 beside 1', then 2 and 2', then 3 and 3'; each cell under its sheet's
    // heading and beside its row's caption.
    const QStringList captions = certificateRowCaptions();
    double lastLeft = 0;
    for (int k : kCertificateColumnSheet) {
        const QStringList column = certificateColumn(c, k);
        const auto heading = frameOf(page, *byText.at(column[0]));
        ASSERT_TRUE(heading) << k;
        EXPECT_GT(heading->left(), lastLeft) << k;
        lastLeft = heading->left();
        for (int r = 0; r < column.size(); ++r) {
            const auto caption = frameOf(page, *byText.at(captions[r]));
            ASSERT_TRUE(caption);
            // Find the cell text at this column and row.
            const bool found = std::any_of(page.texts.begin(), page.texts.end(), [&](const ReportText& t) {
                const auto f = frameOf(page, t);
                return t.text == column[r] && f && f->left() == heading->left() && f->top() == caption->top();
            });
            EXPECT_TRUE(found) << "sheet " << k << " row " << captions[r].toStdString() << " '" << column[r].toStdString() << "'";
        }
        // The curve area lies under the column, below the table.
        const QRectF area = certificateCurveArea(k);
        EXPECT_GE(area.left(), heading->left());
        EXPECT_LE(area.right(), heading->right());
        EXPECT_GE(area.top(), frameOf(page, *byText.at(captions.last()))->bottom());
    }
}

TEST(CertificateLayout, CurvesShareOneTimeScaleInsideTheirOwnAreas) {
    Certificate c = passingBatch();
    c.batch.vf = QStringLiteral("260");
    c.curves = {};
    c.curves[0] = {0, 260, 390, 520, 900};  // one sample above the 1.5 × VF scale
    c.curves[1] = {0, 50, 100};
    c.curves[3] = std::vector<double>(8, 300.0);  // the batch's longest
    // Every sheet on the time axis of the longest curve, a sample a second.
    for (int k = 1; k <= kBatchSheets; ++k) EXPECT_EQ(certificatePicture(c, k).seconds, 8) << k;
    const PlotPicture first = certificatePicture(c, 1);
    ASSERT_EQ(first.curves.size(), 1u);
    EXPECT_EQ(first.curves[0].points.front(), QPointF(1, 0));
    EXPECT_EQ(first.curves[0].points.back(), QPointF(5, 900));
    EXPECT_GE(first.voltsTop, 900) << "a sample above the scale";
    EXPECT_EQ(certificatePicture(c, 2).voltsTop, 390);  // 1.5 × VF
    EXPECT_TRUE(certificatePicture(c, 3).curves.empty());
    // Without a VF the highest sample sets the scale.
    c.batch.vf = QStringLiteral("—");
    EXPECT_GE(certificatePicture(c, 2).voltsTop, 100);
    EXPECT_LT(certificatePicture(c, 2).voltsTop, 200);

    const ReportPage page = layoutCertificate(passingBatch());
    ASSERT_EQ(page.plots.size(), std::size_t(kBatchSheets));
    for (const ReportPlot& plot : page.plots) {
        const int k = static_cast<int>(std::find_if(std::begin(kCertificateColumnSheet), std::end(kCertificateColumnSheet),
                                                    [&](int sheet) { return certificateCurveArea(sheet) == plot.rect; }) -
                                       std::begin(kCertificateColumnSheet));
        ASSERT_LT(k, kBatchSheets) << "a plot outside every curve area";
    }
    // The areas do not overlap.
    for (int a = 1; a <= kBatchSheets; ++a)
        for (int b = a + 1; b <= kBatchSheets; ++b)
            EXPECT_FALSE(certificateCurveArea(a).intersects(certificateCurveArea(b))) << a << " " << b;
}

// In either language every text has room: the batch fields side by side, the cells of the table,
// and the basis, which wraps over as many lines as it needs.
TEST(CertificateLayout, EveryTextHasRoomInBothLanguages) {
    Certificate c = passingBatch();
    c.batch.spec = QStringLiteral("KDB-520VF-110-HX");
    c.batch.weight = QStringLiteral("1234.56");
    c.sheets[5].reset();
    c.sheets[2]->trLimit.reset();
    c.date = QDate(2026, 12, 10);
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        ASSERT_TRUE(setUiLanguage(language) || language == UiLanguage::Chinese);
        EXPECT_EQ(varnot::testing::linesWithoutRoom(layoutCertificate(c)).join(u'\n').toStdString(), "")
            << (language == UiLanguage::English ? "English" : "Chinese");
    }
    setUiLanguage(UiLanguage::Chinese);
}

TEST(CertificateFile, NamedBySerialAndDate) {
    const QDate day(2026, 12, 10);
    EXPECT_EQ(certificateFileName(QStringLiteral("B7"), day), QStringLiteral("合格证-B7-2026-12-10.pdf"));
    EXPECT_EQ(certificateFileName(QStringLiteral(" A/B:1*? "), day), QStringLiteral("合格证-A_B_1__-2026-12-10.pdf"));
}

}  // namespace
}  // namespace varnot
