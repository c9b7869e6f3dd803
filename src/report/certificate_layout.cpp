/*
 * Turns a loaded batch into the certificate page. certificateOf files stored sheets and curves
 * into slots by sheet number, and the per-sheet helpers turn each slot into cell texts, a
 * judgement and a plot. layoutCertificate places the title, field lines, caption column, six sheet
 * columns with a curve under each, the verdict and the basis at fixed twip positions. Judgements
 * stay in the source words until batchVerdict has compared them, and are translated only as they
 * enter cells or the verdict line.
 */
#include "report/certificate_layout.h"

#include "common/text_number.h"
#include "common/tv_judgement.h"
#include "ui_text/ui_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnot {
namespace {

const char kTitle[] = "铝箔批次合格证";
const char kVerdict[] = "批次判定：%1";
const char kBasis[] =
    "判定依据：各片TV值不低于VF值且升压时间不超过该片测试时的升压时间指标为合格；六片均合格则批次合格，任一片不合格则批次不合格。";
const char kNoLimit[] = "未记录";
const char kPass[] = "合格";
const char kFail[] = "不合格";
const char kPending[] = "待定";
const char kIncomplete[] = "不完整";

// Page positions (twips). The printable area of a landscape A4 page is about 16270 × 11340.
constexpr QPointF kCertificateTitleAt{6300, 200}, kCertificateCompanyAt{6600, 750};
// Field lines flow five to a row, line i at column i % 5 and row i / 5. So the tenth line, the
// issue date (i = 9), lands at x = 500 + 3100 × 4 = 12900 and y = 1300 + 500 = 1800.
constexpr double kFieldsLeft = 500, kFieldsStep = 3100, kFieldsTop = 1300, kFieldsRowStep = 500;
constexpr int kFieldsPerRow = 5;
constexpr double kTableLeft = 500, kTableTop = 2400, kCaptionWidth = 2300, kColumnWidth = 2200, kRowHeight = 400;
constexpr QPointF kCellInset{100, 70};
constexpr double kCurveTop = 6200, kCurveHeight = 3200, kCurveInset = 100;
constexpr double kVerdictTop = 9800, kBasisTop = 10500, kBasisWidth = 15500;
constexpr int kCurveLabelPoints = 7;
constexpr int kCertificateTitlePoints = 18, kFieldPoints = 12, kCellPoints = 11, kVerdictPoints = 16, kBasisPoints = 10;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// An absent value gives an empty string, not a formatted zero, so a missing measurement shows as a
// blank cell.
QString cellText(const std::optional<double>& v, QStringView pattern) {
    return v ? formatNumber(*v, pattern) : QString();
}

// Gives the sheet's position in kCertificateColumnSheet, e.g. 3 for sheet 5. A number not in the
// table falls back to column 0.
int columnOf(int sheet) {
    for (int i = 0; i < kBatchSheets; ++i)
        if (kCertificateColumnSheet[i] == sheet) return i;
    return 0;
}

double columnLeft(int column) { return kTableLeft + kCaptionWidth + kColumnWidth * column; }

// The curve colours of the channel plots: red for sheets 1 and 4, green for 2 and 5, blue for 3
// and 6.
QColor curveColour(int sheet) {
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    return colours[(sheet - 1) % 3];
}

// Adds a framed cell one row high. Its text starts 100 twips in from the top left and shrinks from
// 11 points until it fits the width less both insets, e.g. 2000 twips in a 2200-wide column.
void addCell(ReportPage& page, double left, double top, double width, const QString& content) {
    page.frames.push_back(QRectF(left, top, width, kRowHeight));
    page.texts.push_back({QPointF(left, top) + kCellInset, fittingPoints({content}, width - 2 * kCellInset.x(), kCellPoints),
                          content});
}

}  // namespace

// Sheets and curves go into slot number − 1. Numbers outside 1..6 are dropped, and a number met
// twice keeps the last one. Without a batch record the fields stay default-constructed.
Certificate certificateOf(const BatchContents& contents, const QString& company, QDate date) {
    Certificate c;
    if (contents.batch) c.batch = *contents.batch;
    for (const StoredSheet& s : contents.sheets)
        if (s.number >= 1 && s.number <= kBatchSheets) c.sheets[std::size_t(s.number - 1)] = s;
    for (const StoredCurve& curve : contents.curves)
        if (curve.number >= 1 && curve.number <= kBatchSheets) c.curves[std::size_t(curve.number - 1)] = curve.values;
    c.company = company;
    c.date = date;
    return c;
}

