/*
 * Builds every page of the web view as an HTML string, and the two CSV downloads, from data the
 * caller has already read from the store. Fixed texts go through uiText and are then escaped by
 * the local t helper; stored texts are escaped on their own. Each page function builds its content
 * and hands it to pageHtml, which wraps it in the shared head, navigation bar, language switch and
 * logout form. Query strings built by searchQuery are reused for the pager and the CSV link, so
 * those links repeat the shown filters.
 */
#include "web/web_pages.h"

#include "acquisition/csv_export.h"
#include "common/text_number.h"
#include "report/certificate_layout.h"
#include "web/web_escape.h"
#include "web/web_svg.h"

#include <array>

namespace varnot::web {

namespace {

// The texts of the web view, written as the console writes its texts.
const QString kList = QStringLiteral("批次查询");
const QString kStatistics = QStringLiteral("批次统计");
const QString kSerial = QStringLiteral("编号");
const QString kSpec = QStringLiteral("规格：");
const QString kDate = QStringLiteral("日期：");
const QString kTo = QStringLiteral("至");
const QString kQuery = QStringLiteral("查询");
const QString kAny = QStringLiteral("全部");
const QString kPrevious = QStringLiteral("上一页");
const QString kNext = QStringLiteral("下一页");
const QString kCsv = QStringLiteral("导出CSV");
const QString kCertificate = QStringLiteral("合格证PDF");
const QString kVerdict = QStringLiteral("批次判定：%1");
const QString kCurves = QStringLiteral("TV曲线");
const QString kLogin = QStringLiteral("登录");
const QString kLogout = QStringLiteral("退出登录");
const QString kUser = QStringLiteral("用户名");
const QString kPassword = QStringLiteral("密码");
const QString kLimit = QStringLiteral("升压时间指标：");
const QString kError = QStringLiteral("错误");
const QString kChinese = QStringLiteral("中文");
// The order of these headers matches the cell order in batchListPage and the field order of each
// searchCsv row; changing one means changing all three.
const std::array<QString, 7> kListColumns = {QStringLiteral("编号"),   QStringLiteral("规格"),  QStringLiteral("VF值"),
                                             QStringLiteral("日期"),   QStringLiteral("线别"),  QStringLiteral("IQ编号"),
                                             QStringLiteral("片数")};
// Index i pairs with source[i] in statisticsPage: even indices are mean charts, odd indices are
// range charts, Tr first and TV second.
const std::array<const char*, 4> kChartTitles = {"Tr 均值图", "Tr 极差图", "TV 均值图", "TV 极差图"};
// Data columns of the boiling table; statisticsPage puts an empty header cell before them for the
// position column.
const QStringList kBoilingHeader = {QStringLiteral("水煮前Tr"), QStringLiteral("水煮后Tr"), QStringLiteral("变化"),
                                    QStringLiteral("批数")};

// Translates a fixed text into the calling thread's language and escapes it, for placing directly
// into HTML.
QString t(const QString& text) { return escaped(uiText(text)); }

// An invalid date gives an empty string, so the date input shows blank and searchQuery leaves the
// parameter out.
QString dateValue(QDate d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// The Any option has an empty value, so choosing it sends spec= and the server treats that as no
// filter. Only the option equal to chosen is marked selected; an empty or unknown chosen selects
// none, and the browser shows the first option.
QString specOptions(const QStringList& specs, const QString& chosen, bool withAny) {
    QString out;
    if (withAny) out += QStringLiteral("<option value=\"\">%1</option>").arg(t(kAny));
    for (const QString& s : specs)
        out += QStringLiteral("<option value=\"%1\"%2>%1</option>")
                   .arg(escaped(s), s == chosen ? QStringLiteral(" selected") : QString());
    return out;
}

// The field names from and to are the parameters the server reads back through formDate.
QString dateFields(QDate from, QDate to) {
    return QStringLiteral("<label>%1 <input type=\"date\" name=\"from\" value=\"%2\"></label> "
                          "<label>%3 <input type=\"date\" name=\"to\" value=\"%4\"></label>")
        .arg(t(kDate), dateValue(from), t(kTo), dateValue(to));
}

// The curve colours of the channel plots: red for sheets 1 and 4, green for 2 and 5, blue for 3 and 6.
QColor curveColour(int sheet) {
    // Index (sheet - 1) % 3 gives the colour, e.g. sheet 4 gives 3 % 3 = 0 (red) and sheet 5 gives
    // 1 (green).
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};
    return colours[(sheet - 1) % 3];
}

}  // namespace

// Both formats are tried in order on the trimmed text and the first valid result wins; anything
// else, including empty text, gives an invalid QDate.
QDate formDate(const QString& text) {
    const QString s = text.trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd")}) {
        const QDate d = QDate::fromString(s, format);
        if (d.isValid()) return d;
    }
    return {};
}

