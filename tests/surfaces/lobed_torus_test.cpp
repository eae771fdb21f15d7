// Lobed torus: quad order and colours, the lobes and tube radii, the signed spectrum bins.
#include "scenes/scenes.h"
#include "tests/surfaces/surface_fixture.h"

#include <cmath>

namespace hovetra::test {
namespace {

double angle(int k) {
    return 2 * PI_F * k / 30 - PI_F;
}

using LobedTorus = SurfaceScene;

// Draw n belongs to quad (i, j) = (n / 60, (n / 2) % 30), slot n % 2.
const TriangleDraw &quad_draw(int i, int j, int slot) {
    return TriangleDraws[(i * 30 + j) * 2 + slot];
}

TEST_F(LobedTorus, DrawsThirtyByThirtyQuadsColouredByRingAndTube) {
    FocalLength = 200.0f;
    const float t = 140.0f;
    scene_lobed_torus(t);
    ASSERT_EQ(TriangleDrawCount, 1800);
    EXPECT_EQ(SphereDrawCount, 0);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            SCOPED_TRACE(::testing::Message() << "quad " << i << ", " << j);
            const TriangleDraw &first = quad_draw(i, j, 0), &second = quad_draw(i, j, 1);
            ASSERT_EQ(first.index, 0);
            ASSERT_EQ(second.index, 1);
            // (A, B, E) then (A, D, B)
            EXPECT_TRUE(same_vertex(first.triangle.v[0], second.triangle.v[0]));
            EXPECT_TRUE(same_vertex(first.triangle.v[1], second.triangle.v[2]));
            if (j < 29) {
                EXPECT_TRUE(same_vertex(quad_draw(i, j + 1, 0).triangle.v[1], first.triangle.v[2]));
            }
            if (i < 29) {
                EXPECT_TRUE(same_vertex(quad_draw(i + 1, j, 0).triangle.v[1], second.triangle.v[1]));
            }
            for (const TriangleDraw *d : {&first, &second}) {
                EXPECT_EQ(d->r, 1.0f);
                EXPECT_NEAR(d->g, (std::cos(t + angle(j + 1)) + 1) * 0.5, 1e-5);
                EXPECT_NEAR(d->b, (std::cos(angle(i + 1)) + 1) * 0.5, 1e-5);
            }
        }
    EXPECT_NEAR(quad_draw(0, 0, 0).b, 0.011, 5e-4); // next to u = -π: red to yellow
    EXPECT_EQ(LightPosition[0], 200.0f);
    EXPECT_EQ(LightPosition[1], 200.0f);
    EXPECT_EQ(LightPosition[2], 200.0f);
    EXPECT_EQ(FocalLength, 200.0f); // inherited, not set
}

// n = floor(2 cos t + 6) lobes; the tube radius at ring angle u is 3 (sin(n u) + cos t + 3).
struct LobeCase {
    float t;
    int lobes;
    double tube_base; // cos t + 3
    double thinnest, thickest;
};

TEST_F(LobedTorus, LobesAndTubeRadiusFollowCosT) {
    const LobeCase cases[] = {
        {0.0f, 8, 4, 9, 15},
        {static_cast<float>(PI_F), 4, 2, 3, 9},
        {static_cast<float>(std::acos(0.9)), 7, 3.9, 8.7, 14.7}, // 2 cos t + 6 = 7.8 is floored
    };
    for (const LobeCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        reset_draws();
        scene_lobed_torus(c.t);
        ASSERT_EQ(TriangleDrawCount, 1800);
        const Matrix3 m = rotation_matrix(0.1f, c.t, 0.1f); // silent bins
        const double ring = 3 * (2 * std::sin(2.0 * c.t) + 7);
        double worst = 0, thinnest = 1e9, thickest = 0;
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 30; ++j) {
                const Point b = unrotate(m, quad_draw(i, j, 0).triangle.v[1]); // B = point(u(i), w(j))
                const double tube = std::hypot(std::hypot(b.x, b.y) - ring, b.z);
                worst = std::fmax(worst, std::fabs(tube - 3 * (std::sin(c.lobes * angle(i)) + c.tube_base)));
                thinnest = std::fmin(thinnest, tube);
                thickest = std::fmax(thickest, tube);
            }
        EXPECT_LT(worst, 1e-3);
        EXPECT_GE(thinnest, c.thinnest - 1e-3);
        EXPECT_LE(thickest, c.thickest + 1e-3);
        EXPECT_LT(thinnest, c.thinnest + 0.1);
        EXPECT_GT(thickest, c.thickest - 0.1);
    }
}

// q(k) = s[k] when s[k] > 0.5, else -s[k]; the frame turns by (q(5) + 0.1, t + q(6), q(9) + 0.1).
TEST_F(LobedTorus, BinsAboveHalfTurnOneWayTheRestTheOther) {
    const struct {
        float bin;
        double q;
    } cases[] = {{0.5f, -0.5}, {0.75f, 0.75}, {0.3f, -0.3}, {0.51f, 0.51}};
    // The first quad at t = 0 (8 lobes, tube base 4, ring 7): B at u = w = -π, E at w(1), A at u(1), w(1).
    const auto local = [](double u, double w) {
        const double rho = std::sin(8 * u) + 4, r = 7 + std::cos(w) * rho;
        return Point{3 * std::cos(u) * r, 3 * std::sin(u) * r, 3 * std::sin(w) * rho};
    };
    const Point a = local(angle(1), angle(1)), b = local(angle(0), angle(0)), e = local(angle(0), angle(1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bin);
        float bins[16] = {};
        bins[5] = bins[6] = bins[9] = c.bin;
        platform::offline::set_spectrum(bins, 16);
        reset_draws();
        PassDrawsOn = false;
        scene_lobed_torus(0.0f);
        ASSERT_EQ(TriangleDrawCount, 1800);
        const Matrix3 m = rotation_matrix(static_cast<float>(c.q + 0.1), static_cast<float>(c.q),
                                          static_cast<float>(c.q + 0.1));
        const Triangle &first = TriangleDraws[0].triangle;
        EXPECT_LT(distance(rotate(m, a), first.v[0]), 1e-3);
        EXPECT_LT(distance(rotate(m, b), first.v[1]), 1e-3);
        EXPECT_LT(distance(rotate(m, e), first.v[2]), 1e-3);
    }
}

// A whole frame over black: red is full in every quad, so no drawn cell has more green or blue than red.
TEST_F(LobedTorus, FrameCellsKeepRedAsTheLargestChannel) {
    float bins[16] = {};
    bins[5] = 0.7f;
    bins[6] = 0.2f;
    bins[9] = 0.6f;
    platform::offline::set_spectrum(bins, 16);
    FocalLength = 200.0f;
    scene_lobed_torus(140.0f);
    int drawn = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            if (depth(x, y) == EMPTY_DEPTH) {
                EXPECT_EQ(cell(x, y)[0], 0.0f);
                continue;
            }
            ++drawn;
            const float *c = cell(x, y);
            EXPECT_GE(c[0], c[1]) << x << ", " << y;
            EXPECT_GE(c[0], c[2]) << x << ", " << y;
        }
    EXPECT_GT(drawn, 300);
}

} // namespace
} // namespace hovetra::test
