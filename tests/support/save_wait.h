// Saving in tests: the save's statements run off the window's thread, so a test gives the command
// and waits, on the event loop, until the save is over.
#pragma once

#include "console/console.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

namespace varnot::testing {

// Waits (generously) until no save is under way; false when one never ended.
inline bool saveOver(const Console& console) { return waitFor([&] { return !console.saving(); }, 60000); }

// 保存, and the wait for its end.
inline void saveNow(Console& console) {
    console.save2Click();
    EXPECT_TRUE(saveOver(console)) << "the save never ended";
}

}  // namespace varnot::testing
