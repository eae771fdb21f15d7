// Runs a test's body at each lane width this processor runs: two lanes always, and AVX-512's eight where the
// build has them and the processor too, so that both forms of the widened loops are checked against the same
// oracle.
#pragma once
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <vector>

namespace hovetra::testing {

// Whether this build and processor run the eight-lane code.
inline bool eight_lanes_available() {
#if EIGHT_LANES
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

template <typename Body> void for_each_lane_width(Body body) {
#if EIGHT_LANES
    const bool has_eight = eight_lanes_available();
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

// What f() gives at each lane width, as a list: two lanes first, then eight where they run.
template <typename F> auto at_each_lane_width(F f) {
    std::vector<decltype(f())> results;
    for_each_lane_width([&] { results.push_back(f()); });
    return results;
}

} // namespace hovetra::testing
