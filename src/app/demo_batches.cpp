// Fills the batch store with demo batches, as consoles testing foil would have saved them: each
// batch's six sheets through the store's own save, with values and TV curves that vary from batch
// to batch (a few sheets fail). For trying the web view and the statistics on a fresh machine,
// and for the tests and benchmarks that need many batches.
// Options: --source TEXT (the ODBC source, "result"); --count N batches (24), one a day back from
// today, a few a day; --seed N; --batch SERIAL,SPEC,LINE,IQ stores one more batch with these texts;
// --if-empty stores nothing when the store holds a batch already.
#include "storage/batch_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

using namespace varnot;

namespace {

struct Grade {
    const char* spec;
    double vf;
};
const Grade kGrades[] = {{"KDB-520VF", 520}, {"KDB-460VF", 460}, {"KDA-380VF", 380}, {"KDC-600VF", 600}, {"KDH-650VF", 650}};

// The voltage of a formation: rising towards a little above VF, then holding.
std::vector<float> curve(double vf, double rise, QRandomGenerator& random) {
    std::vector<float> values(120);
    for (std::size_t t = 1; t < values.size(); ++t) {
        const double v = 1.04 * vf * (1 - std::exp(-double(t) / (rise / 3))) + random.bounded(2.0) - 1;
        values[t] = float(std::round(std::max(v, 0.0) * 10) / 10);
    }
    return values;
}

bool storeBatch(BatchSession& session, const BatchFields& batch, double vf, QDate date, QRandomGenerator& random) {
    const auto text = [](double v, int places) { return QString::number(v, 'f', places); };
    for (int k = 1; k <= 6; ++k) {
        SheetFields sheet;
        const double rise = 35 + random.bounded(30.0) + (k > 3 ? 3 : 0);
        sheet.capacitance = text(0.55 + random.bounded(0.2), 3);
        sheet.bending = text(40 + random.bounded(40.0), 2);
        sheet.tensile = text(10 + random.bounded(10.0), 2);
        sheet.tr = text(rise, 2);
        sheet.vm = text(vf * (1.03 + random.bounded(0.03)), 2);
        // About one sheet in thirty below its VF.
        sheet.vt = text(vf * (random.bounded(30) == 0 ? 0.98 : 1.0 + random.bounded(0.03)), 2);
        sheet.trLimit = QStringLiteral("60");
        const StoreResult r = session.storeSheet(batch, k, sheet, curve(vf, rise, random), date);
        if (!r.ok()) {
            std::fprintf(stderr, "varnot-demo-batches: %s sheet %d: %s\n", qPrintable(batch.serial), k, qPrintable(r.detail));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("ODBC source."), QStringLiteral("TEXT"),
                                    QStringLiteral("result;UID=sa;Password=;"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Batches."), QStringLiteral("N"), QStringLiteral("24"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption one(QStringLiteral("batch"), QStringLiteral("One more batch: SERIAL,SPEC,LINE,IQ."),
                                 QStringLiteral("TEXTS"));
    const QCommandLineOption ifEmpty(QStringLiteral("if-empty"), QStringLiteral("Only into a store without batches."));
    parser.addOptions({source, count, seed, one, ifEmpty});
    parser.process(app);

    BatchStore store(parser.value(source));
    store.setTimeoutSeconds(30);
    if (parser.isSet(ifEmpty)) {
        QString error;
        const std::optional<bool> holds = store.holdsBatches(&error);
        if (!holds) {
            std::fprintf(stderr, "varnot-demo-batches: %s\n", qPrintable(error));
            return 1;
        }
        if (*holds) {
            std::printf("varnot-demo-batches: the store holds batches already\n");
            return 0;
        }
    }
    BatchSession session(store);
    if (const QString e = session.open(); !e.isEmpty()) {
        std::fprintf(stderr, "varnot-demo-batches: %s\n", qPrintable(e));
        return 1;
    }
    QRandomGenerator random(parser.value(seed).toUInt());
    const QDate today = QDate::currentDate();
    const int n = std::max(parser.value(count).toInt(), 0);
    for (int i = 0; i < n; ++i) {
        const QDate date = today.addDays(-i / 3);
        const Grade& g = kGrades[i % 5];
        BatchFields b;
        b.serial = QStringLiteral("D%1-%2").arg(date.toString(QStringLiteral("yyMMdd"))).arg(i, 5, 10, QChar(u'0'));
        b.spec = QString::fromLatin1(g.spec);
        b.vf = QString::number(g.vf);
        b.length = QString::number(800 + random.bounded(400));
        b.weight = QString::number(20 + random.bounded(10));
        b.iq = QStringLiteral("IQ%1").arg(1000 + i);
        b.line = QStringLiteral("L%1").arg(1 + i % 4);
        b.joints = QString::number(random.bounded(3));
        if (!storeBatch(session, b, g.vf, date, random)) return 1;
    }
    for (const QString& texts : parser.values(one)) {
        const QStringList parts = texts.split(u',');
        BatchFields b;
        b.serial = parts.value(0);
        b.spec = parts.value(1);
        b.line = parts.value(2);
        b.iq = parts.value(3);
        b.vf = QStringLiteral("520");
        b.joints = QStringLiteral("0");
        if (!storeBatch(session, b, 520, today, random)) return 1;
    }
    std::printf("varnot-demo-batches: %d batches stored\n", n + int(parser.values(one).size()));
    return 0;
}
