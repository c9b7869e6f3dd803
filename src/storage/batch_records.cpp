// The batch store's operations for the batch screen: finding, opening, saving and deleting a batch,
// the serial search and the list of foil grades. Each opens a connection of its own, makes sure
// of the tables and reports a failure with the database's reason; values are always bound.
#include "storage/batch_store.h"

#include "storage/batch_sql.h"
#include "storage/sql_support.h"
#include "ui_text/ui_text.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlDriver>
#include <QStringTokenizer>

namespace varnot {

using namespace batch_sql;

namespace {

// A connection for one screen operation, its tables made sure of.
class ScreenConnection {
public:
    // The connection opens with the store's text and its time-out options. If opening fails,
    // error_ holds the driver's reason and the tables are not touched. Otherwise error_ is
    // whatever ensureSchemaOn reports, so ok() is true only when the connection is open and the
    // tables are in place.
    explicit ScreenConnection(const BatchStore& store)
        : conn_(kOdbc, store.connectionText(), BatchStore::connectOptions(store.timeoutSeconds())) {
        if (!conn_.open()) {
            error_ = conn_.errorText();
            return;
        }
        error_ = BatchStore::ensureSchemaOn(conn_.db());
    }
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    QSqlDatabase db() const { return conn_.db(); }

private:
    ScopedConnection conn_;
    QString error_;
};

// A caller may pass no error pointer. The reason is then dropped, and the empty or nullopt result
// is the only sign of the failure.
void setError(QString* out, const QString& error) {
    if (out) *out = error;
}

// An invalid or NULL value is nullopt. So is one that does not convert: a text such as "abc" reads
// as no value rather than 0, while "3.5" reads as 3.5.
std::optional<double> number(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional(d) : std::nullopt;
}

// Serials compare without regard to the case of their letters (see batchSerial).
const QString kWhereSerial = QStringLiteral(" WHERE UPPER(SerNum) = UPPER(?)");

// Runs `work` on the connection inside one transaction: committed when it returns no error,
// rolled back otherwise.
template <typename Work>
QString inTransaction(QSqlDatabase db, Work&& work) {
    // If the transaction cannot be begun, `work` never runs. An error from `work`, or a failed
    // commit, leads to a rollback and is returned; an empty result means committed.
    if (!db.transaction()) return errorText(db.lastError());
    QString error = work();
    if (error.isEmpty() && !db.commit()) error = errorText(db.lastError());
    if (!error.isEmpty()) db.rollback();
    return error;
}

// The samples of a curve row written out whole by the server, "(serial,sheet,v0,v1,...)": the
// fields by position as the column-by-column read takes them, a NULL as nothing between two
// commas, the serial quoted when it holds a comma, a quote, a parenthesis or a blank. Reads the
// samples after the first two fields up to the first NULL; false when the text is not such a row.
bool samplesOfRowText(QStringView row, std::vector<double>& values) {
    // For example, "(AB1,2,0.5,0.7,,)" loses its parentheses. The serial ends at the comma at 3,
    // the sheet field ends at the comma at 5, and "0.5,0.7,," then splits into "0.5", "0.7" and
    // "". The empty item does not convert, so values becomes {0.5, 0.7}.
    if (!row.startsWith(u'(') || !row.endsWith(u')')) return false;
    row = row.mid(1, row.size() - 2);
    qsizetype at = 0;
    // The serial: quoted ("" and \" inside) or plain up to its comma.
    if (at < row.size() && row[at] == u'"') {
        // A backslash skips the character after it, and a doubled quote is passed over as a pair.
        // A single quote ends the serial; the ++at after the loop then steps past it onto the
        // comma, or past the end when no closing quote was found.
        for (++at; at < row.size(); ++at) {
            if (row[at] == u'\\') ++at;
            else if (row[at] == u'"' && at + 1 < row.size() && row[at + 1] == u'"') ++at;
            else if (row[at] == u'"') break;
        }
        ++at;
    } else {
        while (at < row.size() && row[at] != u',') ++at;
    }
    // After the serial there must be the comma before the sheet number; anything else is not a
    // curve row.
    if (at >= row.size() || row[at] != u',') return false;
    const qsizetype sheetEnd = row.indexOf(u',', at + 1);
    // A row with only the serial and the sheet number is still a row, just one with no samples.
    if (sheetEnd < 0) return true;  // no sample columns
    // The sheet field is passed over here, because its number is read from the separate NumCurve
    // column.
    for (const QStringView item : QStringTokenizer(row.mid(sheetEnd + 1), u',')) {
        bool ok = false;
        const double v = item.toDouble(&ok);
        if (!ok) break;
        values.push_back(v);
    }
    return true;
}

// On a server each curve row comes as one text: the driver hands over 1500 columns one by one,
// and a statement naming them all takes the server longer to plan than to run, both at many times
// the cost of the server writing the row out whole.
bool readCurvesAsRowText(QSqlDatabase db, const QString& serial, BatchContents& out) {
    // Only a PostgreSQL driver gets this path. False here, or after a failed statement, a failed
    // fetch or a row that does not parse, leaves out.curves untouched, and the caller reads the
    // curves column by column instead.
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::PostgreSQL) return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT c.NumCurve, c::text FROM Curve c WHERE UPPER(c.SerNum) = UPPER(?)"), {serial}))
        return false;
    // The curves are collected apart and moved into `out` only once every row has parsed and the
    // fetch has ended without error.
    std::vector<StoredCurve> curves;
    while (query.next()) {
        StoredCurve curve;
        curve.number = query.value(0).toInt();
        if (!samplesOfRowText(query.value(1).toString(), curve.values)) return false;
        curves.push_back(std::move(curve));
    }
    if (query.lastError().isValid()) return false;
    out.curves = std::move(curves);
    return true;
}

}  // namespace

