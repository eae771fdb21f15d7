// Swinging sources: sources together at the centre, clamping, and writes that ignore depth and overlay.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

#include <cmath>

namespace hovetra {
namespace {

class SwingingSources : public PixelScene {};

// The clamp the expectations assume: anything at or below 0 becomes 0, and anything at or above 1
// becomes 1.
double clamp_unit(double v) {
    return v <= 0.0 ? 0.0 : v >= 1.0 ? 1.0 : v;
}

TEST_F(SwingingSources, SourcesAtTheCentreGiveOneCircularWave) {
    const float t = 3.14159274f / 10.0f; // cos(5t) = 0: both sources at the centre
    scene_swinging_sources(t);
    int dark = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            // The centre column and row use 0.0001 instead of 0, so r is never 0 and slope stays
            // finite at (40, 25).
            double dx = x == 40 ? 0.0001 : x - 40.0, dy = y == 25 ? 0.0001 : y - 25.0;
            double r = std::sqrt(dx * dx + dy * dy);
            double phi = r * 0.5 + 4.0 * t;
            double slope = std::cos(phi) * std::sin(phi) / r; // g1 = g2, so red = -dx (g1 + g2)
            const float *c = cell(x, y);
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            // Blue is cos² φ, so it reaches 0 on rings where cos φ = 0; dark counts the cells near
            // those rings.
            ASSERT_NEAR(c[2], clamp_unit(std::cos(phi) * std::cos(phi)), 1e-4);
            ASSERT_NEAR(c[0], clamp_unit(-dx * slope), 1e-4);
            ASSERT_NEAR(c[1], clamp_unit(-dy * slope), 1e-4);
            if (c[2] < 0.01f) ++dark;
        }
    EXPECT_GT(dark, 10);
}

TEST_F(SwingingSources, EachOffsetPairsWithTheOtherSourcesSlope) {
    const float t = 140.0f;
    scene_swinging_sources(t);
    // The sources sit at ±R (cos ω, sin ω) from the centre, with R = 30 cos(5 t) and ω = 5 t; (x1,
    // y1) and (x2, y2) are the cell's offsets from them.
    double omega = 5.0 * t, R = 30.0 * std::cos(omega);
    for (int probe = 0; probe < 3; ++probe) {
        // Probes (10, 8), (35, 24) and (60, 40); the 2e-3 tolerance allows for rounding
        // differences against this double-precision reference.
        int x = 10 + 25 * probe, y = 8 + 16 * probe;
        double dx = x - 40.0, dy = y - 25.0;
        double x1 = R * std::cos(omega) + dx, y1 = R * std::sin(omega) + dy;
        double x2 = -R * std::cos(omega) + dx, y2 = -R * std::sin(omega) + dy;
        double r1 = std::hypot(x1, y1), r2 = std::hypot(x2, y2);
        double phi1 = r1 * 0.5 + 4.0 * t, phi2 = r2 * 0.5 + 4.0 * t;
        // g1 takes source 1's sine over 2 r1 but source 2's cosine, and red pairs x1 with g2; this
        // test pins down that crossing of the sources.
        double g1 = std::cos(phi2) * std::sin(phi1) / (2.0 * r1);
        double g2 = std::cos(phi1) * std::sin(phi2) / (2.0 * r2);
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        EXPECT_NEAR(cell(x, y)[0], clamp_unit(-x1 * g2 - x2 * g1), 2e-3);
        EXPECT_NEAR(cell(x, y)[1], clamp_unit(-y1 * g2 - y2 * g1), 2e-3);
        EXPECT_NEAR(cell(x, y)[2], clamp_unit(std::cos(phi1) * std::cos(phi2)), 2e-3);
    }
}

TEST_F(SwingingSources, NegativeWaveProductsAreClampedToBlack) {
    scene_swinging_sources(140.0f);
    // Counts the channels clamped at each end; every value must land in [0, 1].
    int zero = 0, one = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                float v = cell(x, y)[ch];
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
                zero += v == 0.0f;
                one += v == 1.0f;
            }
    EXPECT_GT(zero, 500); // blue alone is negative on about half the screen
    EXPECT_GT(one, 0);    // the slope mix overshoots near the sources
}

TEST_F(SwingingSources, OverwritesEveryCellWhateverDepthAndOverlay) {
    scene_swinging_sources(140.0f);
    // Snapshot of a plain frame. The second draw must reproduce it exactly over grey cells at
    // depth 5000 with overlay on, so the scene neither tests nor writes depth and never blends.
    float clean[SCREEN_COLUMNS][SCREEN_ROWS][3];
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int ch = 0; ch < 3; ++ch) clean[x][y][ch] = cell(x, y)[ch];

    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            set_cell(x, y, 0.5f, 0.5f, 0.5f);
            depth(x, y) = 5000.0f;
        }
    OverlayFlag = 1;
    scene_swinging_sources(140.0f);
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            ASSERT_EQ(depth(x, y), 5000.0f);
            for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(cell(x, y)[ch], clean[x][y][ch]);
        }
}

} // namespace
} // namespace hovetra
