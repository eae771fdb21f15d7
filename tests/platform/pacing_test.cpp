// Frame pacing: the rate variable's values and the deadline steps of on-time, late and very late frames.
#include "platform/pacing.h"

#include <gtest/gtest.h>

using namespace platform::pacing;

// Unset or empty text gives 60 and succeeds. Rejected text also yields 60, and 0 to 1000 is
// accepted. rate starts at -1, so every case checks that parse_rate writes it.
TEST(Pacing, RateVariableValues) {
    struct Case {
        const char *text;
        bool ok;
        double rate;
    } cases[] = {
        {nullptr, true, 60.0},  {"", true, 60.0},       {"30", true, 30.0},    {"0", true, 0.0},
        {"59.94", true, 59.94}, {"1000", true, 1000.0}, {"1001", false, 60.0}, {"-5", false, 60.0},
        {"fast", false, 60.0},  {"30fps", false, 60.0}, {"nan", false, 60.0},  {"inf", false, 60.0},
    };
    for (const Case &c : cases) {
        double rate = -1;
        EXPECT_EQ(parse_rate(c.text, &rate), c.ok) << (c.text ? c.text : "(unset)");
        EXPECT_DOUBLE_EQ(rate, c.rate) << (c.text ? c.text : "(unset)");
    }
}

TEST(Pacing, PeriodOfRate) {
    // Nanoseconds per frame, truncated: 1e9 / 60 = 16666666.67 gives 16666666. Zero or negative
    // rates give 0.
    EXPECT_EQ(period_ns(60.0), 16666666);
    EXPECT_EQ(period_ns(1000.0), 1000000);
    EXPECT_EQ(period_ns(0.0), 0);
    EXPECT_EQ(period_ns(-1.0), 0);
    EXPECT_EQ(period_ns(1e-9), 1000000000000); // very slow rates are held at one frame per 1000 s
}

// The next deadline is deadline + period unless the write came at or after that. In that case it
// is the write time, so lost frames are not caught up. 1000P + P/2 gives 1001P; 1001P + 5 gives
// itself.
TEST(Pacing, DeadlinesKeepTheRateWithoutCatchingUp) {
    const int64_t P = 16666666;
    struct Case {
        const char *name;
        int64_t deadline, written, next;
    } cases[] = {
        {"on time", 1000 * P, 1000 * P, 1001 * P},
        {"a little late: the next one keeps the grid", 1000 * P, 1000 * P + P / 2, 1001 * P},
        {"a period late: the next one goes at once", 1000 * P, 1001 * P + 5, 1001 * P + 5},
        {"back to back", 123, 456, 456},
    };
    for (const Case &c : cases)
        EXPECT_EQ(next_deadline(c.deadline, c.written, c.name[0] == 'b' ? 0 : P), c.next) << c.name;
}
