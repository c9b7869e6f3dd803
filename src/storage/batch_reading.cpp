/*
 * Opens the batch database for reading and searches its batches. readOnlyConnectionText probes an
 * ODBC source once to tell a PostgreSQL server from a SQLite file, then returns connection text
 * for a read-only open. openReadOnly opens that text and puts the session into read-only mode.
 * searchBatches builds a filtered, paged query over Whole_Parameter with a count of each batch's
 * Part_Parameter rows.
 */
#include "storage/batch_reading.h"

#include "storage/batch_sql.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

namespace varnot {

using namespace batch_sql;

namespace {

bool isPostgres(const QSqlDatabase& db) { return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL; }

// The file of the main database of an open SQLite connection.
QString sqliteFile(QSqlDatabase db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA database_list"))) return {};
    while (query.next())
        if (query.value(1).toString() == u"main") return query.value(2).toString();
    return {};
}

}  // namespace

QString readOnlyConnectionText(const QString& connectionText, int timeoutSeconds, QString* error) {
    QString text = connectionText;
    // A leading "DSN=" (any case) is dropped, so the returned text begins with the source name
    // itself.
    if (text.startsWith(QStringLiteral("DSN="), Qt::CaseInsensitive)) text.remove(0, 4);
    QString file;
    {
        // The probe is closed at the end of this block, before the read-only text is built and
        // before any later open.
        ScopedConnection probe(kOdbc, text, BatchStore::connectOptions(timeoutSeconds));
        if (!probe.open()) {
            if (error) *error = probe.errorText();
            return {};
        }
        // A PostgreSQL source is returned as given. Its read-only mode is set per session in
        // openReadOnly.
        if (isPostgres(probe.db())) return text;
        // The ODBC driver does not say it is SQLite's; its database list does.
        file = sqliteFile(probe.db());
    }
    if (file.isEmpty()) {
        if (error) *error = QStringLiteral("the source is neither a PostgreSQL server nor a SQLite database file");
        return {};
    }
    // The file as a URI opened read-only; the attribute given after the source's name wins over
    // the one the source holds. A ';' or '=' of the path is written encoded, so the value cannot end
    // the attribute.
    QUrl uri = QUrl::fromLocalFile(file);
    // "mode=ro" is SQLite's read-only URI parameter. Only the path part is escaped further, so the
    // query separator stays literal: a file a;b.db becomes …/a%3Bb.db?mode=ro.
    uri.setQuery(QStringLiteral("mode=ro"));
    QString encoded = QString::fromLatin1(uri.toEncoded(QUrl::FullyEncoded));
    const qsizetype query = encoded.lastIndexOf(u'?');
    QString path = encoded.left(query);
    path.replace(u';', QStringLiteral("%3B")).replace(u'=', QStringLiteral("%3D")).replace(u'{', QStringLiteral("%7B"))
        .replace(u'}', QStringLiteral("%7D"));
    encoded = path + encoded.mid(query);
    // Database=… and NoCreat=1 are added as new attributes, with a ';' inserted only when the text
    // does not already end in one.
    if (!text.endsWith(u';')) text += u';';
    return text + QStringLiteral("Database=%1;NoCreat=1;").arg(encoded);
}

std::unique_ptr<ScopedConnection> openReadOnly(const QString& readOnlyText, int timeoutSeconds, QString* error) {
    auto conn = std::make_unique<ScopedConnection>(kOdbc, readOnlyText, BatchStore::connectOptions(timeoutSeconds));
    if (!conn->open()) {
        if (error) *error = conn->errorText();
        return nullptr;
    }
    QSqlDatabase db = conn->db();
    QSqlQuery query(db);
    bool ok = true;
    if (isPostgres(db)) {
        // Postgres: later transactions in this session default to read-only. statement_timeout is
        // in milliseconds, so 5 s gives 5000. A timeout of 0 sets no statement timeout.
        ok = query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        if (ok && timeoutSeconds > 0) ok = query.exec(QStringLiteral("SET statement_timeout = %1").arg(timeoutSeconds * 1000));
    } else {
        // Anything else is a SQLite file (readOnlyConnectionText let nothing else through).
        ok = query.exec(QStringLiteral("PRAGMA query_only = 1"));
    }
    // On any failed setup statement the connection is discarded and nullptr returned, so no
    // connection is handed out without read-only mode.
    if (!ok) {
        if (error) *error = failure(query);
        return nullptr;
    }
    return conn;
}

BatchList searchBatches(QSqlDatabase db, const BatchSearch& search) {
    BatchList out;
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    if (const QString serial = search.serial.trimmed(); !serial.isEmpty()) {
        QString pattern = serial;
        // Backslash is escaped first, then % and _, so the typed text matches literally inside the
        // surrounding % wildcards: "A_1" becomes "%A\_1%". UPPER on both sides makes the match
        // case-blind.
        pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        where += QStringLiteral(" AND UPPER(w.SerNum) LIKE UPPER(?) ESCAPE '\\'");
        values << u'%' + pattern + u'%';
    }
    if (const QString spec = search.spec.trimmed(); !spec.isEmpty()) {
        where += QStringLiteral(" AND w.Speci = ?");
        values << spec;
    }
    // Dates are stored as "yyyy/mm/dd" text, whose order is the order of the days.
    if (search.from.isValid()) {
        where += QStringLiteral(" AND w.ProDate >= ?");
        values << formatDate(search.from, u"yyyy/mm/dd");
    }
    if (search.to.isValid()) {
        where += QStringLiteral(" AND w.ProDate <= ?");
        values << formatDate(search.to, u"yyyy/mm/dd");
    }
    const int limit = std::max(search.limit, 1);
    // One row more than the limit is fetched to tell whether another page exists. A limit below 1
    // counts as 1, and a negative offset as 0.
    values << limit + 1 << std::max(search.offset, 0);
    const QString sql =
        QStringLiteral("SELECT w.SerNum, w.Speci, w.VF, w.ProDate, w.PLNum, w.IQNum, "
                       "(SELECT COUNT(*) FROM Part_Parameter p WHERE UPPER(p.SerNum) = UPPER(w.SerNum)) "
                       "FROM Whole_Parameter w") +
        where + QStringLiteral(" ORDER BY w.ProDate DESC, w.SerNum DESC LIMIT ? OFFSET ?");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execBound(query, sql, values)) {
        out.error = failure(query);
        return out;
    }
    while (query.next()) {
        // Reaching the limit with a row still to come marks more and drops that extra row: with
        // limit 50, row 51 only sets more.
        if (int(out.rows.size()) == limit) {
            out.more = true;
            break;
        }
        out.rows.push_back({panelText(query.value(0)), panelText(query.value(1)), panelText(query.value(2)),
                            panelText(query.value(3)), panelText(query.value(4)), panelText(query.value(5)),
                            query.value(6).toInt()});
    }
    // An error raised while stepping through rows discards the rows already read, so a result
    // carries rows or an error, never both.
    if (query.lastError().isValid()) {
        out.error = failure(query);
        out.rows.clear();
    }
    return out;
}

}  // namespace varnot
