// The console's side of the run journal: the frame a run's journal begins with, and a run put back
// from the journal of a run that never ended in order.
#include "console/console.h"

#include "acquisition/display.h"
#include "acquisition/sampling.h"
#include "run/evaluation.h"

#include <algorithm>

namespace varnot {

void Console::beginJournal() {
    // The run's frame: its channels, what they run and how the group switches stand.
    JournalMeta m;
    m.group = groupOf(state_.firstCh);
    m.firstCh = state_.firstCh;
    m.lastCh = state_.lastCh;
    m.kind = state_.kind;
    m.linked = linked_;
    for (int g = 0; g < kGroups; ++g) {
        m.afterBoiling[g] = boiling_[g] == Boiling::After;
        m.linkageSwitch[g] = linkageSwitch_[g];
    }
    m.currentVisible = currentVisible_;
    journal_.begin(m);
}

bool Console::recoverInterruptedRun() {
    if (supervising()) return false;
    const std::optional<JournalReading> reading = journal_.takeInterruptedRun();
    if (!reading) return false;
    restoreRun(*reading);
    // Declined, the journal stays with the test on screen until it is stored or given up.
    if (prompter_.question(QStringLiteral("测试结束，需要保存吗？"), QStringLiteral("信息提示"))) save2Click();
    return true;
}

void Console::restoreRun(const JournalReading& r) {
    const JournalMeta& m = r.meta;
    for (int ch = 0; ch < kChannels; ++ch) clearTest(ch);
    state_.firstCh = m.firstCh;
    state_.lastCh = m.lastCh;
    for (int g = 0; g < kGroups; ++g) {
        boiling_[g] = m.afterBoiling[g] ? Boiling::After : Boiling::Before;
        linkageSwitch_[g] = m.linkageSwitch[g];
    }
    linked_ = m.linked;
    currentVisible_ = m.currentVisible;
    for (int ch = m.firstCh; ch <= m.lastCh; ++ch) state_.kind[ch] = m.kind[ch];
    applyKindFields();
    // As a stopped run's end leaves them: every channel stopped, the ended ones with their end.
    state_.n = 0;
    state_.testRun = false;
    state_.chStopped.fill(true);
    state_.chEnded.fill(true);
    plots_.hxfd16 = r.state.hxfd16;
    PerChannel<int> drawn{};
    for (int ch = m.firstCh; ch <= m.lastCh; ++ch) {
        for (int f = 0; f < kFieldCount; ++f) state_.fields[f][ch] = r.state.fields[f][ch];
        state_.statusPanels[ch] = r.state.panels[ch];
        const ChannelMarks& k = r.state.marks[ch];
        state_.chEnded[ch] = k.ended;
        view_.firstMark[ch] = k.firstMark;
        view_.sparkSeen[ch] = k.sparkSeen;
        view_.sparkCount[ch] = 0;  // as at the end of a run
        view_.endSample[ch] = k.endSample;
        view_.tLimit[ch] = k.tLimit;
        view_.tEnd[ch] = k.tEnd;
        view_.Vmax[ch] = k.Vmax;
        view_.tVmax[ch] = k.tVmax;
        view_.Vmin[ch] = k.Vmin;
        plots_.hxfd[ch] = k.hxfd;
        curves_.V[ch] = r.V[ch];
        curves_.I[ch] = r.I[ch];
        curves_.stored[ch] = r.lastSample;
        // An ended channel's curve was drawn up to its end only.
        drawn[ch] = k.endSample > 0 ? std::min(k.endSample, r.lastSample) : r.lastSample;
        plots_.drawnTo[ch] = drawn[ch];
    }
    Live l = live();
    for (int ch = m.firstCh; ch <= m.lastCh; ++ch) {
        zb(plots_, state_, ch);
        redrawChannelCurve(l, ch, drawn[ch]);
    }
    for (int p = 0; p < 3; ++p) zb16(plots_, state_, p);
    redrawCombinedCurves(l, drawn);
    // The channels that ended get their end marks back, drawn from their end sample.
    for (int ch = m.firstCh; ch <= m.lastCh; ++ch) {
        const int end = view_.endSample[ch];
        if (!state_.chEnded[ch] || end < 1 || end > r.lastSample) continue;
        const double V = curves_.V[ch][end];
        curves_.yTV[ch] = float(yChannelVoltage(V, referenceVoltage(state_, ch)));
        curves_.yGrp[ch] = float(yGroupVoltage(V, axisReference(state_, groupOf(ch))));
        drawEndMarks(l, ch);
    }
    // What a save had stored before the console went stays stored: the save of the run put back
    // completes it. A local record it had begun is the run's own when its file holds it; a file
    // that cannot be read at once leaves it to the save, which finds it there as the test's own.
    for (int ch = m.firstCh; ch <= m.lastCh; ++ch) {
        concludeTest(ch);
        ChannelTest& t = tests_[ch];
        if (t.state != TestState::Ended) continue;
        const auto& done = r.stored[ch];
        t.storedSheet = done[int(StoredPart::Sheet)];
        t.storedLocal = done[int(StoredPart::Local)] ||
                        (done[int(StoredPart::LocalBegun)] && recordStoredNow(ch, t).value_or(false));
    }
    if (m.firstCh == 0) mirrorSerial();
    emit changed();
}

}  // namespace varnot
