// Fractal backdrop: step counts become colours (g, g, f); the lane-parallel iteration matches a lone cell's.
#include "pixel_fixture.h"
#include "tests/lane_widths.h"
#include "scenes/scenes.h"

#include <cmath>

namespace hovetra {
namespace {

class FractalBackdrop : public PixelScene {};

// One cell iterated on its own, step by step, as the scene describes it.
int reference_steps(float u, float v, float s) {
    int n = 0;
    float B = 0.0f;
    // Stops once B reaches 2000 or after 125 steps; the escaping step is counted, so n lies in
    // 1..125. A NaN B fails the comparison, which ends the loop.
    while (B < 2000.0f && n < 125) {
        ++n;
        float p = u * u - v * v + 0.284f;
        float q = 2.0f * u * v - 0.0122f;
        // The real part also loses s / 1000000, so the zoom factor shifts the iteration's constant
        // slightly.
        float u1 = p * p * p - 3.0f * p * q * q + 0.04f - s / 1000000.0f;
        float v1 = 3.0f * p * p * q - q * q * q + 0.9f;
        B = u1 * u1 + v1 * v1;
        u = u1;
        v = v1;
    }
    return n;
}

// Blue is steps / 125 and red = green = (1 - blue) / 2: 41 steps give 41 / 125 = 0.328 and (1 -
// 0.328) / 2 = 0.336.
TEST_F(FractalBackdrop, CentreCellAt57EscapesAfter41Steps) {
    scene_fractal_backdrop(57.0f);
    const float *c = cell(40, 25);
    EXPECT_FLOAT_EQ(c[2], 41.0f / 125.0f);
    EXPECT_FLOAT_EQ(c[0], (1.0f - 41.0f / 125.0f) * 0.5f);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_NEAR(c[0], 0.336f, 1e-6f);
    EXPECT_NEAR(c[2], 0.328f, 1e-6f);
}

TEST_F(FractalBackdrop, EveryCellShowsAStepCountAndTrappedPointsArePureBlue) {
    scene_fractal_backdrop(58.17f); // deepest zoom of the window: many cells never escape
    int trapped = 0, escaped = 0;
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            const float *c = cell(x, y);
            // The step count is recovered from blue; it must be a whole number in 1..125, up to
            // float rounding.
            float n = c[2] * 125.0f;
            ASSERT_GE(n, 1.0f);
            ASSERT_LE(n, 125.0f);
            ASSERT_NEAR(n, std::round(n), 1e-4f) << x << "," << y;
            ASSERT_EQ(c[0], c[1]);
            ASSERT_FLOAT_EQ(c[0], (1.0f - c[2]) * 0.5f);
            // Blue 1 means the 125-step cap was hit without escape, which leaves red and green at
            // 0.
            if (c[2] == 1.0f) {
                EXPECT_EQ(c[0], 0.0f);
                ++trapped;
            }
            if (c[2] < 1.0f) ++escaped;
        }
    EXPECT_GT(trapped, 100);
    EXPECT_GT(escaped, 100);
}

TEST_F(FractalBackdrop, MatchesCellByCellIteration) {
    testing::for_each_lane_width([&] {
        for (float t : {56.27f, 57.0f, 58.17f, 59.5f, 60.0f, 62.32f}) {
            SCOPED_TRACE(t);
            clear_frame();
            scene_fractal_backdrop(t);
            // The zoom is s = z² with z = 10 cos t + 13, and the rotation angle is t / 5. Each
            // cell's offset from (40, 25) is divided by s and rotated before iterating, and
            // ASSERT_EQ demands the same bits at every lane width.
            float z = std::cos(t) * 10.0f + 13.0f;
            float s = z * z;
            float a = t / 5.0f;
            for (int y = 0; y < SCREEN_ROWS; ++y)
                for (int x = 0; x < SCREEN_COLUMNS; ++x) {
                    float px = (x - 40) / s, py = (y - 25) / s;
                    float u = std::cos(a) * px + std::sin(a) * py;
                    float v = std::cos(a) * py - std::sin(a) * px;
                    float f = reference_steps(u, v, s) / 125.0f;
                    ASSERT_EQ(cell(x, y)[2], f) << x << "," << y;
                    ASSERT_EQ(cell(x, y)[0], (1.0f - f) * 0.5f) << x << "," << y;
                }
        }
    });
}

TEST_F(FractalBackdrop, NonFiniteTimeStillPaintsEveryCell) {
    scene_fractal_backdrop(std::nanf(""));
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) ASSERT_EQ(depth(x, y), BACKGROUND_DEPTH);
    EXPECT_EQ(cell(0, 0)[2], 1.0f / 125.0f); // NaN ends the iteration after its first step
}

} // namespace
} // namespace hovetra
