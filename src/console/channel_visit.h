// A visit of the run loop to a channel, whole: the automatic rescale (its scale written to the
// store), what the evaluation decided applied to the console's fields and view, point A's and the
// end's marks drawn, and the parameters an end writes back to the store.
#pragma once

#include "acquisition/acquisition.h"
#include "settings/settings_store.h"

namespace varnot {

void visitChannel(Live& live, SettingsStore& settings, int ch);

}  // namespace varnot