// The content is inserted unescaped, so every caller must escape what it puts into it; the title
// is escaped here.
QString pageHtml(const PageFrame& frame, const QString& title, const QString& content) {
    const bool english = frame.language == UiLanguage::English;
    // The language link is appended to the current path: "/" becomes "/?lang=en", while a path
    // that already has a query gets "&amp;lang=en", with the ampersand escaped because it sits
    // inside an href attribute.
    const QString join = frame.path.contains(u'?') ? QStringLiteral("&amp;") : QStringLiteral("?");
    QString nav = QStringLiteral("<a href=\"/\">%1</a> <a href=\"/statistics\">%2</a>").arg(t(kList), t(kStatistics));
    // Each language named in itself.
    nav += QStringLiteral(" <span class=\"lang\"><a href=\"%1%2lang=zh\" hreflang=\"zh\" id=\"lang-zh\">%3</a> | "
                          "<a href=\"%1%2lang=en\" hreflang=\"en\" id=\"lang-en\">English</a></span>")
               .arg(escaped(frame.path), join, kChinese);
    // The logout form appears only when a user is set, which the server does only when login is
    // required.
    if (!frame.user.isEmpty())
        nav += QStringLiteral(" <form class=\"logout\" method=\"post\" action=\"/logout\"><span>%1</span> "
                              "<button type=\"submit\">%2</button></form>")
                   .arg(escaped(frame.user), t(kLogout));
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\">"
                          "<title>%2</title><link rel=\"stylesheet\" href=\"/style.css\"></head>"
                          "<body><nav>%3</nav><main>%4</main></body></html>\n")
        .arg(english ? QStringLiteral("en") : QStringLiteral("zh-CN"), escaped(title), nav, content);
}

// Empty values are skipped, so an empty search gives an empty string. Page and offset are never
// included; the pager adds page itself. Parts are joined with a raw '&', and callers escape the
// result when it goes into HTML.
QString searchQuery(const BatchSearch& search) {
    QStringList parts;
    const auto add = [&](const char* name, const QString& value) {
        if (!value.isEmpty()) parts << QString::fromLatin1(name) + u'=' + queryValue(value);
    };
    add("serial", search.serial);
    add("spec", search.spec);
    add("from", dateValue(search.from));
    add("to", dateValue(search.to));
    return parts.join(u'&');
}

