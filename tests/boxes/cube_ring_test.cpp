// Cube ring scene: ten columns of cubes 30 from the axis at 36 degree steps, turned as a whole.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class CubeRing : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

int cube_call(int P, int Q) {
    return ((P - 1) * 5 + (Q - 1)) * 12;
}

// Cube (P, Q) is centred at (30 sin theta, 10 (Q - 3), 30 cos theta) before the global turn, half-size 3.
TEST_F(CubeRing, ColumnsStandThirtyFromTheAxis) {
    for (float t : {0.0f, 1.7f}) {
        test::reset_draw_log();
        scene_cube_ring(t);
        ASSERT_EQ(test::TriangleDraws, 600);
        const Matrix3 back = test::transpose(rotation_matrix(t * 0.5f, t * 0.5f, t * 0.5f));
        for (int P = 1; P <= 10; ++P)
            for (int Q = 1; Q <= 5; ++Q) {
                SCOPED_TRACE(::testing::Message() << "t " << t << " cube " << P << "," << Q);
                double theta = 2.0 * M_PI * P / 10.0;
                test::Bounds b = test::logged_bounds(cube_call(P, Q), 12, back);
                EXPECT_NEAR((b.lo.x + b.hi.x) * 0.5f, 30.0 * std::sin(theta), 1e-3);
                EXPECT_NEAR((b.lo.y + b.hi.y) * 0.5f, 10.0 * (Q - 3), 1e-3);
                EXPECT_NEAR((b.lo.z + b.hi.z) * 0.5f, 30.0 * std::cos(theta), 1e-3);
                // every cube faces outwards: its faces are turned by theta about the vertical axis
                EXPECT_NEAR(b.hi.y - b.lo.y, 6.0f, 1e-4f);
                EXPECT_NEAR(b.hi.x - b.lo.x, 6.0 * (std::fabs(std::sin(theta)) + std::fabs(std::cos(theta))),
                            1e-3);
            }
        for (int i = 0; i < 600; ++i) {
            ASSERT_EQ(test::DrawLog[i].r, 0.0f);
            ASSERT_EQ(test::DrawLog[i].g, 1.0f);
            ASSERT_EQ(test::DrawLog[i].b, 1.0f);
        }
    }
}

TEST_F(CubeRing, SetsTheLightButNotTheFocalLength) {
    FocalLength = 64.0f;
    scene_cube_ring(17.0f);
    EXPECT_EQ(FocalLength, 64.0f);
    EXPECT_EQ(LightPosition[0], 200.0f);
    EXPECT_EQ(LightPosition[1], 200.0f);
    EXPECT_EQ(LightPosition[2], 200.0f);
}

// At t = 0 column 10 stands in front: the centre cell shows the front face of cube (10, 3) at z = 33, lit
// from (200, 200, 200) with shade 167^2 / (200^2 + 200^2 + 167^2).
TEST_F(CubeRing, FrameAtTimeZeroShowsTheFrontColumnLit) {
    scene_cube_ring(0.0f);
    test::Cell centre = test::cell_at(40, 25);
    EXPECT_NEAR(centre.depth, 33.0f, 1e-3f);
    const float shade = 167.0f * 167.0f / (200.0f * 200.0f * 2.0f + 167.0f * 167.0f);
    EXPECT_EQ(centre.r, 0.0f);
    EXPECT_NEAR(centre.g, shade, 1e-4f);
    EXPECT_NEAR(centre.b, shade, 1e-4f);
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == BACKGROUND_DEPTH) {
                ASSERT_EQ(c.r, 0.5f);
                ASSERT_EQ(c.g, 0.5f);
                ASSERT_EQ(c.b, 0.5f);
            } else {
                ASSERT_EQ(c.r, 0.0f);
                ASSERT_EQ(c.g, c.b);
            }
        }
    test::Cell corner = test::cell_at(0, 0); // the ring spans about 33 cells each way from the centre
    EXPECT_EQ(corner.depth, BACKGROUND_DEPTH);
}

} // namespace
} // namespace hovetra
