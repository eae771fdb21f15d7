// Newton swirl: known cells in both phases, the centre's closed form and its zero denominators.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

#include <cmath>

namespace hovetra {
namespace {

class NewtonSwirl : public PixelScene {};

struct SwirlCase {
    float t;
    int x, y;
    float r, g, b;
};

TEST_F(NewtonSwirl, KnownCellsInTheWildAndCalmPhases) {
    const SwirlCase cases[] = {
        {86.0f, 10, 10, 0.6804f, 0.6442f, 0.2789f}, // wild: cos(t/6) < 0
        {83.0f, 10, 10, 0.1396f, 0.3489f, 0.1656f}, // calm: lens and rings
    };
    for (const SwirlCase &c : cases) {
        SCOPED_TRACE(c.t);
        clear_frame();
        scene_newton_swirl(c.t);
        EXPECT_NEAR(cell(c.x, c.y)[0], c.r, 1e-4f);
        EXPECT_NEAR(cell(c.x, c.y)[1], c.g, 1e-4f);
        EXPECT_NEAR(cell(c.x, c.y)[2], c.b, 1e-4f);
    }
}

// The centre starts at z = 0, stays there, and shows the unshaded colour of u = v = 0.
void expect_centre_closed_form(float t) {
    double red = (std::cos(t) + 2.0) / 3.0;
    double green = (std::sin(std::sin(t) + 1.0 + std::sin(2.0 * t)) + 2.0) / 3.0;
    double blue = (2.0 - std::sin(t)) / 3.0;
    double ring = 1.0;
    if (std::cos(t / 6.0) >= 0.0) ring = 1.0 / (std::pow(std::cos(5.0 * t), 2) + 1.0);
    const float *c = FrameBuffer + frame_index(40, 25);
    EXPECT_NEAR(c[0], red * ring, 1e-5);
    EXPECT_NEAR(c[1], green * ring, 1e-5);
    EXPECT_NEAR(c[2], blue * ring, 1e-5);
}

TEST_F(NewtonSwirl, CentreCellShowsTheColourOfZero) {
    for (float t : {83.0f, 86.0f, 183.5f}) {
        SCOPED_TRACE(t);
        clear_frame();
        scene_newton_swirl(t);
        expect_centre_closed_form(t);
    }
}

TEST_F(NewtonSwirl, CentreStaysFiniteWhenTheLensDenominatorIsZero) {
    float t = 84.823f; // still calm, and cos(15 t) rounds to exactly -1 in single precision
    ASSERT_EQ(std::cos(15.0f * t), -1.0f);
    ASSERT_GE(std::cos(t / 6.0f), 0.0f);
    scene_newton_swirl(t);
    expect_centre_closed_form(t);
}

TEST_F(NewtonSwirl, StaysInsideTheUnitRangeThroughBothWindows) {
    for (float t = 82.78f; t < 87.98f; t += 0.13f) {
        clear_frame();
        scene_newton_swirl(t);
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int x = 0; x < SCREEN_COLUMNS; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float v = cell(x, y)[ch];
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f)
                        << "t " << t << " cell " << x << "," << y << " = " << v;
                }
    }
    for (float t = 182.1f; t < 185.1f; t += 0.13f) {
        clear_frame();
        scene_newton_swirl(t);
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int x = 0; x < SCREEN_COLUMNS; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float v = cell(x, y)[ch];
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f)
                        << "t " << t << " cell " << x << "," << y << " = " << v;
                }
    }
}

} // namespace
} // namespace hovetra
