// The web view's pages as HTML, from what the store gave: the batch list, a batch, the statistics
// of a grade, the log-in form and the error page; and the CSV downloads. Pure: no request, no
// database. Texts are the console's (uiText, in the language of the calling thread); every stored
// text is escaped.
#pragma once

#include "statistics/batch_statistics.h"
#include "storage/batch_reading.h"
#include "storage/batch_store.h"
#include "ui_text/ui_text.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnot::web {

// What a search or a statistics form without an answer shows.
inline const QString kNoResult = QStringLiteral("没有符合条件的查询结果！");
inline const QString kNoSpec = QStringLiteral("请选择规格！");

inline constexpr int kPageSize = 50;

// What every page shows around its content.
struct PageFrame {
    UiLanguage language = UiLanguage::Chinese;
    QString user;      // who is logged in; empty when the view needs no log-in
    QString path;      // the page's path and query without the language, for the language switch
};

QString pageHtml(const PageFrame& frame, const QString& title, const QString& content);

// The search as a query ("serial=…&spec=…&from=…&to=…"), every value encoded.
QString searchQuery(const BatchSearch& search);

QString batchListPage(const PageFrame& frame, const BatchSearch& search, const BatchList& list, const QStringList& specs);

// The batch's fields, the six sheets before and after boiling side by side with their judgements,
// the curves, and the links to its certificate and CSV.
QString batchPage(const PageFrame& frame, const BatchContents& contents);

struct StatisticsQuery {
    QString spec;
    QDate from, to;
    QString limit;  // the rise-time limit (升压时间指标) the fail share judges Tr by; empty: none
};
QString statisticsPage(const PageFrame& frame, const StatisticsQuery& query, const QStringList& specs,
                       const std::optional<BatchStatistics>& statistics, const QString& message);

QString loginPage(const PageFrame& frame, const QString& message);
QString errorPage(const PageFrame& frame, const QString& message);

// The CSV downloads: a batch (its fields, then its sheets) and a search (one line a batch).
QByteArray batchCsv(const BatchContents& contents);
QByteArray searchCsv(const BatchList& list);

// A date of a form field: "yyyy-MM-dd" (what a date field sends) or "yyyy/MM/dd"; invalid otherwise.
QDate formDate(const QString& text);

}  // namespace varnot::web
