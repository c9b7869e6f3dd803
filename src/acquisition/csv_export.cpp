/*
 * Builds and writes CSV files. Fields holding a comma, a quote or a line break are quoted with
 * doubled inner quotes, rows end in CRLF, and a UTF-8 byte-order mark precedes the text.
 * curveTable lays out three header rows and then one row per sample index, with a voltage and a
 * current column for each channel. writeCsv replaces the target file only once every byte has been
 * written.
 */
#include "acquisition/csv_export.h"

#include "acquisition/curves.h"
#include "acquisition/sampling.h"

#include <QSaveFile>

#include <algorithm>

namespace varnot {

// For example, a"b,c becomes "a""b,c", and a field without special characters is returned
// unchanged.
QString csvField(const QString& text) {
    const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) return text;
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QByteArray csvBytes(const CsvTable& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString& f : row) fields << csvField(f);
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    // The byte-order mark lets spreadsheet programs recognise the text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeCsv(const QString& fileName, const CsvTable& rows) {
    // QSaveFile writes to a temporary file. cancelWriting() or a failed commit() leaves any
    // existing file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = csvBytes(rows);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

CsvTable curveTable(const std::vector<CurveColumns>& channels) {
    QStringList numbers{QStringLiteral("测试编号")}, kinds{QStringLiteral("测试类型")}, names{QStringLiteral("时间(S)")};
    int last = 0;
    for (const CurveColumns& c : channels) {
        numbers << c.testNumber << QString();
        kinds << c.kind << QString();
        const QString channel = QString::number(c.channel + 1);
        names << QStringLiteral("通道%1电压(V)").arg(channel) << QStringLiteral("通道%1电流(mA)").arg(channel);
        // The table runs to the largest sample count of all channels, capped at kLastSample.
        last = std::max(last, std::min(c.samples, kLastSample));
    }
    CsvTable table{numbers, kinds, names};
    for (int k = 1; k <= last; ++k) {
        QStringList row{QString::number(k)};
        for (const CurveColumns& c : channels) {
            // A channel that has fewer samples or shorter vectors gets empty cells, so the rows
            // stay aligned. Sample 0 is never written.
            const bool has = k <= c.samples && c.V && c.I && k < int(c.V->size()) && k < int(c.I->size());
            row << (has ? voltageText((*c.V)[k]) : QString()) << (has ? currentText((*c.I)[k]) : QString());
        }
        table.push_back(row);
    }
    return table;
}

}  // namespace varnot
