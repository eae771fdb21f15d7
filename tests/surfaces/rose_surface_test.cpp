// Rose surface: quad order, the two colour modes and their switch, the lobe steps, the bass depth shift.
#include "scenes/scenes.h"
#include "tests/surfaces/surface_fixture.h"

#include <cmath>
#include <vector>

namespace hovetra::test {
namespace {

using RoseSurface = SurfaceScene;

// Draw n of the frame belongs to quad (i, j) = (n / 100 + 1, (n / 2) % 50 + 1), slot n % 2.
const TriangleDraw &quad_draw(int i, int j, int slot) {
    return TriangleDraws[((i - 1) * 50 + (j - 1)) * 2 + slot];
}

TEST_F(RoseSurface, DrawsFiftyByFiftyQuadsThetaOuterPhiInner) {
    scene_rose_surface(6.64f);
    ASSERT_EQ(TriangleDrawCount, 5000);
    EXPECT_EQ(SphereDrawCount, 0);
    for (int n = 0; n < 5000; ++n) ASSERT_EQ(TriangleDraws[n].index, n % 2) << "draw " << n;
    for (int i = 1; i <= 50; ++i)
        for (int j = 1; j <= 50; ++j) {
            SCOPED_TRACE(::testing::Message() << "quad " << i << ", " << j);
            const Triangle &first = quad_draw(i, j, 0).triangle, &second = quad_draw(i, j, 1).triangle;
            EXPECT_TRUE(same_vertex(first.v[0], second.v[0])); // both start at P00
            EXPECT_TRUE(same_vertex(first.v[2], second.v[1])); // and share P11
            EXPECT_EQ(quad_draw(i, j, 0).r, quad_draw(i, j, 1).r);
            EXPECT_EQ(quad_draw(i, j, 0).g, quad_draw(i, j, 1).g);
            EXPECT_EQ(quad_draw(i, j, 0).b, quad_draw(i, j, 1).b);
            if (j < 50) {
                EXPECT_TRUE(same_vertex(quad_draw(i, j + 1, 0).triangle.v[0], first.v[1])); // P01
            }
            if (i < 50) {
                EXPECT_TRUE(same_vertex(quad_draw(i + 1, j, 0).triangle.v[0], second.v[2])); // P10
            }
        }
    EXPECT_EQ(LightPosition[0], 100.0f);
    EXPECT_EQ(LightPosition[1], 100.0f);
    EXPECT_EQ(LightPosition[2], 100.0f);
    EXPECT_EQ(FocalLength, 100.0f); // inherited, not set
}

TEST_F(RoseSurface, SmoothColourCycleWhileCosTOverFiveIsPositive) {
    for (float T : {6.64f, 7.85f, 31.0f}) {
        SCOPED_TRACE(T);
        reset_draws();
        scene_rose_surface(T);
        ASSERT_EQ(TriangleDrawCount, 5000);
        const double r = (std::cos(T) + 1) * 0.5, g = (std::sin(T * 0.5) + 1) * 0.5,
                     b = (std::cos(6.0 * T) + 1) * 0.5;
        for (int n = 0; n < 5000; ++n) {
            ASSERT_NEAR(TriangleDraws[n].r, r, 1e-5) << "draw " << n;
            ASSERT_NEAR(TriangleDraws[n].g, g, 1e-5) << "draw " << n;
            ASSERT_NEAR(TriangleDraws[n].b, b, 1e-5) << "draw " << n;
        }
    }
}

// In the ring pattern every fifth θ band is red where trunc(5T + i) is a multiple of 5; the rest is a
// checkerboard, blue where i and j are both even or both odd.
struct PatternCase {
    float T;
    int red_band; // i % 5 of the red bands
};

TEST_F(RoseSurface, RingPatternMovesOneBandPerFifthOfT) {
    const PatternCase cases[] = {
        {7.86f, 1},  // just past the switch: cos(T/5) turns negative near T = 7.854
        {10.0f, 0},  // 5T = 50
        {10.25f, 4}, // 5T = 51.25
        {10.45f, 3}, // 5T = 52.25
    };
    for (const PatternCase &c : cases) {
        SCOPED_TRACE(c.T);
        reset_draws();
        scene_rose_surface(c.T);
        ASSERT_EQ(TriangleDrawCount, 5000);
        for (int i = 1; i <= 50; ++i)
            for (int j = 1; j <= 50; ++j) {
                const TriangleDraw &d = quad_draw(i, j, 0);
                float expected[3] = {0, 0, 0};
                if (i % 5 == c.red_band)
                    expected[0] = 1;
                else if (i % 2 == j % 2)
                    expected[2] = 1;
                else
                    expected[1] = 1;
                ASSERT_EQ(d.r, expected[0]) << "quad " << i << ", " << j;
                ASSERT_EQ(d.g, expected[1]) << "quad " << i << ", " << j;
                ASSERT_EQ(d.b, expected[2]) << "quad " << i << ", " << j;
            }
    }
}

// p = floor(3 cos(T/20)) lobes around the axis, q = floor(6 sin(T/20)) along it: each drawn P00, rotated
// back into the surface's own frame, lies at distance |30 cos(p θ) cos(q φ)| from the centre.
struct LobeCase {
    float T;
    int p, q;
};

TEST_F(RoseSurface, LobeCountsStepWithTime) {
    const LobeCase cases[] = {
        {6.7f, 2, 1},  {6.9f, 2, 2},   {10.4f, 2, 2},  {10.6f, 2, 3},  {14.5f, 2, 3},
        {14.7f, 2, 4}, {16.7f, 2, 4},  {16.95f, 1, 4}, {19.6f, 1, 4},  {19.8f, 1, 5},
        {24.5f, 1, 5}, {24.75f, 0, 5}, {31.3f, 0, 5},  {31.5f, -1, 5},
    };
    const Point zshift = {0, 0, 40.0 / 17.0}; // silence
    for (const LobeCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "T = " << c.T);
        reset_draws();
        scene_rose_surface(c.T);
        ASSERT_EQ(TriangleDrawCount, 5000);
        const Matrix3 m = rotation_matrix(c.T * 0.5f, c.T, c.T * 0.5f);
        double worst = 0;
        for (int i = 1; i <= 50; ++i)
            for (int j = 1; j <= 50; ++j) {
                const Point local = unrotate(m, quad_draw(i, j, 0).triangle.v[0], zshift);
                const double theta = 2 * PI_F * i / 50 - PI_F, phi = j * PI_F / 51 - PI_F / 2;
                const double rho = std::fabs(30 * std::cos(c.p * theta) * std::cos(c.q * phi));
                worst = std::fmax(worst, std::fabs(std::hypot(local.x, local.y, local.z) - rho));
            }
        EXPECT_LT(worst, 2e-3);
    }
}

// zshift = 40 / (e^4 + 1) with e = 2 - 2 s[4]: the whole surface moves along z and nothing else.
TEST_F(RoseSurface, BassBinFourMovesSurfaceTowardsViewer) {
    scene_rose_surface(6.64f);
    ASSERT_EQ(TriangleDrawCount, 5000);
    std::vector<TriangleDraw> silent(TriangleDraws, TriangleDraws + 5000);
    const struct {
        float bin4;
        double zshift;
    } cases[] = {{0.5f, 20.0}, {1.0f, 40.0}, {0.25f, 40.0 / (1.5 * 1.5 * 1.5 * 1.5 + 1)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bin4);
        set_bin(4, c.bin4);
        reset_draws();
        scene_rose_surface(6.64f);
        ASSERT_EQ(TriangleDrawCount, 5000);
        for (int n = 0; n < 5000; ++n)
            for (int k = 0; k < 3; ++k) {
                const Vector3 a = silent[n].triangle.v[k], b = TriangleDraws[n].triangle.v[k];
                ASSERT_EQ(a.x, b.x);
                ASSERT_EQ(a.y, b.y);
                ASSERT_NEAR(b.z - a.z, c.zshift - 40.0 / 17.0, 1e-4);
            }
    }
}

// Whole frames through the renderer: no drawn cell mixes channels in the pattern, every drawn cell is a
// shade of the cycle colour in the smooth mode, and the corners lie beyond the surface's reach.
TEST_F(RoseSurface, FrameCellsCarryTheQuadColours) {
    float bins[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
    platform::offline::set_spectrum(bins, 8);
    scene_rose_surface(10.0f);
    int drawn = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            if (depth(x, y) == EMPTY_DEPTH) continue;
            ++drawn;
            const float *c = cell(x, y);
            EXPECT_LE((c[0] > 0) + (c[1] > 0) + (c[2] > 0), 1) << x << ", " << y;
        }
    EXPECT_GT(drawn, 300);
    for (int x : {0, 79})
        for (int y : {0, 49}) EXPECT_EQ(depth(x, y), EMPTY_DEPTH) << x << ", " << y;

    SetUp();
    platform::offline::set_spectrum(bins, 8);
    const float T = 6.64f;
    scene_rose_surface(T);
    const double colour[3] = {(std::cos(T) + 1) * 0.5, (std::sin(T * 0.5) + 1) * 0.5,
                              (std::cos(6.0 * T) + 1) * 0.5};
    drawn = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            if (depth(x, y) == EMPTY_DEPTH) continue;
            ++drawn;
            const float *c = cell(x, y);
            const double shade = c[0] / colour[0]; // red is the largest share at this T
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(c[ch], colour[ch] * shade, 1e-5) << x << ", " << y;
        }
    EXPECT_GT(drawn, 300);
}

} // namespace
} // namespace hovetra::test
