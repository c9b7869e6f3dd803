/*
 * Sets a group's three channels to a test kind (kind, readout labels, which fields can be edited)
 * and resets channels 0..lastCh to their pre-test texts and marks. kindSpec finds a row by the
 * kind's value. The editable and disabled ranges are legacy TextN numbers that fieldsInLegacyRange
 * turns into fields.
 */
#include "run/test_kinds.h"

#include "run/kind_table.h"
#include "settings/validation.h"
#include "ui_text/ui_text.h"

namespace varnot {
namespace {

// Rows must stay in the order of TestKind's values, since kindSpec indexes this array by the kind.
// Ranges are inclusive legacy numbers: TV makes Text1..Text8 editable and switches off the leakage
// and electrolyte fields. A nullptr label, such as TV's third, keeps the label the readout had.
const KindSpec kKinds[] = {
    {TestKind::TV, {"TA", "TB", nullptr, "VT"}, {{1, 8}}, {{9, 13}, {17, 23}, {28, 38}}},
    {TestKind::Leakage, {"TA", "T", nullptr, "漏电"}, {{3, 3}, {9, 13}},
     {{1, 2}, {4, 8}, {17, 23}, {28, 38}}},
    {TestKind::Electrolyte, {"火花1", "火花2", "Vm", "火花3"}, {{17, 23}, {28, 38}}, {{1, 13}}},
};

void setEnabled(ChannelView& view, int ch, const std::vector<std::pair<int, int>>& ranges, bool enabled) {
    // Each pair (a, b) covers Text a to Text b inclusive; Combo fields carry no number and are
    // never switched here.
    for (const auto& [a, b] : ranges)
        for (Field f : fieldsInLegacyRange(a, b)) view.fieldEnabled[static_cast<int>(f)][ch] = enabled;
}

}  // namespace

const KindSpec& kindSpec(TestKind k) { return kKinds[static_cast<int>(k)]; }

void selectKind(ConsoleState& state, ChannelView& view, int group, TestKind kind) {
    const KindSpec& spec = kindSpec(kind);
    for (int ch = firstOfGroup(group); ch < firstOfGroup(group) + 3; ++ch) {
        state.kind[ch] = kind;
        for (int i = 0; i < 4; ++i)
            if (spec.readoutLabels[i]) view.readoutLabels[ch][i] = QString::fromUtf8(spec.readoutLabels[i]);
        // Editable is applied before disabled, so a field listed in both would end disabled.
        setEnabled(view, ch, spec.editable, true);
        setEnabled(view, ch, spec.disabled, false);
    }
}

QString testKindName(TestKind k) { return QString::fromUtf8(kindTable(k).name); }

void resetChannels(ConsoleState& s, ChannelView& view) {
    // Starts at channel 0, not firstCh, and leaves chStopped as it is; of the run marks only
    // chEnded and the first mark are cleared.
    for (int c = 0; c <= s.lastCh; ++c) {
        s.rawVolt[c] = 0;
        s.rawCurr[c] = 0;
        view.Vmax[c] = 0;
        for (Field f : {Field::LiveVoltage, Field::LiveCurrent, Field::ReadoutTA, Field::ReadoutTB, Field::ReadoutVm,
                        Field::ReadoutVT})
            s.field(f, c) = QStringLiteral("0");
        const QString channel = QString::number(c + 1);
        view.firstMark[c] = false;
        s.chEnded[c] = false;
        // Each kind writes 待定 to its judgement and a closed status text naming the channel by its
        // number, ch + 1.
        switch (s.kind[c]) {
            case TestKind::TV:
                s.field(Field::RiseTime, c) = QStringLiteral("0");
                s.field(Field::TvValue, c) = QStringLiteral("0");
                s.field(Field::TvJudgement, c) = QStringLiteral("待定");
                s.statusPanels[c] = uiText(QStringLiteral("第%1路关闭")).arg(channel);
                break;
            case TestKind::Leakage:
                s.field(Field::LeakageCurrent, c) = QStringLiteral("0");
                s.field(Field::LeakageJudgement, c) = QStringLiteral("待定");
                s.statusPanels[c] = uiText(QStringLiteral("第%1路关闭：")).arg(channel);
                break;
            case TestKind::Electrolyte:
                view.sparkSeen[c] = false;
                s.field(Field::MaxVoltage, c) = QStringLiteral("0");
                s.field(Field::MinVoltage, c) = QStringLiteral("0");
                s.field(Field::ElecJudgement, c) = QStringLiteral("待定");
                s.field(Field::Spark1Voltage, c) = QStringLiteral("0");
                // No spark yet: every spark voltage and time reads 0, so a test stopped before its
                // first spark is kept without a spark time it never had.
                for (Field f : {Field::Spark1Time, Field::Spark2Voltage, Field::Spark2Time, Field::Spark3Voltage,
                                Field::Spark3Time})
                    s.field(f, c) = QStringLiteral("0");
                s.statusPanels[c] = uiText(QStringLiteral("第%1路关闭：")).arg(channel);
                break;
        }
    }
}

}  // namespace varnot