// nullopt means either a failure, with `error` set, or no such batch, with `error` left as it was.
// The serial is trimmed and upper-cased by batchSerial, and the stored one is upper-cased by the
// statement, so "ab12 " finds "AB12" or "ab12".
std::optional<BatchFields> BatchStore::findBatch(const QString& serial, QString* error) {
    ScreenConnection conn(*this);
    if (!conn.ok()) {
        setError(error, conn.error());
        return std::nullopt;
    }
    QSqlQuery query(conn.db());
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT SerNum,Speci,VF,Length,Area,Weight,IQNum,PLNum,NodeNum FROM Whole_Parameter") +
                        kWhereSerial;
    if (!execBound(query, sql, {batchSerial(serial)})) {
        setError(error, failure(query));
        return std::nullopt;
    }
    if (!query.next()) return std::nullopt;
    BatchFields b;
    QString* fields[] = {&b.serial, &b.spec, &b.vf, &b.length, &b.area, &b.weight, &b.iq, &b.line, &b.joints};
    // The pointers follow the order of the SELECT list, so IQNum goes to iq, PLNum to line and
    // NodeNum to joints; changing one list means changing the other.
    for (int i = 0; i < 9; ++i) *fields[i] = panelText(query.value(i));
    return b;
}

// Takes a connection of its own. readBatch does the reading, so it can also run on a connection
// the caller holds.
BatchContents BatchStore::loadBatch(const QString& serial) {
    ScreenConnection conn(*this);
    if (!conn.ok()) {
        BatchContents out;
        out.error = conn.error();
        return out;
    }
    return readBatch(conn.db(), serial);
}

