// Frame pacing shared by the terminal and Windows console backends: the rate asked for and the deadlines.
#pragma once
#include <cstdint>

namespace platform::pacing {

constexpr const char *RATE_VARIABLE = "HOVETRA_FPS"; // environment variable: frames per second, 0 = no wait
constexpr double DEFAULT_RATE = 60.0;                // frames per second when the variable is not set
constexpr double RATE_MAX = 1000.0;

// Frames per second asked for by the variable's text (null when it is not set): DEFAULT_RATE when
// unset or empty, 0 for back-to-back frames. False, with *rate = DEFAULT_RATE, when the text is not a
// number from 0 to RATE_MAX.
bool parse_rate(const char *text, double *rate);

// Nanoseconds between frames at rate frames per second; 0 (no wait) for rate 0.
int64_t period_ns(double rate);

// When the frame after one written at written_ns may go out, the one written having been due at
// deadline_ns: a period after its deadline, so that a frame written a little late does not shift the
// ones after it, but never before written_ns, so that frames late by a period or more do not hurry.
int64_t next_deadline(int64_t deadline_ns, int64_t written_ns, int64_t period_ns);

} // namespace platform::pacing