QString batchListPage(const PageFrame& frame, const BatchSearch& search, const BatchList& list, const QStringList& specs) {
    QString c = QStringLiteral("<h1>%1</h1>").arg(t(kList));
    c += QStringLiteral("<form method=\"get\" action=\"/\" class=\"search\">"
                        "<label>%1 <input type=\"text\" name=\"serial\" value=\"%2\" maxlength=\"64\"></label> "
                        "<label>%3 <select name=\"spec\">%4</select></label> %5 "
                        "<button type=\"submit\" id=\"search\">%6</button></form>")
             .arg(t(kSerial), escaped(search.serial), t(kSpec), specOptions(specs, search.spec, true),
                  dateFields(search.from, search.to), t(kQuery));
    const QString query = searchQuery(search);
    // With no rows the no-result message replaces the table, but the pager and the CSV link below
    // are still written.
    if (list.rows.empty()) {
        c += QStringLiteral("<p class=\"empty\">%1</p>").arg(t(kNoResult));
    } else {
        c += QStringLiteral("<table class=\"list\" id=\"batches\"><thead><tr>");
        for (const QString& h : kListColumns) c += QStringLiteral("<th>%1</th>").arg(t(h));
        c += QStringLiteral("</tr></thead><tbody>");
        for (const BatchListRow& r : list.rows) {
            // The serial is URL-encoded for the link target and HTML-escaped for the visible text.
            c += QStringLiteral("<tr><td><a href=\"/batch?serial=%1\">%2</a></td>").arg(queryValue(r.serial), escaped(r.serial));
            for (const QString* v : {&r.spec, &r.vf, &r.date, &r.line, &r.iq}) c += QStringLiteral("<td>%1</td>").arg(escaped(*v));
            c += QStringLiteral("<td>%1</td></tr>").arg(r.sheets);
        }
        c += QStringLiteral("</tbody></table>");
    }
    // The shown page number comes back from the offset: an offset of 100 with 50 rows a page gives
    // page 3.
    const int page = search.offset / kPageSize + 1;
    // With query "spec=A" the base is "/?spec=A&" and the links become "/?spec=A&page=2"; with no
    // filters they become "/?page=2".
    const QString base = QStringLiteral("/?") + (query.isEmpty() ? QString() : query + u'&');
    c += QStringLiteral("<p class=\"pager\">");
    // Previous appears only past page 1, and Next only when the store reported more rows beyond
    // this page.
    if (page > 1) c += QStringLiteral("<a href=\"%1page=%2\" id=\"previous\">%3</a> ").arg(escaped(base)).arg(page - 1).arg(t(kPrevious));
    c += QStringLiteral("<span>%1</span>").arg(page);
    if (list.more) c += QStringLiteral(" <a href=\"%1page=%2\" id=\"next\">%3</a>").arg(escaped(base)).arg(page + 1).arg(t(kNext));
    // The CSV link carries the same filters without a page, since the export always starts at the
    // first match.
    c += QStringLiteral(" <a href=\"/search.csv%1\" id=\"search-csv\">%2</a></p>")
             .arg(escaped(query.isEmpty() ? QString() : u'?' + query), t(kCsv));
    return pageHtml(frame, uiText(kList), c);
}