std::array<QString, 6> storedSheetTexts(const StoredSheet& s) {
    return {cellText(s.capacitance, u"0.000"), cellText(s.bending, u"0.00"), cellText(s.tensile, u"0.00"),
            cellText(s.tr, u"0.00"),           cellText(s.vm, u"0.00"),      cellText(s.vt, u"0.00")};
}

// Fail is checked before pending, so a sheet with Vt below a VF of 420 fails even if its limit or
// rise time is missing. It is pending only when neither comparison fails and one of the four
// values is absent. A VF that does not parse counts as absent.
QString sheetJudgement(const std::optional<StoredSheet>& sheet, const QString& vf) {
    if (!sheet) return {};
    const std::optional<double> formation = toDouble(vf.trimmed());
    // The one TV rule; a comparison that cannot be made is left out by a value that cannot fail
    // it. One comparison that fails is enough; a pass needs both.
    constexpr float kNever = std::numeric_limits<float>::infinity();
    // The first call fixes the limit at infinity and the rise time at 0, so only Vt against the VF
    // can fail it. The second sets the VF to minus infinity and Vt to 0, so only Tr against the
    // limit can.
    const bool tvLow = formation && sheet->vt && !tvPasses(float(*formation), float(*sheet->vt), kNever, 0);
    const bool riseSlow = sheet->trLimit && sheet->tr && !tvPasses(-kNever, 0, float(*sheet->trLimit), float(*sheet->tr));
    if (tvLow || riseSlow) return text(kFail);
    if (!formation || !sheet->vt || !sheet->trLimit || !sheet->tr) return text(kPending);
    return text(kPass);
}

QString sheetLimitText(const std::optional<StoredSheet>& sheet) {
    if (!sheet) return {};
    return sheet->trLimit ? shortestText(*sheet->trLimit) : text(kNoLimit);
}

std::array<QString, kBatchSheets> sheetJudgements(const Certificate& c) {
    std::array<QString, kBatchSheets> out;
    for (int k = 1; k <= kBatchSheets; ++k) out[std::size_t(k - 1)] = sheetJudgement(c.sheets[std::size_t(k - 1)], c.batch.vf);
    return out;
}

// Any fail decides the batch. Otherwise all six must read 合格, so an unstored sheet (empty) or a 待定
// one makes the batch 不完整. This only works on untranslated words, as sheetJudgements gives them.
QString batchVerdict(const std::array<QString, kBatchSheets>& judgements) {
    if (std::any_of(judgements.begin(), judgements.end(), [](const QString& j) { return j == text(kFail); }))
        return text(kFail);
    if (std::all_of(judgements.begin(), judgements.end(), [](const QString& j) { return j == text(kPass); }))
        return text(kPass);
    return text(kIncomplete);
}

QStringList certificateFieldLines(const Certificate& c) {
    const BatchFields& b = c.batch;
    const std::pair<const char*, const QString*> fields[] = {
        {"编号：", &b.serial},   {"规格：", &b.spec},     {"VF值：", &b.vf}, {"长度：", &b.length},
        {"面积：", &b.area},     {"接头数：", &b.joints}, {"重量：", &b.weight}, {"线别：", &b.line},
        {"IQ编号：", &b.iq},
    };
    QStringList lines;
    for (const auto& [caption, value] : fields) lines << uiText(text(caption)) + value->trimmed();
    lines << uiText(text("出证日期：")) + c.date.toString(QStringLiteral("yyyy/MM/dd"));
    return lines;
}

QStringList certificateRowCaptions() {
    QStringList captions{QStringLiteral("片号"), QStringLiteral("比容"), QStringLiteral("折弯"), QStringLiteral("抗拉"),
            QStringLiteral("Tr"),   QStringLiteral("Vm"),   QStringLiteral("Vt"),   QStringLiteral("升压时间指标"),
            QStringLiteral("判定")};
    for (QString& caption : captions) caption = uiText(caption);
    return captions;
}

QStringList certificateColumn(const Certificate& c, int sheet) {
    const int index = sheet - 1;
    const bool boiled = sheet > 3;
    // Sheets 4 to 6 are the after-boiling ones and take the number sheet − 3 with a prime. So
    // sheet 5 gives "2' 水煮后" and sheet 2 gives "2 水煮前".
    QStringList column{uiText(boiled ? QStringLiteral("%1' 水煮后") : QStringLiteral("%1 水煮前")).arg((index % 3) + 1)};
    const std::optional<StoredSheet>& s = c.sheets[std::size_t(index)];
    // Nine cells in all, one per caption row: the heading, six values (blank when the sheet is not
    // stored), the limit and the judgement.
    if (s)
        for (const QString& v : storedSheetTexts(*s)) column << v;
    else
        for (int i = 0; i < 6; ++i) column << QString();
    column << sheetLimitText(s);
    column << sheetJudgement(s, c.batch.vf);
    // "未记录" and the judgement in the console's language; the figures as they are.
    for (QString& cell : column) cell = uiText(cell);
    return column;
}

