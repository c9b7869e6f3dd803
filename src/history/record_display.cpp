#include "history/record_display.h"

#include "acquisition/display.h"
#include "acquisition/plot_axes.h"
#include "acquisition/sampling.h"
#include "common/text_number.h"
#include "run/kind_table.h"
#include "settings/validation.h"
#include "ui_text/ui_text.h"

#include <QDate>

#include <algorithm>
#include <span>

namespace varnot {

namespace {

const QColor kRed(Qt::red), kBlack(Qt::black);

// A stored value as a field shows it: numbers in their shortest text, dates as yyyy/mm/dd.
QString fieldText(const QVariant& v, bool date) {
    if (v.isNull()) return {};
    if (date) {
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : v.toString();
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return shortestText(v.toDouble());
    return v.toString();
}

int integer(const ConsoleState& s, Field f, int ch) {
    const Int16Result r = toInt16(s.field(f, ch));
    return r.ok() ? r.value : 0;
}

}  // namespace

std::optional<StoredRecord> readStoredRecord(LocalHistory& history, TestKind kind, const RecordRef& record,
                                             QString* error) {
    QString why;
    std::optional<StoredRecord> r = history.readRecord(kind, record, kLastSample, &why);
    if (!r && error) *error = uiText(QStringLiteral("记录 %1 无法显示：%2")).arg(record.name, uiText(why));
    return r;
}

DisplaySlot displaySlot(int displayGroup, const QString& nextText) {
    bool ok = false;
    const int n = nextText.trimmed().toInt(&ok);
    const int first = displayGroup == 1 ? 3 : 0;
    const int last = displayGroup == 0 ? 2 : 5;
    const int slot = ok && n >= first && n <= last ? n : first;
    return {slot, slot + 1 == 6 ? 0 : slot + 1};
}

std::vector<int> switchedGroups(int displayGroup) {
    if (displayGroup == 2) return {0, 1};
    return {displayGroup == 1 ? 1 : 0};
}

int displaySpan(const ConsoleState& s, int slot, TestKind kind) {
    switch (kind) {
        case TestKind::TV:
            return integer(s, Field::RiseTime, slot) + integer(s, Field::DelayTime, slot);
        case TestKind::Leakage:
            return integer(s, Field::LeakageTestTime, slot);
        case TestKind::Electrolyte:
            break;
    }
    return integer(s, Field::SparkDelay, slot) + integer(s, Field::Spark1Time, slot);
}

float zoomForSpan(int span) {
    float zoom = 0.03125f;
    for (int limit = 10; limit <= 5120 && span >= limit; limit *= 2) zoom *= 2;
    return zoom;
}

void fillRecordFields(ConsoleState& state, int s, const StoredRecord& record, QStringList* refused) {
    // Each column of the kind fills the field it was saved from (and a readout beside it).
    for (const KindColumn& c : kindTable(record.kind).columns) {
        const QString column = QString::fromUtf8(c.name);
        const QString text = fieldText(record.values.value(column), c.type == ColumnType::Date);
        for (const Field field : {c.field, c.alsoShown}) {
            if (field == Field::Count) continue;
            // A value the record does not hold (NULL) shows as empty: nothing of it to check.
            if (refused && !text.isEmpty()) {
                if (const QString why = storedValueRefusal(field, s, text); !why.isEmpty()) {
                    *refused << why;
                    continue;
                }
            }
            state.field(field, s) = text;
        }
    }
}

namespace {

// The samples a record's own columns ask to draw (what recordDisplayable checked the curve for).
int recordSpan(const StoredRecord& record) {
    ConsoleState filled;
    fillRecordFields(filled, 0, record);
    return std::min(displaySpan(filled, 0, record.kind), kLastSample);
}

}  // namespace

bool recordDisplayable(const StoredRecord& record, QString* error) {
    // The span depends on the record's own columns only.
    const int span = recordSpan(record);
    if (span >= 1 && std::size_t(span) <= record.volts.size()) return true;
    if (error)
        *error = uiText(QStringLiteral("记录 %1 无法显示：曲线只有 %2 个点，需要 %3 个"))
                     .arg(record.name, QString::number(record.volts.size()), QString::number(span));
    return false;
}

namespace {

// The stored value of the kind's column that holds `source` (null when the kind has none).
QVariant sourceValue(const StoredRecord& record, ColumnSource source) {
    const KindColumn* c = kindColumn(record.kind, source);
    return c ? record.values.value(QString::fromUtf8(c->name)) : QVariant();
}

}  // namespace

std::optional<bool> recordAfterBoiling(const StoredRecord& record) {
    // A kind without boiling columns (electrolyte) was tested under neither.
    const auto truth = [&](ColumnSource source) {
        const QVariant v = sourceValue(record, source);
        if (v.isNull()) return false;
        // Stored as a yes/no column: SQLite hands back 0/1 (or a text an older save wrote).
        const QString text = v.toString().trimmed();
        return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"-1";
    };
    // The switch takes 水煮前, then 水煮后: a record marked both is shown as after boiling.
    if (truth(ColumnSource::AfterBoiling)) return true;
    if (truth(ColumnSource::BeforeBoiling)) return false;
    return std::nullopt;
}

bool displayRecord(Live& live, int s, const StoredRecord& record, QString* error, QStringList* refused) {
    if (!recordDisplayable(record, error)) return false;
    ConsoleState& state = live.s;
    QStringList left;
    fillRecordFields(state, s, record, &left);
    if (refused) *refused << left;
    // Drawn as far as the record's own columns say, whatever a refused field kept.
    const int span = recordSpan(record);

    Plots& plots = live.plots;
    Curves& curves = live.curves;
    plots.hxfd[s] = zoomForSpan(span);
    zb(plots, state, s);
    if (s == 0) {
        zb16(plots, state, 0);
        zb16(plots, state, 2);
    } else if (s == 3) {
        zb16(plots, state, 1);
    }
    for (int k = 1; k <= span; ++k) {
        curves.V[s][std::size_t(k)] = record.volts[std::size_t(k - 1)];
        curves.I[s][std::size_t(k)] = record.amps[std::size_t(k - 1)];
    }
    curves.stored[s] = span;
    plots.drawnTo[s] = span;
    // The curve is drawn as a zoom redraws a live one.
    redrawChannelCurve(live, s, span);
    PerChannel<int> only{};
    only[s] = span;
    redrawCombinedCurves(live, only);

    // Marks: a dotted line from the time axis up to the point, and its text there.
    const double refV = referenceVoltage(state, s);
    const double groupRef = axisReference(state, groupOf(s));
    PlotSurface& own = *plots.TV[s];
    PlotSurface& group = *plots.TV16[groupOf(s)];
    // The group plot keeps the record's marks in the slot's lane, so a zoom puts them back.
    const PlotSurface::Lane lane(group, xGroup(s, 0, plots.hxfd16));
    const QString channel = QString::number(s + 1);
    const auto volts = [&](int k) { return shortestText(curves.V[s][std::size_t(k)]); };
    // A C point's text: the channel, the sample, the value and its unit.
    const auto point = [&](const char* text, int k, const QString& value, const char* unit) {
        return uiText(text).arg(channel, QString::number(k), value, QString::fromUtf8(unit));
    };
    const auto markOwn = [&](int k, const QString& text, const QColor& colour) {
        curves.yTV[s] = float(yChannelVoltage(curves.V[s][std::size_t(k)], refV));
        const QPointF at = markPointAC(live, s, k);
        if (colour != kBlack) own.line(at.x(), 3600, at.x(), at.y(), colour, 1, LineStyle::Dotted);
        own.text(at.x(), at.y(), text, colour);
    };
    const auto markGroup = [&](int k, const QString& text) {
        const double x = xGroup(s, k, plots.hxfd16), y = yGroupVoltage(curves.V[s][std::size_t(k)], groupRef);
        group.line(x, 4000, x, y, kBlack, 1, LineStyle::Dotted);
        group.text(x, y, text, kBlack);
    };
    const auto markA = [&](int k) {
        if (k < 1 || k > span) return;
        const QString at = QString::number(k);
        state.statusPanels[s] = uiText(QStringLiteral("%1路A点：%2s-%3V")).arg(channel, at, volts(k));
        markOwn(k, uiText(QStringLiteral("A点:%1s-%2V")).arg(at, volts(k)), kRed);
        markGroup(k, uiText(QStringLiteral("%1-A点:%2s-%3V")).arg(channel, at, volts(k)));
    };
    const auto markC = [&](int k, const QString& value, const char* unit) {
        const QString text = point("%1路C点：%2s-%3%4", k, value, unit);
        markOwn(k, text, kBlack);
        markGroup(k, text);
        state.statusPanels[s] = point("%1路C点%2s-%3%4", k, value, unit);
        const double x = xGroup(s, k, plots.hxfd16), y = yGroupVoltage(curves.V[s][std::size_t(k)], groupRef);
        group.text(x, y + 200,
                   QStringLiteral("Vmax") + channel + u'-' + state.field(Field::ReadoutVm, s) + u'V', kBlack);
    };

    // The Vmax label speaks of this record: the TV record's own Vmax column; a leakage record keeps
    // no peak, so the highest voltage of its curve as drawn; an electrolyte record its 最大电压.
    // Nothing of the slot's previous test stays behind.
    const auto curvePeak = [&] {
        float peak = 0;
        for (int k = 1; k <= span; ++k) peak = std::max(peak, curves.V[s][std::size_t(k)]);
        return shortestText(peak);
    };
    switch (record.kind) {
        case TestKind::TV:
            if (state.field(Field::ReadoutVm, s).isEmpty()) state.field(Field::ReadoutVm, s) = curvePeak();
            break;
        case TestKind::Leakage:
            state.field(Field::ReadoutVm, s) = curvePeak();
            break;
        case TestKind::Electrolyte:
            state.field(Field::ReadoutVm, s) = state.field(Field::MaxVoltage, s);
            break;
    }

    switch (record.kind) {
        case TestKind::TV: {
            const int a = integer(state, Field::RiseTime, s);
            if (a >= 1 && a <= span) state.field(Field::ReadoutTA, s) = state.field(Field::RiseTime, s);
            markA(a);
            // Point B: the sample of the highest voltage, as the test was saved.
            const int b = toInt16(fieldText(sourceValue(record, ColumnSource::PeakSample), false)).value;
            if (b >= 1 && b <= span) {
                state.field(Field::ReadoutTB, s) = QString::number(b);
                curves.yTV[s] = float(yChannelVoltage(curves.V[s][std::size_t(b)], refV));
                const QPointF at = markPointB(live, s, b);
                own.text(at.x(), at.y(), QStringLiteral("B点:"), kBlack);
                const double x = xGroup(s, b, plots.hxfd16);
                group.text(x, yGroupVoltage(curves.V[s][std::size_t(b)], groupRef), QStringLiteral("B点:"),
                           kBlack);
            }
            state.field(Field::ReadoutVT, s) = volts(span);
            markC(span, volts(span), "V");
            break;
        }
        case TestKind::Leakage: {
            const QString amps = shortestText(curves.I[s][std::size_t(span)]);
            state.field(Field::ReadoutVT, s) = amps;
            markC(span, amps, "mA");
            break;
        }
        case TestKind::Electrolyte:
            markA(integer(state, Field::Spark1Time, s));
            state.field(Field::ReadoutTA, s) = state.field(Field::Spark1Voltage, s);
            state.field(Field::ReadoutTB, s) = state.field(Field::Spark2Voltage, s);
            state.field(Field::ReadoutVT, s) = state.field(Field::Spark3Voltage, s);
            markC(span, volts(span), "V");
            break;
    }
    return true;
}

}  // namespace varnot
