/*
 * Decides one run-loop visit to a channel from the console's field texts, the channel's view and,
 * for TV, its voltage curve, and changes none of them. Each kind first works out its end times,
 * then any mark taken during the run (TV point A, the electrolyte's lowest voltage). Only when the
 * channel has not ended and its end is due, or the curve is full, does it add the results and
 * judgement and call finish for the fields written back. Fields are read as text and parsed again
 * on every visit.
 */
#include "run/evaluation.h"

#include "common/text_number.h"
#include "ui_text/ui_text.h"

#include <algorithm>

namespace varnot {
namespace {

// Parses with 0 as the fallback, so an unparsable field is judged as 0.
float num(const QString& text) { return toSingleOr(text, 0); }
float num(const ConsoleState& s, Field f, int ch) { return num(s.field(f, ch)); }
// Takes the value toInt16 gives without looking at whether the parse succeeded.
int integer(const ConsoleState& s, Field f, int ch) { return toInt16(s.field(f, ch)).value; }
// Channels are 0-based in code and 1-based in texts: ch 0 prints as "1".
QString channelText(int ch) { return QString::number(ch + 1); }
QString passText(bool pass) { return pass ? QStringLiteral("合格") : QStringLiteral("不合格"); }

// The fields a channel's end writes back to the store (under their keys for the kind), per kind.
const Field kTvStored[] = {Field::FormationVoltage, Field::TestCurrent, Field::DelayTime, Field::TvTestNumber,
                           Field::TvOperator};
const Field kLeakageStored[] = {Field::TestCurrent, Field::LeakageVoltage, Field::LeakageTestTime,
                                Field::TvTestNumber, Field::TvOperator};
const Field kElectrolyteStored[] = {Field::ElecCurrent,     Field::ElecSetVoltage,  Field::ElecReference,
                                    Field::SparkDelay,      Field::SparkCorrection, Field::ElecTestNumber,
                                    Field::ElecOperator};

// The end of a channel's test: what it writes back and its status panel.
void finish(ChannelVisit& out, int ch, std::span<const Field> stored, bool longest, const char* endedText) {
    // finish replaces any status text set earlier in the visit, so a TV point A found on the
    // ending visit shows only the end message.
    out.ends = true;
    out.stored = stored;
    out.statusPanel = longest ? uiText(QStringLiteral("第%1路测试达到最长时间%2秒"))
                                    .arg(channelText(ch), QString::number(kLastSample))
                              : uiText(QString::fromUtf8(endedText)).arg(channelText(ch));
}

ChannelVisit visitTv(const ConsoleState& s, const ChannelView& v, const Curves& curves, int ch, bool longest) {
    ChannelVisit out;
    const int n = s.n, k = n - 1;
    // Example: rise time 12 and delay 30 give tLimit 42 and tEnd 42. A rise time that parses to 0
    // makes tLimit equal the delay, and tEnd is then set to n, so n > tEnd cannot hold and only
    // the longest-time rule can end the test.
    out.tLimit = integer(s, Field::RiseTime, ch) + integer(s, Field::DelayTime, ch);
    out.tEnd = out.tLimit == integer(s, Field::DelayTime, ch) ? n : out.tLimit;

    bool firstMark = v.firstMark[ch];
    QString riseTime = s.field(Field::RiseTime, ch);
    // VrRatio is a percentage of the formation voltage: 100 V at 90 gives a threshold of 90 V.
    const double Vr = static_cast<double>(num(s, Field::FormationVoltage, ch)) * num(s, Field::VrRatio, ch) * 0.01;
    // Point A is taken once, at the first visit where the live voltage reaches the threshold. The
    // local firstMark and riseTime are updated so the end check below sees point A on the same
    // visit.
    if (Vr <= num(s, Field::LiveVoltage, ch) && !firstMark && n > 1 && k <= kLastSample) {
        out.pointA = k;
        firstMark = true;
        riseTime = QString::number(k);
        out.fields.push_back({Field::RiseTime, riseTime});
        out.fields.push_back({Field::ReadoutTA, riseTime});
        out.statusPanel = uiText(QStringLiteral("%1路A点：%2s-%3V"))
                              .arg(channelText(ch), riseTime, s.field(Field::LiveVoltage, ch));
    }

    // A TV test ends by its own rule only after point A and with a positive delay, once the sample
    // count passes tEnd.
    const bool due = integer(s, Field::DelayTime, ch) > 0 && n > out.tEnd && firstMark;
    if (s.chEnded[ch] || !(due || longest)) return out;
    // Clamps to the last sample the curve holds, because k can go past it on the longest-time
    // visit.
    const int tk = std::min(k, kLastSample);
    const QString tv = formatNumber(curves.V[ch][tk], u"0.#");
    // A test that never reached point A has no rise time and cannot pass.
    const bool pass = firstMark && tvPasses(num(s, Field::FormationVoltage, ch), num(tv),
                                            num(s, Field::RiseTimeLimit, ch), num(riseTime));
    // Appended after any point A fields, so point A's texts come first and the end's results
    // second.
    out.fields.insert(out.fields.end(), {{Field::ReadoutTB, shortestText(v.tVmax[ch])},
                                         {Field::ReadoutVm, shortestText(v.Vmax[ch])},
                                         {Field::TvValue, tv},
                                         {Field::ReadoutVT, tv},
                                         {Field::TvJudgement, passText(pass)}});
    finish(out, ch, kTvStored, longest, "第%1路TV测试结束");
    return out;
}

ChannelVisit visitLeakage(const ConsoleState& s, const ChannelView& v, int ch, bool longest) {
    ChannelVisit out;
    const int n = s.n, k = n - 1;
    out.tLimit = integer(s, Field::LeakageTestTime, ch);
    out.tEnd = out.tLimit;

    // With a test time of 60, the visit with n = 61 ends the test; ReadoutTB then shows the
    // clamped sample index 60.
    const bool due = n > out.tEnd;
    if (s.chEnded[ch] || !(due || longest)) return out;
    const int tk = std::min(k, kLastSample);
    const QString current = s.field(Field::LiveCurrent, ch);
    out.fields = {{Field::ReadoutTB, QString::number(tk)},
                  {Field::ReadoutVm, shortestText(v.Vmax[ch])},
                  {Field::ReadoutVT, current},
                  {Field::LeakageCurrent, current},
                  {Field::LeakageJudgement, passText(leakagePasses(num(s, Field::LeakageLimit, ch), num(current)))}};
    // A test time of 6000 s ends by its own rule on the last sample the curve holds.
    finish(out, ch, kLeakageStored, longest && !due, "第%1路漏电流测试结束");
    return out;
}

ChannelVisit visitElectrolyte(const ConsoleState& s, const ChannelView& v, int ch, bool longest) {
    ChannelVisit out;
    const int n = s.n;
    // Before the first spark tEnd is n, so only the longest-time rule can end the test; after it,
    // the end is the spark delay plus the first spark time.
    if (v.sparkSeen[ch]) {
        out.tLimit = integer(s, Field::SparkDelay, ch) + integer(s, Field::Spark1Time, ch);
        out.tEnd = out.tLimit;
    } else {
        out.tLimit = integer(s, Field::SparkDelay, ch) + 2000;
        out.tEnd = n;
    }
    // The lowest voltage after the first spark, while the channel acquires; 最小电压 follows it,
    // so a test stopped before its end keeps it.
    float vMin = v.Vmin[ch];
    // The minimum is tracked only while the channel still acquires and once the first spark
    // voltage parses to a positive integer; out.vMin is set only on a new low.
    if (!s.chStopped[ch] && integer(s, Field::Spark1Voltage, ch) > 0 && num(s, Field::LiveVoltage, ch) < vMin) {
        vMin = num(s, Field::LiveVoltage, ch);
        out.vMin = vMin;
        out.fields.push_back({Field::MinVoltage, shortestText(vMin)});
    }

    if (s.chEnded[ch] || !(n > out.tEnd || longest)) return out;
    // Without a spark the first spark voltage reads 0 and fails against any reference.
    const bool pass = electrolytePasses(num(s, Field::Spark1Voltage, ch), num(s, Field::ElecReference, ch));
    out.fields.insert(out.fields.end(), {{Field::MaxVoltage, shortestText(v.Vmax[ch])},
                                         {Field::ReadoutVm, shortestText(v.Vmax[ch])},
                                         {Field::MinVoltage, shortestText(vMin)},
                                         {Field::ElecJudgement, passText(pass)}});
    finish(out, ch, kElectrolyteStored, longest, "第%1路电解液测试结束");
    return out;
}

}  // namespace

// Equality passes: limit 0.5 with current 0.5 passes, current 0.6 fails.
bool leakagePasses(float limit, float current) { return !(limit < current); }
bool electrolytePasses(float firstSpark, float reference) { return !(firstSpark < reference); }

ChannelVisit evaluateChannel(const ConsoleState& s, const ChannelView& v, const Curves& curves, int ch) {
    // A channel outside the run (or already ended) only gets its end time checked.
    const bool longest = !s.chStopped[ch] && s.n > kLastSample;
    switch (s.kind[ch]) {
        case TestKind::TV:
            return visitTv(s, v, curves, ch, longest);
        case TestKind::Leakage:
            return visitLeakage(s, v, ch, longest);
        case TestKind::Electrolyte:
            return visitElectrolyte(s, v, ch, longest);
    }
    // Reached only for a kind value outside the three cases; the empty visit ends nothing.
    return {};
}

}  // namespace varnot
