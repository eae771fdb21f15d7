// Runs a test's body at each lane width this processor runs: two lanes always, and AVX-512's eight where the
// build has them and the processor too, so that both forms of the widened loops are checked against the same
// oracle.
#pragma once
#include "textmode/textmode.h"

#include <gtest/gtest.h>

namespace hovetra::testing {

template <typename Body> void for_each_lane_width(Body body) {
#if EIGHT_LANES
    static const bool has_eight = EightLanes; // as found at start, before any test turns it off
    for (const bool eight : {false, true}) {
        if (eight && !has_eight) continue;
        SCOPED_TRACE(eight ? "eight lanes" : "two lanes");
        EightLanes = eight;
        body();
    }
    EightLanes = has_eight;
#else
    SCOPED_TRACE("two lanes");
    body();
#endif
}

} // namespace hovetra::testing
