// Twin ripples: wave centres, ring spacing and brightness at known times.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

#include <cmath>

namespace hovetra {
namespace {

// Both wave centres lie on the middle row, 50 columns apart, and each cell's grey is the product
// of the two waves.
class TwinRipples : public PixelScene {};

// Maps cos(k·r) from [-1, 1] to [0, 1], so a wave is 1 at its own centre (r = 0).
double wave(double k, double r) {
    return (std::cos(k * r) + 1.0) * 0.5;
}

TEST_F(TwinRipples, AtTimeZeroCentresSitAt65And15OnTheMiddleRow) {
    scene_twin_ripples(0.0f); // k = 1.5, R = 25, h = 1
    struct Probe {
        int x, y;
        double r1, r2;
    };
    // r1 and r2 are the distances to (65, 25) and (15, 25); for example (40, 25) lies 25 from
    // both.
    const Probe probes[] = {
        {65, 25, 0.0, 50.0}, // on the first centre: its wave is 1
        {15, 25, 50.0, 0.0},
        {40, 25, 25.0, 25.0},
        {65, 45, 20.0, std::sqrt(50.0 * 50.0 + 20.0 * 20.0)},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        double v = wave(1.5, p.r1) * wave(1.5, p.r2);
        // All three channels carry the same grey; 2e-6 allows for float rounding.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(cell(p.x, p.y)[ch], v, 2e-6);
    }
}

TEST_F(TwinRipples, GreyBetweenZeroAndTheBrightness) {
    for (float t : {62.32f, 66.0f, 70.5f, 76.18f}) {
        SCOPED_TRACE(t);
        clear_frame();
        scene_twin_ripples(t);
        float c = std::cos(t / 3.0f);
        // h = (cos²(t/3) + 1) / 2 lies in [0.5, 1] and is the highest grey the frame may hold at
        // time t.
        float h = (c * c + 1.0f) * 0.5f;
        float brightest = 0.0f;
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int x = 0; x < SCREEN_COLUMNS; ++x) {
                const float *v = cell(x, y);
                ASSERT_EQ(v[0], v[1]);
                ASSERT_EQ(v[0], v[2]);
                ASSERT_GE(v[0], 0.0f);
                ASSERT_LE(v[0], h);
                brightest = std::fmax(brightest, v[0]);
            }
        EXPECT_GT(brightest, 0.9f * h); // somewhere both crests meet
    }
}

} // namespace
} // namespace hovetra
