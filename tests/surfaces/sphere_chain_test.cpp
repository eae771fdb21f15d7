// Sphere chain: 30 spheres swelling with the bass, the two-centre background and the light's height.
#include "scenes/scenes.h"
#include "tests/surfaces/surface_fixture.h"

#include <cmath>

namespace hovetra::test {
namespace {

using SphereChain = SurfaceScene;

TEST_F(SphereChain, ThirtySpheresOnAClosedChain) {
    const float t = 31.0f;
    scene_sphere_chain(t);
    ASSERT_EQ(SphereDrawCount, 30);
    EXPECT_EQ(TriangleDrawCount, 0);
    EXPECT_EQ(FocalLength, 60.0f);
    const Matrix3 g = rotation_matrix(t, t, t);
    for (int d = 1; d <= 30; ++d) {
        SCOPED_TRACE(::testing::Message() << "sphere " << d);
        const SphereDraw &draw = SphereDraws[d - 1];
        ASSERT_EQ(draw.index, 0);
        const double H = 2 * PI_F * d / 30;
        const Point local = unrotate(g, {draw.sphere.x, draw.sphere.y, draw.sphere.z});
        EXPECT_NEAR(local.x, 30 * std::sin(t - H) * std::cos(2 * t + H), 1e-3);
        EXPECT_NEAR(local.y, 30 * std::cos(t - H), 1e-3);
        EXPECT_NEAR(local.z, 30 * std::sin(t + H), 1e-3);
        EXPECT_NEAR(draw.r, (std::cos(t * 0.5 + 5 * H) + 1) * 0.5, 1e-5);
        EXPECT_NEAR(draw.g, (std::sin(t * 0.5 - 5 * H) + 1) * 0.5, 1e-5);
        EXPECT_EQ(draw.b, 0.0f);
    }
}

// Radius 10 s[5] + 7 cos(5t - H² + s[4]) + 8 + 10 s[8]: 1 to 15 in silence, 20 more with bins 5 and 8 loud.
TEST_F(SphereChain, RadiiSwellWithBinsFiveAndEight) {
    const struct {
        float bin5, bin8;
        double low, high;
    } cases[] = {{0, 0, 1, 15}, {1, 1, 21, 35}, {0.5f, 0, 6, 20}, {0, 0.5f, 6, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "bins " << c.bin5 << ", " << c.bin8);
        float bins[16] = {};
        bins[5] = c.bin5;
        bins[8] = c.bin8;
        platform::offline::set_spectrum(bins, 16);
        reset_draws();
        PassDrawsOn = false;
        scene_sphere_chain(30.5f);
        ASSERT_EQ(SphereDrawCount, 30);
        double low = 1e9, high = -1e9;
        for (int n = 0; n < 30; ++n) {
            low = std::fmin(low, SphereDraws[n].sphere.radius);
            high = std::fmax(high, SphereDraws[n].sphere.radius);
        }
        EXPECT_GE(low, c.low - 1e-4);
        EXPECT_LE(high, c.high + 1e-4);
        EXPECT_GT(high - low, 10); // the cosine term spreads them over most of the range
    }
}

TEST_F(SphereChain, BackgroundBlueStaysBetweenQuarterAndOne) {
    const struct {
        float t, bin5, bin7;
    } cases[] = {{29.9f, 0, 0}, {31.0f, 0.3f, 0.8f}, {32.4f, 1, 1}, {33.1f, 0.6f, 0.1f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        SetUp();
        float bins[16] = {};
        bins[5] = c.bin5;
        bins[7] = c.bin7;
        platform::offline::set_spectrum(bins, 16);
        PassDrawsOn = false;
        scene_sphere_chain(c.t);
        float low = 2, high = -1;
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 50; ++y) {
                const float *cl = cell(x, y);
                ASSERT_EQ(cl[0], 0.0f);
                ASSERT_GE(cl[1], 0.0f);
                ASSERT_LE(cl[1], 1.0f);
                low = std::fmin(low, cl[2]);
                high = std::fmax(high, cl[2]);
            }
        EXPECT_GE(low, 0.25f);
        EXPECT_LE(high, 1.0f);
    }
}

// When cos(s[7]/5 + t) = 0 the two bright centres meet in the middle: the picture depends only on the
// distance from the centre cell. Elsewhere they pull it apart.
TEST_F(SphereChain, CentresMeetWhenTheOrbitCollapses) {
    set_bin(7, 0.5f);
    PassDrawsOn = false;
    const float meet = static_cast<float>(PI_F / 2 - 0.1); // s[7]/5 + t = π/2
    const int ring[][2] = {{43, 25}, {37, 25}, {40, 28}, {40, 22}};
    scene_sphere_chain(meet);
    for (const auto &c : ring)
        EXPECT_NEAR(cell(c[0], c[1])[1], cell(43, 25)[1], 1e-4) << c[0] << ", " << c[1];

    SetUp();
    set_bin(7, 0.5f);
    PassDrawsOn = false;
    scene_sphere_chain(31.0f);
    EXPECT_GT(std::fabs(cell(40, 28)[1] - cell(43, 25)[1]), 1e-2);
    // The two centres sit opposite each other, so the picture is always point-symmetric about (40, 25).
    EXPECT_NEAR(cell(43, 27)[1], cell(37, 23)[1], 1e-4);
}

// The light's height uses b of the last cell, (79, 49), even when that cell was not painted.
TEST_F(SphereChain, LightHeightFollowsLastCellEvenWhenCovered) {
    const float t = 30.2f;
    PassDrawsOn = false;
    scene_sphere_chain(t);
    const float b = cell(79, 49)[1];
    const float light_y = LightPosition[1];
    EXPECT_NEAR(light_y, 10 * std::cos(t * b), 1e-4);

    SetUp();
    DepthBuffer[depth_index(79, 49)] = 0.0f;
    PassDrawsOn = false;
    scene_sphere_chain(t);
    EXPECT_EQ(cell(79, 49)[1], 0.0f); // not painted
    EXPECT_EQ(LightPosition[1], light_y);
    EXPECT_NEAR(LightPosition[0], 100 * std::cos(6.0 * t), 1e-3);
    EXPECT_NEAR(LightPosition[2], 100 * std::sin(6.0 * t), 1e-3);
}

// A whole frame: wall cells keep red 0 and blue in range, sphere cells keep blue 0.
TEST_F(SphereChain, FrameShowsWallAndRedToGreenSpheres) {
    float bins[16] = {};
    bins[4] = 0.3f;
    bins[5] = 0.2f;
    bins[7] = 0.4f;
    bins[8] = 0.1f;
    platform::offline::set_spectrum(bins, 16);
    scene_sphere_chain(31.0f);
    int spheres = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            const float *c = cell(x, y);
            if (depth(x, y) == BACKGROUND_DEPTH) {
                ASSERT_EQ(c[0], 0.0f) << x << ", " << y;
                ASSERT_GE(c[2], 0.25f) << x << ", " << y;
            } else {
                ++spheres;
                ASSERT_GT(depth(x, y), BACKGROUND_DEPTH) << x << ", " << y;
                ASSERT_EQ(c[2], 0.0f) << x << ", " << y;
            }
        }
    EXPECT_GT(spheres, 400);
}

} // namespace
} // namespace hovetra::test
