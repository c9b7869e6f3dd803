/*
 * Carries out one run-loop visit of a channel: an automatic rescale, with any new zoom factor
 * written to the settings store, then the evaluation's verdict applied to the console state and
 * view. Point A and end marks are drawn, and the fields the evaluation names are copied in and
 * written back under the key of the channel's kind.
 */
#include "console/channel_visit.h"

#include "acquisition/display.h"
#include "common/text_number.h"
#include "run/evaluation.h"
#include "settings/field_catalogue.h"

#include <algorithm>

namespace varnot {
namespace {

void storeRescale(const Live& live, SettingsStore& settings, int ch, Rescale r) {
    // Only a channel or group rescale writes; any other result stores nothing.
    if (r == Rescale::Channel)
        settings.write(Section::Canshu, indexedKey("hxfd", ch), shortestText(live.plots.hxfd[ch]));
    else if (r == Rescale::Groups)
        settings.write(Section::Canshu, u"hxfd16", shortestText(live.plots.hxfd16));
}

}  // namespace

void visitChannel(Live& live, SettingsStore& settings, int ch) {
    ConsoleState& s = live.s;
    ChannelView& v = live.view;
    // The plots follow the curve first; a channel that has stopped keeps its scale.
    storeRescale(live, settings, ch, autoswpic(live, ch));
    const ChannelVisit visit = evaluateChannel(s, v, live.curves, ch);
    v.tLimit[ch] = visit.tLimit;
    v.tEnd[ch] = visit.tEnd;
    if (visit.pointA) {
        v.firstMark[ch] = true;
        drawPointA(live, ch, *visit.pointA);
    }
    if (visit.vMin) v.Vmin[ch] = *visit.vMin;
    // An end both ends and stops the channel; its end sample is the last one taken, capped at
    // kLastSample, so n = 5 gives 4.
    if (visit.ends) {
        s.chEnded[ch] = true;
        s.chStopped[ch] = true;
        v.endSample[ch] = std::min(s.n - 1, kLastSample);
        drawEndMarks(live, ch);
    }
    for (const auto& [field, text] : visit.fields) s.field(field, ch) = text;
    for (const Field f : visit.stored) {
        const SettingKey& k = *fieldSettingKey(f, s.kind[ch]);
        settings.write(k.section, keyName(k, ch), s.field(f, ch));
    }
    // An empty panel text keeps the one already shown.
    if (!visit.statusPanel.isEmpty()) s.statusPanels[ch] = visit.statusPanel;
}

}  // namespace varnot