QString batchPage(const PageFrame& frame, const BatchContents& contents) {
    // No company is passed, unlike the PDF route, so company-dependent certificate fields stay
    // empty here.
    const Certificate cert = certificateOf(contents, QString(), QDate::currentDate());
    const QString serial = cert.batch.serial;
    QString c = QStringLiteral("<h1 id=\"serial\">%1</h1>").arg(escaped(serial));
    c.reserve(32768);
    c += QStringLiteral("<ul class=\"fields\" id=\"fields\">");
    QStringList lines = certificateFieldLines(cert);
    lines.removeLast();  // the certificate's own date
    for (const QString& l : lines) c += QStringLiteral("<li>%1</li>").arg(escaped(l));
    c += QStringLiteral("</ul><p class=\"links\"><a href=\"/certificate.pdf?serial=%1\" id=\"certificate\">%2</a> "
                        "<a href=\"/batch.csv?serial=%1\" id=\"batch-csv\">%3</a></p>")
             .arg(queryValue(serial), t(kCertificate), t(kCsv));

    // The certificate's table: each channel's sheet before boiling beside its sheet after.
    c += QStringLiteral("<table class=\"sheets\" id=\"sheets\">");
    // Each column holds one sheet's values in caption order; position i of kCertificateColumnSheet
    // gives which sheet goes in display column i.
    const QStringList captions = certificateRowCaptions();
    std::array<QStringList, kBatchSheets> columns;
    for (int i = 0; i < kBatchSheets; ++i) columns[std::size_t(i)] = certificateColumn(cert, kCertificateColumnSheet[i]);
    for (int r = 0; r < captions.size(); ++r) {
        // The first row is written as header cells in every sheet column.
        const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
        c += QStringLiteral("<tr><th>%1</th>").arg(escaped(captions[r]));
        for (int i = 0; i < kBatchSheets; ++i) {
            // QStringList::value returns an empty string past the end, so a column shorter than
            // the captions gives blank cells instead of failing.
            const QString& v = columns[std::size_t(i)].value(r);
            c += QStringLiteral("<%1 data-sheet=\"%2\">%3</%1>").arg(cell).arg(kCertificateColumnSheet[i]).arg(escaped(v));
        }
        c += QStringLiteral("</tr>");
    }
    c += QStringLiteral("</table>");
    // The verdict text is filled in with the translated verdict of the sheet judgements and then
    // escaped as a whole.
    c += QStringLiteral("<p class=\"verdict\" id=\"verdict\">%1</p>")
             .arg(escaped(uiText(kVerdict).arg(uiText(batchVerdict(sheetJudgements(cert))))));
    if (!contents.curveError.isEmpty()) c += QStringLiteral("<p class=\"error\">%1</p>").arg(escaped(contents.curveError));

    c += QStringLiteral("<h2>%1</h2><div class=\"curves\" id=\"curves\">").arg(t(kCurves));
    // The longest curve sets a common sample count, so every plot shares the same horizontal
    // scale.
    std::size_t samples = 0;
    for (const auto& curve : cert.curves) samples = std::max(samples, curve.size());
    // A VF value that is blank or not a number gives 0.
    const double vf = toDouble(cert.batch.vf.trimmed()).value_or(0);
    for (int i = 0; i < kBatchSheets; ++i) {
        const int sheet = kCertificateColumnSheet[i];
        // Curves are stored by sheet number minus one; the sheet's first table value is passed
        // along with its curve.
        c += curveSvg(cert.curves[std::size_t(sheet - 1)], int(samples), vf, columns[std::size_t(i)].value(0), curveColour(sheet));
    }
    c += QStringLiteral("</div>");
    return pageHtml(frame, serial, c);
}

QString statisticsPage(const PageFrame& frame, const StatisticsQuery& query, const QStringList& specs,
                       const std::optional<BatchStatistics>& statistics, const QString& message) {
    QString c = QStringLiteral("<h1>%1</h1>").arg(t(kStatistics));
    c += QStringLiteral("<form method=\"get\" action=\"/statistics\" class=\"search\">"
                        "<label>%1 <select name=\"spec\">%2</select></label> %3 "
                        "<label>%4 <input type=\"text\" name=\"limit\" value=\"%5\" size=\"6\" maxlength=\"16\"></label> "
                        "<button type=\"submit\" id=\"statistics\">%6</button></form>")
             .arg(t(kSpec), specOptions(specs, query.spec, true), dateFields(query.from, query.to), t(kLimit),
                  escaped(query.limit), t(kQuery));
    // The message is a fixed text key, translated here before escaping.
    if (!message.isEmpty()) c += QStringLiteral("<p class=\"empty\">%1</p>").arg(escaped(uiText(message)));
    // Charts and the boiling table appear only when statistics exist and cover at least one
    // serial.
    if (statistics && !statistics->serials.isEmpty()) {
        const BatchStatistics& s = *statistics;
        c += QStringLiteral("<p id=\"counts\">%1</p><p id=\"fails\">%2</p>")
                 .arg(escaped(countsText(s)), escaped(failShareText(s)));
        // Tr and TV each feed two charts: i = 0 Tr means, 1 Tr ranges, 2 TV means, 3 TV ranges.
        const XbarRChart* source[] = {&s.tr, &s.tr, &s.tv, &s.tv};
        c += QStringLiteral("<div class=\"charts\" id=\"charts\">");
        for (std::size_t i = 0; i < 4; ++i)
            c += chartSvg(*source[i], i % 2 ? ChartKind::Ranges : ChartKind::Means, s.serials,
                          uiText(QString::fromUtf8(kChartTitles[i])));
        c += QStringLiteral("</div><table class=\"list\" id=\"boiling\"><thead><tr><th></th>");
        for (const QString& h : kBoilingHeader) c += QStringLiteral("<th>%1</th>").arg(t(h));
        c += QStringLiteral("</tr></thead><tbody>");
        // One row for each pair of channels, before and after boiling, in boiling[0..2] order.
        const QStringList positions = {QStringLiteral("1/1'"), QStringLiteral("2/2'"), QStringLiteral("3/3'")};
        for (int r = 0; r < 3; ++r) {
            const BoilingChange& b = s.boiling[std::size_t(r)];
            c += QStringLiteral("<tr><th>%1</th>").arg(positions[r]);
            // With no pairs the three value cells stay blank, while the pair count (0) is still
            // shown.
            if (b.pairs)
                for (double v : {b.before, b.after, b.change}) c += QStringLiteral("<td>%1</td>").arg(formatNumber(v, u"0.00"));
            else
                c += QStringLiteral("<td></td><td></td><td></td>");
            c += QStringLiteral("<td>%1</td></tr>").arg(b.pairs);
        }
        c += QStringLiteral("</tbody></table>");
    }
    return pageHtml(frame, uiText(kStatistics), c);
}

