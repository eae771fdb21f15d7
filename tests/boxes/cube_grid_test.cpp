// Cube grid scene: fifty cubes on their grid points, 600 cyan triangles, the grey wall around them.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class CubeGrid : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

// First logged call of cube (P, Q): P outer, Q inner, twelve triangles each.
int cube_call(int P, int Q) {
    return ((P - 1) * 5 + (Q - 1)) * 12;
}

TEST_F(CubeGrid, DrawsSixHundredCyanTrianglesAndSetsOnlyTheLight) {
    FocalLength = 77.0f; // not the scene's to set: it inherits the start-up 100
    scene_cube_grid(1.3f);
    EXPECT_EQ(test::TriangleDraws, 600);
    EXPECT_EQ(test::SphereDraws, 0);
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(test::DrawLog[i].r, 0.0f) << i;
        ASSERT_EQ(test::DrawLog[i].g, 1.0f) << i;
        ASSERT_EQ(test::DrawLog[i].b, 1.0f) << i;
    }
    EXPECT_EQ(FocalLength, 77.0f);
    EXPECT_EQ(LightPosition[0], 200.0f);
    EXPECT_EQ(LightPosition[1], 200.0f);
    EXPECT_EQ(LightPosition[2], 200.0f);
}

// Each cube is a 8.8 box around (10 (P - 4), 10 (Q - 3), 0), turned by the global rotation G.
TEST_F(CubeGrid, CubesSitOnTheirGridPointsTurnedAsAWhole) {
    for (float t : {0.0f, 2.0f}) {
        test::reset_draw_log();
        scene_cube_grid(t);
        const Matrix3 G = rotation_matrix(t * 0.25f, t * 0.25f, t * 0.25f);
        const Matrix3 back = test::transpose(G);
        for (int P = 1; P <= 10; ++P)
            for (int Q = 1; Q <= 5; ++Q) {
                SCOPED_TRACE(::testing::Message() << "t " << t << " cube " << P << "," << Q);
                test::Bounds b = test::logged_bounds(cube_call(P, Q), 12, back);
                Vector3 centre = {10.0f * (P - 4), 10.0f * (Q - 3), 0.0f};
                EXPECT_NEAR((b.lo.x + b.hi.x) * 0.5f, centre.x, 2e-4f);
                EXPECT_NEAR((b.lo.y + b.hi.y) * 0.5f, centre.y, 2e-4f);
                EXPECT_NEAR((b.lo.z + b.hi.z) * 0.5f, centre.z, 2e-4f);
                for (int i = cube_call(P, Q); i < cube_call(P, Q) + 12; ++i)
                    for (const Vector3 &v : test::DrawLog[i].tri.v) {
                        Vector3 p = transform_point(back, v);
                        float corner = std::sqrt((p.x - centre.x) * (p.x - centre.x) +
                                                 (p.y - centre.y) * (p.y - centre.y) + p.z * p.z);
                        ASSERT_NEAR(corner, 4.4f * std::sqrt(3.0f), 2e-4f);
                    }
            }
    }
}

// At t = 0 the global turn is the identity and cube (P, Q) is turned by rotation_matrix(0, P, Q) alone.
TEST_F(CubeGrid, AtTimeZeroCubesTurnByTheirColumnAndRow) {
    scene_cube_grid(0.0f);
    for (auto [P, Q] : {std::pair{4, 3}, std::pair{2, 5}, std::pair{10, 1}}) {
        const Matrix3 R = rotation_matrix(0.0f, static_cast<float>(P), static_cast<float>(Q));
        const Triangle &drawn = test::DrawLog[cube_call(P, Q)].tri; // cube triangle 1
        for (int k = 0; k < 3; ++k) {
            Vector3 v = TriangleList[1].v[k];
            Vector3 want = add3(transform_point(R, {4.4f * v.x, 4.4f * v.y, 4.4f * v.z}),
                                {10.0f * (P - 4), 10.0f * (Q - 3), 0.0f});
            EXPECT_NEAR(drawn.v[k].x, want.x, 1e-5f);
            EXPECT_NEAR(drawn.v[k].y, want.y, 1e-5f);
            EXPECT_NEAR(drawn.v[k].z, want.z, 1e-5f);
        }
    }
}

TEST_F(CubeGrid, FrameAtTimeZeroShowsCyanCubesOnGrey) {
    scene_cube_grid(0.0f);
    int covered = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == BACKGROUND_DEPTH) {
                ASSERT_EQ(c.r, 0.5f);
                ASSERT_EQ(c.g, 0.5f);
                ASSERT_EQ(c.b, 0.5f);
            } else {
                ++covered;
                ASSERT_GT(c.depth, -7.7f) << x << "," << y; // no cube reaches further back
                ASSERT_EQ(c.r, 0.0f);
                ASSERT_EQ(c.g, c.b);
            }
        }
    EXPECT_GT(covered, 400);
    test::Cell centre = test::cell_at(40, 25); // cube (4, 3) sits on the origin
    EXPECT_GE(centre.depth, 4.4f);
    EXPECT_LE(centre.depth, 4.4f * std::sqrt(3.0f));
    EXPECT_GT(centre.g, 0.0f);
}

} // namespace
} // namespace hovetra