// Reads in three steps: batch row, sheets, curves. With no batch row the contents come back empty
// and without an error. A failure reading the batch or the sheets sets `error` and stops. A
// failure reading the curves only sets `curveError`, so the batch and its sheets are still
// returned.
BatchContents BatchStore::readBatch(QSqlDatabase db, const QString& serial) {
    BatchContents out;
    const QString s = batchSerial(serial);
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString sql = QStringLiteral("SELECT SerNum,Speci,VF,Length,Area,Weight,IQNum,PLNum,NodeNum FROM Whole_Parameter") +
                            kWhereSerial;
        if (!execBound(query, sql, {s})) {
            out.error = failure(query);
            return out;
        }
        if (!query.next()) return out;
        BatchFields b;
        QString* fields[] = {&b.serial, &b.spec, &b.vf, &b.length, &b.area, &b.weight, &b.iq, &b.line, &b.joints};
        for (int i = 0; i < 9; ++i) *fields[i] = panelText(query.value(i));
        out.batch = b;
    }
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!execBound(query, QStringLiteral("SELECT * FROM Part_Parameter") + kWhereSerial, {s})) {
            out.error = failure(query);
            return out;
        }
        // By name: a table another program made may lack TrLimit, or order its columns otherwise.
        const QSqlRecord columns = query.record();
        // Columns are looked up by their exact name first. The lower-case fallback below also
        // finds a column reported as, say, "tr" for "Tr".
        const auto at = [&](const char* name) { return columns.indexOf(QString::fromLatin1(name)); };
        const int numCurve = at("NumCurve");
        const std::pair<std::optional<double> StoredSheet::*, const char*> kColumns[] = {
            {&StoredSheet::capacitance, "SpecVot"}, {&StoredSheet::bending, "Bend"}, {&StoredSheet::tensile, "Pull"},
            {&StoredSheet::tr, "Tr"},               {&StoredSheet::vm, "Vm"},        {&StoredSheet::vt, "Vt"},
            {&StoredSheet::trLimit, "TrLimit"}};
        std::vector<std::pair<std::optional<double> StoredSheet::*, int>> read;
        for (const auto& [member, name] : kColumns) {
            int i = at(name);
            if (i < 0) i = columns.indexOf(QString::fromLatin1(name).toLower());
            // A column the table lacks is left out of `read`, so that member stays nullopt on
            // every sheet.
            if (i >= 0) read.emplace_back(member, i);
        }
        while (query.next()) {
            StoredSheet sheet;
            // If neither "NumCurve" nor "numcurve" is found, the index is -1, the value is invalid
            // and the number reads as 0.
            sheet.number = query.value(numCurve >= 0 ? numCurve : columns.indexOf(QStringLiteral("numcurve"))).toInt();
            for (const auto& [member, i] : read) sheet.*member = number(query.value(i));
            out.sheets.push_back(sheet);
        }
    }
    // The whole-row text read is tried first; the column-by-column read below runs only when it
    // returns false.
    if (readCurvesAsRowText(db, s, out)) return out;
    out.curves.clear();
    // The curves: whatever columns a row has, read by position up to its first NULL.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT * FROM Curve") + kWhereSerial, {s})) {
        out.curveError = failure(query);
        return out;
    }
    // The columns counted once: a record describes every one of them anew.
    const int columns = query.record().count();
    while (query.next()) {
        StoredCurve curve;
        // Column 0 is the serial and column 1 the sheet number; samples start at column 2. They
        // stop at the first NULL or unreadable value, so a curve stored with 800 samples gives 800
        // values, however many columns the table has.
        curve.number = query.value(1).toInt();
        for (int c = 2; c < columns; ++c) {
            const std::optional<double> v = number(query.value(c));
            if (!v) break;
            curve.values.push_back(*v);
        }
        out.curves.push_back(std::move(curve));
    }
    // A fetch error keeps the curves read up to that point, next to the reason.
    if (query.lastError().isValid()) out.curveError = failure(query);
    return out;
}