QString loginPage(const PageFrame& frame, const QString& message) {
    QString c = QStringLiteral("<h1>%1</h1>").arg(t(kLogin));
    // The message is only escaped here, so callers pass it already translated.
    if (!message.isEmpty()) c += QStringLiteral("<p class=\"error\" id=\"login-message\">%1</p>").arg(escaped(message));
    c += QStringLiteral("<form method=\"post\" action=\"/login\" class=\"login\">"
                        "<label>%1 <input type=\"text\" name=\"user\" id=\"user\" autocomplete=\"username\" maxlength=\"64\"></label> "
                        "<label>%2 <input type=\"password\" name=\"password\" id=\"password\" autocomplete=\"current-password\"></label> "
                        "<button type=\"submit\" id=\"login\">%3</button></form>")
             .arg(t(kUser), t(kPassword), t(kLogin));
    return pageHtml(frame, uiText(kLogin), c);
}

QString errorPage(const PageFrame& frame, const QString& message) {
    return pageHtml(frame, uiText(kError), QStringLiteral("<p class=\"error\" id=\"error\">%1</p>").arg(escaped(message)));
}

// Rows are the field headers, the field values, an empty separator row, the row captions, and then
// one row for each sheet from 1 to kBatchSheets in number order, not in the page's side-by-side
// order. Texts go through csvText, while the numeric fields are written as stored.
QByteArray batchCsv(const BatchContents& contents) {
    const Certificate cert = certificateOf(contents, QString(), QDate::currentDate());
    const BatchFields& b = cert.batch;
    CsvTable rows;
    rows.push_back({uiText(QStringLiteral("编号")), uiText(QStringLiteral("规格")), uiText(QStringLiteral("VF值")),
                    uiText(QStringLiteral("长度")), uiText(QStringLiteral("面积")), uiText(QStringLiteral("重量")),
                    uiText(QStringLiteral("接头数")), uiText(QStringLiteral("线别")), uiText(QStringLiteral("IQ编号"))});
    rows.push_back({csvText(b.serial), csvText(b.spec), b.vf, b.length, b.area, b.weight, b.joints, csvText(b.line), csvText(b.iq)});
    rows.push_back({});
    QStringList header = certificateRowCaptions();
    rows.push_back(header);
    for (int k = 1; k <= kBatchSheets; ++k) {
        QStringList column = certificateColumn(cert, k);
        rows.push_back(column);
    }
    return csvBytes(rows);
}

QByteArray searchCsv(const BatchList& list) {
    CsvTable rows;
    QStringList header;
    // The header uses the same columns, in the same order, as the list page.
    for (const QString& h : kListColumns) header << uiText(h);
    rows.push_back(header);
    for (const BatchListRow& r : list.rows)
        rows.push_back({csvText(r.serial), csvText(r.spec), r.vf, r.date, csvText(r.line), csvText(r.iq), QString::number(r.sheets)});
    return csvBytes(rows);
}

}  // namespace varnot::web
