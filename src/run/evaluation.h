// One visit of the run loop to a channel, decided from what the console holds: the end time of its
// test kind, point A of a TV test, the lowest voltage after an electrolyte's first spark, and at
// the end the results, the judgement and the status panel. Plain values over QtCore: the model
// applies what a visit decided (fields, marks on the plots, the parameters written back to the
// store).
#pragma once

#include "acquisition/curves.h"
#include "common/channel_view.h"
#include "common/fields.h"
#include "common/tv_judgement.h"
#include "state/console_state.h"

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varnot {

struct ChannelVisit {
    int tLimit = 0, tEnd = 0;  // the kind's end times at this visit
    std::optional<int> pointA;  // TV: point A reached at this sample
    std::optional<float> vMin;  // electrolyte: a new lowest voltage after the first spark
    // The test ends at this visit; `longest`: because the curve holds no later sample.
    bool ends = false;
    // The fields the visit sets, in order (point A's rise time, the end's results and judgement).
    std::vector<std::pair<Field, QString>> fields;
    // The parameters the end writes back to the store, under their keys for the kind.
    std::span<const Field> stored;
    QString statusPanel;  // the channel's status panel after the visit; empty: unchanged
};

// EvaluateChannel(ch) for the channel's test kind. A channel whose curve has reached the last
// sample the buffers hold (n > 6000) ends at that visit with its kind's end steps, whatever the
// kind's own end rule says, and its status panel says that the test reached its longest time.
ChannelVisit evaluateChannel(const ConsoleState& s, const ChannelView& v, const Curves& curves, int ch);

// The judgements: equality passes (the TV test's is tvPasses, shared with the certificate and
// the statistics).
bool leakagePasses(float limit, float current);
bool electrolytePasses(float firstSpark, float reference);

}  // namespace varnot