// Every field is checked before a connection is opened. The first problem returns InvalidValue
// with the field's name, and nothing is written.
StoreResult BatchStore::saveBatch(const BatchFields& batch, QDate today) {
    const QString serial = batchSerial(batch.serial);
    if (serial.isEmpty()) return {StoreResult::InvalidValue, QStringLiteral("SerNum")};
    Numbers n;
    n.text(serial, "SerNum");
    const QVariant spec = n.text(batch.spec, "Speci"), iq = n.text(batch.iq, "IQNum"), line = n.text(batch.line, "PLNum");
    const QVariant vf = n.take(batch.vf, "VF", true), length = n.take(batch.length, "Length", false),
                   area = n.take(batch.area, "Area", false), weight = n.take(batch.weight, "Weight", false),
                   joints = n.takeWhole(batch.joints, "NodeNum");
    if (!n.badField.isEmpty()) return {StoreResult::InvalidValue, n.badField};

    ScreenConnection conn(*this);
    if (!conn.ok()) return {StoreResult::DatabaseError, conn.error()};
    const QString error = inTransaction(conn.db(), [&]() -> QString {
        QSqlQuery query(conn.db());
        query.setForwardOnly(true);
        // The serial's lock is taken before the count, so the check and the write that follows it
        // run inside the same locked transaction.
        if (!lockSerial(query, serial)) return failure(query);
        if (!execBound(query, QStringLiteral("SELECT COUNT(*) FROM Whole_Parameter") + kWhereSerial, {serial}) || !query.next())
            return failure(query);
        // An existing batch is updated, which keeps its stored ProDate, Pace and Conner. A new one
        // is inserted with today's date as "yyyy/mm/dd", Pace 1000 and Conner "OQC".
        const bool stored = query.value(0).toInt() > 0;
        // The count's result is released before the same query object runs the write.
        query.finish();
        const bool done =
            stored ? execBound(query,
                               QStringLiteral("UPDATE Whole_Parameter SET Speci=?,VF=?,Length=?,Area=?,Weight=?,IQNum=?,PLNum=?,NodeNum=?") +
                                   kWhereSerial,
                               {spec, vf, length, area, weight, iq, line, joints, serial})
                   : execBound(query,
                               QStringLiteral("INSERT INTO Whole_Parameter (SerNum,Speci,VF,Length,Area,Weight,IQNum,PLNum,"
                                              "NodeNum,ProDate,Pace,Conner) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                               {serial, spec, vf, length, area, weight, iq, line, joints, formatDate(today, u"yyyy/mm/dd"), 1000, QStringLiteral("OQC")});
        return done ? QString() : failure(query);
    });
    if (!error.isEmpty()) return {StoreResult::DatabaseError, error};
    return {};
}

// Only SpecVot, Bend and Pull are written, and only onto sheets that are already stored. A sheet
// number outside 1..6, or any refused value, rejects the whole list before any connection is made.
StoreResult BatchStore::saveSheetValues(const QString& serial, const std::vector<SheetValues>& sheets,
                                        std::vector<int>* notStored) {
    const QString s = batchSerial(serial);
    if (s.isEmpty()) return {StoreResult::InvalidValue, QStringLiteral("SerNum")};
    // Checked whole before anything is written. An empty cell is no value: NULL, never 0.
    std::vector<QVariantList> rows;
    for (const SheetValues& v : sheets) {
        if (v.number < 1 || v.number > 6) return {StoreResult::InvalidValue, QStringLiteral("NumCurve")};
        Numbers n;
        // Each row follows the UPDATE's placeholders: three values, then the serial and sheet
        // number for its WHERE. That is why values[4] is the sheet number.
        rows.push_back({n.take(v.capacitance, "SpecVot", false), n.take(v.bending, "Bend", false),
                        n.take(v.tensile, "Pull", false), s, v.number});
        if (!n.badField.isEmpty()) return {StoreResult::InvalidValue, n.badField};
    }
    // An empty list succeeds without connecting.
    if (rows.empty()) return {};
    ScreenConnection conn(*this);
    if (!conn.ok()) return {StoreResult::DatabaseError, conn.error()};
    std::vector<int> missing;
    const QString error = inTransaction(conn.db(), [&]() -> QString {
        QSqlQuery query(conn.db());
        for (const QVariantList& values : rows) {
            // Whether the sheet is stored is asked, not read from the update's row count, which
            // not every driver reports.
            if (!execBound(query, QStringLiteral("SELECT COUNT(*) FROM Part_Parameter") + kWhereSerial +
                                      QStringLiteral(" AND NumCurve = ?"),
                           {s, values[4]}) ||
                !query.next())
                return failure(query);
            const bool stored = query.value(0).toInt() > 0;
            query.finish();
            // An unstored sheet is skipped, not inserted. For sheets 1, 2 and 5 with only 1 and 2
            // stored, 1 and 2 are updated and committed, and 5 is reported in notStored.
            if (!stored) {
                missing.push_back(values[4].toInt());
                continue;
            }
            if (!execBound(query, QStringLiteral("UPDATE Part_Parameter SET SpecVot=?,Bend=?,Pull=?") + kWhereSerial +
                                      QStringLiteral(" AND NumCurve = ?"),
                           values))
                return failure(query);
        }
        return QString();
    });
    if (!error.isEmpty()) return {StoreResult::DatabaseError, error};
    // notStored is filled only on success; after a database error it is left as it was.
    if (notStored) *notStored = missing;
    return {};
}

QStringList BatchStore::serialsLike(const QString& text, QString* error) {
    QString pattern = text.trimmed();
    // Backslashes, then '%' and '_', are escaped, so the typed text matches literally: "a_1"
    // becomes "a\_1" and is bound as "%a\_1%". Empty text gives "%%", which matches every serial.
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    QStringList serials;
    ScreenConnection conn(*this);
    if (!conn.ok()) {
        setError(error, conn.error());
        return serials;
    }
    QSqlQuery query(conn.db());
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT SerNum FROM Whole_Parameter WHERE UPPER(SerNum) LIKE UPPER(?) ESCAPE '\\'"),
                   {u'%' + pattern + u'%'})) {
        setError(error, failure(query));
        return serials;
    }
    while (query.next()) serials << query.value(0).toString();
    return serials;
}

