// Cube lattice scene: lattice positions, flicker colours, the bass on the focal length, the light from bins.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class CubeLattice : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

int cube_call(int D, int L, int M) {
    return ((D - 1) * 25 + (L - 1) * 5 + (M - 1)) * 12;
}

// Cube (D, L, M) sits at 10 (3 - D, 3 - L, 3 - M), half-size 10 b with b = 0.1 cos t + 0.3, colour
// (k, 1, 1 - k) with k = cos^2(D L M t): cube (1, 1, 1) at (20, 20, 20) is (cos^2 t, 1, sin^2 t).
TEST_F(CubeLattice, CubesOnTheLatticeFlickerAtTheirOwnRates) {
    const float t = 167.3f;
    scene_cube_lattice(t);
    ASSERT_EQ(test::TriangleDraws, 1500);
    const Matrix3 back = test::transpose(rotation_matrix(t * 0.5f, t * 0.5f, t * 0.5f));
    const double half = 10.0 * (0.1 * std::cos(t) + 0.3);
    struct Case {
        int D, L, M;
    } cases[] = {{1, 1, 1}, {2, 4, 5}, {5, 5, 5}, {3, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.D << "," << c.L << "," << c.M);
        test::Bounds b = test::logged_bounds(cube_call(c.D, c.L, c.M), 12, back);
        EXPECT_NEAR((b.lo.x + b.hi.x) * 0.5, 10.0 * (3 - c.D), 1e-3);
        EXPECT_NEAR((b.lo.y + b.hi.y) * 0.5, 10.0 * (3 - c.L), 1e-3);
        EXPECT_NEAR((b.lo.z + b.hi.z) * 0.5, 10.0 * (3 - c.M), 1e-3);
        EXPECT_NEAR(b.hi.x - b.lo.x, 2.0 * half, 1e-3);
        // the rate D L M times t comes out of single-precision products: allow for their rounding
        double k = std::pow(std::cos(static_cast<double>(c.D * c.L * c.M) * t), 2.0);
        const test::DrawCall &call = test::DrawLog[cube_call(c.D, c.L, c.M)];
        EXPECT_NEAR(call.r, k, 2e-3);
        EXPECT_EQ(call.g, 1.0f);
    }
    EXPECT_NEAR(test::DrawLog[0].r, std::pow(std::cos(t), 2.0), 1e-5);
    EXPECT_NEAR(test::DrawLog[0].b, std::pow(std::sin(t), 2.0), 1e-5);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_NEAR(test::DrawLog[i].r + test::DrawLog[i].b, 1.0f, 1e-6f) << i;
        ASSERT_EQ(test::DrawLog[i].g, 1.0f);
    }
}

TEST_F(CubeLattice, BassSetsTheFocalLengthAndThreeBinsTheLight) {
    struct Case {
        float bin4;
        float focal;
    } cases[] = {{0.0f, 50.0f + 200.0f / 17.0f}, {0.5f, 150.0f}, {1.0f, 250.0f}};
    for (const Case &c : cases) {
        float bins[13] = {};
        bins[4] = c.bin4, bins[10] = 0.1f * c.bin4, bins[11] = 0.5f, bins[12] = c.bin4;
        platform::offline::set_spectrum(bins, 13);
        scene_cube_lattice(168.0f);
        EXPECT_NEAR(FocalLength, c.focal, 1e-4f) << c.bin4;
        EXPECT_FLOAT_EQ(LightPosition[0], 200.0f * bins[10]);
        EXPECT_FLOAT_EQ(LightPosition[1], 100.0f);
        EXPECT_FLOAT_EQ(LightPosition[2], 200.0f * bins[12]);
    }
    platform::offline::set_spectrum_all(0.0f);
    scene_cube_lattice(168.0f);
    EXPECT_EQ(LightPosition[0], 0.0f); // silence: the light at the origin
    EXPECT_EQ(LightPosition[1], 0.0f);
    EXPECT_EQ(LightPosition[2], 0.0f);
}

// On the black screen of its window: uncovered cells stay black and empty; every cube cell is
// (k, 1, 1 - k) times its shade, so red and blue add up to green.
TEST_F(CubeLattice, FrameShowsTheLatticeOnBlack) {
    float bins[13] = {};
    bins[10] = bins[11] = bins[12] = 1.0f; // light at (200, 200, 200)
    platform::offline::set_spectrum(bins, 13);
    scene_cube_lattice(166.5f);
    int covered = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == EMPTY_DEPTH) {
                ASSERT_EQ(c.r + c.g + c.b, 0.0f);
                continue;
            }
            ++covered;
            ASSERT_NEAR(c.r + c.b, c.g, 1e-5f) << x << "," << y;
        }
    EXPECT_GT(covered, 300);
    EXPECT_EQ(test::cell_at(0, 0).depth, EMPTY_DEPTH);
}

} // namespace
} // namespace hovetra
