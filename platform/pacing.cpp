// Frame pacing: parsing the rate variable and stepping the deadline.
#include "platform/pacing.h"

#include <cmath>
#include <cstdlib>

namespace platform::pacing {

bool parse_rate(const char *text, double *rate) {
    *rate = DEFAULT_RATE;
    if (!text || text[0] == 0) return true;
    char *end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != 0 || !(value >= 0.0 && value <= RATE_MAX)) return false; // NaN fails too
    *rate = value;
    return true;
}

int64_t period_ns(double rate) {
    if (!(rate > 0.0)) return 0;
    double ns = std::floor(1e9 / (rate < 1e-3 ? 1e-3 : rate)); // at most 1e12 ns: fits, no overflow
    return static_cast<int64_t>(ns);
}

int64_t next_deadline(int64_t deadline_ns, int64_t written_ns, int64_t period_ns) {
    int64_t next = deadline_ns + period_ns;
    return next < written_ns ? written_ns : next;
}

} // namespace platform::pacing