QRectF certificateCurveArea(int sheet) {
    const double left = columnLeft(columnOf(sheet)) + kCurveInset;
    return QRectF(left, kCurveTop, kColumnWidth - 2 * kCurveInset, kCurveHeight);
}

PlotPicture certificatePicture(const Certificate& c, int sheet) {
    PlotPicture pic;
    std::size_t longest = 0;
    for (const auto& curve : c.curves) longest = std::max(longest, curve.size());
    // All six plots share the longest curve's length as their time span, so the columns compare
    // side by side. With no curves the span is 1 second, never 0.
    pic.seconds = double(std::max<std::size_t>(longest, 1));
    const std::vector<double>& values = c.curves[std::size_t(sheet - 1)];
    double peak = 0;
    for (double v : values)
        if (std::isfinite(v)) peak = std::max(peak, v);
    const double vf = toDouble(c.batch.vf.trimmed()).value_or(0);
    // The voltage top is the largest of 1.5 × VF, 5 % above the highest finite sample, and 1. For
    // example, VF 100 with a peak of 120 gives max(150, 126, 1) = 150.
    pic.voltsTop = std::max({std::isfinite(vf) ? 1.5 * vf : 0.0, 1.05 * peak, 1.0});
    // Fewer than two samples draw no curve, only the axes. Non-finite samples are skipped, and
    // sample j is placed at j + 1 seconds.
    if (values.size() >= 2) {
        PictureCurve curve{curveColour(sheet), false, {}};
        curve.points.reserve(values.size());
        for (std::size_t j = 0; j < values.size(); ++j)
            if (std::isfinite(values[j])) curve.points.emplace_back(double(j + 1), values[j]);
        pic.curves.push_back(std::move(curve));
    }
    return pic;
}

ReportPage layoutCertificate(const Certificate& c) {
    ReportPage page;
    page.texts.push_back({kCertificateTitleAt, kCertificateTitlePoints, uiText(text(kTitle))});
    page.texts.push_back({kCertificateCompanyAt, kFieldPoints, c.company});
    const QStringList fields = certificateFieldLines(c);
    // The fields in one size at which each fits its place in the row.
    const int fieldPoints = fittingPoints(fields, kFieldsStep - kCellInset.x(), kFieldPoints);
    for (int i = 0; i < fields.size(); ++i)
        page.texts.push_back({QPointF(kFieldsLeft + kFieldsStep * (i % kFieldsPerRow), kFieldsTop + kFieldsRowStep * (i / kFieldsPerRow)),
                              fieldPoints, fields[i]});

    const QStringList captions = certificateRowCaptions();
    for (int r = 0; r < captions.size(); ++r) addCell(page, kTableLeft, kTableTop + kRowHeight * r, kCaptionWidth, captions[r]);
    page.texts.push_back({QPointF(kTableLeft, kCurveTop) + kCellInset, kCellPoints, uiText(QStringLiteral("TV曲线"))});

    for (int column = 0; column < kBatchSheets; ++column) {
        const int sheet = kCertificateColumnSheet[column];
        const QStringList cells = certificateColumn(c, sheet);
        for (int r = 0; r < cells.size(); ++r) addCell(page, columnLeft(column), kTableTop + kRowHeight * r, kColumnWidth, cells[r]);
        page.plots.push_back({certificateCurveArea(sheet), certificatePicture(c, sheet), kCurveLabelPoints});
    }

    page.texts.push_back({QPointF(kTableLeft, kVerdictTop), kVerdictPoints,
                          uiText(kVerdict).arg(uiText(batchVerdict(sheetJudgements(c))))});
    // The basis runs on over as many lines as it needs across the page.
    page.texts.push_back({QPointF(kTableLeft, kBasisTop), kBasisPoints, uiText(text(kBasis)), kBasisWidth});
    return page;
}

QString certificateFileName(const QString& serial, QDate date) {
    QString name = serial.trimmed();
    for (QChar& ch : name)
        if (ch.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(ch)) ch = u'_';
    return uiText(QStringLiteral("合格证-%1-%2.pdf")).arg(name, date.toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace varnot