QStringList BatchStore::specifications(QString* error) {
    QStringList specs;
    ScreenConnection conn(*this);
    if (!conn.ok()) {
        setError(error, conn.error());
        return specs;
    }
    QSqlQuery query(conn.db());
    query.setForwardOnly(true);
    // Nothing is bound and there is no ORDER BY: the grades come in the database's order.
    if (!query.exec(QStringLiteral("SELECT Speci FROM Criterion"))) {
        setError(error, failure(query));
        return specs;
    }
    while (query.next()) specs << query.value(0).toString();
    return specs;
}

std::optional<bool> BatchStore::specificationListed(const QString& spec, QString* error) {
    ScreenConnection conn(*this);
    if (!conn.ok()) {
        setError(error, conn.error());
        return std::nullopt;
    }
    QSqlQuery query(conn.db());
    query.setForwardOnly(true);
    // The trimmed grade is compared as the database compares text; there is no upper-casing as
    // there is for serials.
    if (!execBound(query, QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE Speci = ?"), {spec.trimmed()}) || !query.next()) {
        setError(error, failure(query));
        return std::nullopt;
    }
    return query.value(0).toInt() > 0;
}

std::optional<bool> BatchStore::holdsBatches(QString* error) {
    ScreenConnection conn(*this);
    if (!conn.ok()) {
        setError(error, conn.error());
        return std::nullopt;
    }
    QSqlQuery query(conn.db());
    query.setForwardOnly(true);
    // LIMIT 1 keeps this from reading the whole table: one row is enough to answer true.
    if (!query.exec(QStringLiteral("SELECT 1 FROM Whole_Parameter LIMIT 1"))) {
        setError(error, failure(query));
        return std::nullopt;
    }
    return query.next();
}

// An empty result means the grade is now listed, whether or not it was inserted here; any other
// result is the reason it is not.
QString BatchStore::addSpecification(const QString& spec) {
    const QString s = spec.trimmed();
    if (s.isEmpty()) return QStringLiteral("empty specification");
    // A grade that Numbers::text would not return unchanged is refused with the invalid-value
    // message for Speci.
    if (Numbers n; n.text(s, "Speci").toString() != s) return uiText(QStringLiteral("数值无效：%1")).arg(QStringLiteral("Speci"));
    ScreenConnection conn(*this);
    if (!conn.ok()) return conn.error();
    QSqlQuery query(conn.db());
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE Speci = ?"), {s}) || !query.next())
        return failure(query);
    const bool known = query.value(0).toInt() > 0;
    query.finish();
    // A grade already listed returns success without inserting a duplicate.
    if (known) return {};
    if (!execBound(query, QStringLiteral("INSERT INTO Criterion (Speci) VALUES (?)"), {s})) return failure(query);
    return {};
}

// The three tables are emptied of the serial's rows in one transaction under the serial's lock.
// Any failed delete rolls back all three, and a serial with no rows succeeds.
QString BatchStore::deleteBatch(const QString& serial) {
    const QString s = batchSerial(serial);
    ScreenConnection conn(*this);
    if (!conn.ok()) return conn.error();
    return inTransaction(conn.db(), [&]() -> QString {
        QSqlQuery query(conn.db());
        if (!lockSerial(query, s)) return failure(query);
        for (const char* table : {"Whole_Parameter", "Part_Parameter", "Curve"})
            if (!execBound(query, QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)) + kWhereSerial, {s}))
                return failure(query);
        return QString();
    });
}

}  // namespace varnot
