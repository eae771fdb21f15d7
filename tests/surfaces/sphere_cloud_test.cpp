// Sphere cloud: 900 spheres on tilted elliptic rings, the banded background and the light's height.
#include "scenes/scenes.h"
#include "tests/surfaces/surface_fixture.h"

#include <cmath>

namespace hovetra::test {
namespace {

using SphereCloud = SurfaceScene;

// The background level of cell (x, y), 0.5 to 1.
double level(int x, int y, double t, const float *s) {
    return (std::cos(std::cos(x / 3.0 + 3 * t + s[10]) + (5 * t + 2 * s[9] + y * 0.25)) + 3) * 0.25;
}

TEST_F(SphereCloud, NineHundredSpheresOnEllipticRings) {
    const float t = 24.0f;
    scene_sphere_cloud(t);
    ASSERT_EQ(SphereDrawCount, 900);
    EXPECT_EQ(TriangleDrawCount, 0);
    EXPECT_EQ(FocalLength, 60.0f);
    const Matrix3 g = rotation_matrix(t, t, t);
    for (int d = 1; d <= 30; ++d)
        for (int e = 1; e <= 30; ++e) {
            SCOPED_TRACE(::testing::Message() << "sphere " << d << ", " << e);
            const SphereDraw &draw = SphereDraws[(d - 1) * 30 + (e - 1)];
            ASSERT_EQ(draw.index, 0);
            const double F = 2 * PI_F * d / 30, A = 2 * PI_F * e / 30;
            // Ring D sits at height 30 sin(t + F) on an ellipse with half-axes 30 cos(2t + F) and 30.
            const Point local = unrotate(g, {draw.sphere.x, draw.sphere.y, draw.sphere.z});
            EXPECT_NEAR(local.z, 30 * std::sin(t + F), 1e-3);
            EXPECT_NEAR(local.x, 30 * std::cos(2 * t + F) * std::sin(t + A), 1e-3);
            EXPECT_NEAR(local.y, -30 * std::cos(t + A), 1e-3);
            EXPECT_NEAR(draw.sphere.radius, 2 * std::cos(t + F * A) + 3, 2e-4);
            EXPECT_EQ(draw.r, 0.0f);
            EXPECT_EQ(draw.g, 1.0f);
            EXPECT_NEAR(draw.b, (std::cos(t * 0.5 + 5 * F) + 1) * 0.5, 1e-5);
        }
    // The last sphere has F = A = 2π: radius 2 cos(t + 4π²) + 3.
    EXPECT_NEAR(SphereDraws[899].sphere.radius, 2 * std::cos(t + 4 * PI_F * PI_F) + 3, 2e-4);
}

TEST_F(SphereCloud, SilentBinsFiveAndSixLeaveABlackWall) {
    set_bin(9, 0.7f); // moves the bands but has no colour of its own
    PassDrawsOn = false;
    scene_sphere_cloud(25.0f);
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            ASSERT_EQ(depth(x, y), BACKGROUND_DEPTH) << x << ", " << y;
            ASSERT_EQ(cell(x, y)[0], 0.0f);
            ASSERT_EQ(cell(x, y)[1], 0.0f);
            ASSERT_EQ(cell(x, y)[2], 0.0f);
        }
}

// The light's height takes the level of the last cell, (79, 49), even when something nearer kept the
// wall from painting that cell.
TEST_F(SphereCloud, LightHeightFollowsLastCellLevelEvenWhenCovered) {
    float bins[16] = {};
    bins[5] = 0.5f;
    bins[9] = 0.3f;
    bins[10] = 0.9f;
    platform::offline::set_spectrum(bins, 16);
    DepthBuffer[depth_index(79, 49)] = 5.0f;
    FrameBuffer[frame_index(79, 49) + 1] = 0.25f;
    PassDrawsOn = false;
    const float t = 23.5f;
    scene_sphere_cloud(t);
    EXPECT_EQ(depth(79, 49), 5.0f);
    EXPECT_EQ(cell(79, 49)[0], 0.0f);
    EXPECT_EQ(cell(79, 49)[1], 0.25f);
    EXPECT_NEAR(LightPosition[0], 100 * std::cos(6.0 * t), 1e-3);
    EXPECT_NEAR(LightPosition[1], 10 * std::cos(t * level(79, 49, t, bins)), 1e-3);
    EXPECT_NEAR(LightPosition[2], 100 * std::sin(6.0 * t), 1e-3);
    EXPECT_NEAR(cell(78, 49)[0], 0.5 * level(78, 49, t, bins), 1e-5);
}

// A whole frame: wall cells hold (s[5], 0, s[6]) times their level, sphere cells have no red.
TEST_F(SphereCloud, FrameShowsWallAndGreenToCyanSpheres) {
    float bins[16] = {};
    bins[5] = 0.8f;
    bins[6] = 0.4f;
    bins[9] = 0.3f;
    bins[10] = 0.6f;
    platform::offline::set_spectrum(bins, 16);
    const float t = 24.5f;
    scene_sphere_cloud(t);
    int spheres = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            const float *c = cell(x, y);
            if (depth(x, y) == BACKGROUND_DEPTH) {
                const double l = level(x, y, t, bins);
                ASSERT_NEAR(c[0], 0.8 * l, 1e-5) << x << ", " << y;
                ASSERT_EQ(c[1], 0.0f) << x << ", " << y;
                ASSERT_NEAR(c[2], 0.4 * l, 1e-5) << x << ", " << y;
            } else {
                ++spheres;
                ASSERT_GT(depth(x, y), BACKGROUND_DEPTH) << x << ", " << y;
                ASSERT_EQ(c[0], 0.0f) << x << ", " << y;
                ASSERT_GE(c[1], c[2]) << x << ", " << y; // green 1, blue at most 1
            }
        }
    EXPECT_GT(spheres, 200);
    EXPECT_EQ(depth(0, 0), BACKGROUND_DEPTH); // the cloud leaves the top left corner to the wall
    EXPECT_EQ(depth(40, 25) > BACKGROUND_DEPTH, true);
}

} // namespace
} // namespace hovetra::test
