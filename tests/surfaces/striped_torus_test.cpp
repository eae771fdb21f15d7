// Striped torus: quad order, the band colours by bin 5, the shape and the order of its two rotations.
#include "scenes/scenes.h"
#include "tests/surfaces/surface_fixture.h"

#include <cmath>

namespace hovetra::test {
namespace {

double angle(int k) {
    return 2 * PI_F * k / 50 - PI_F;
}

using StripedTorus = SurfaceScene;

// Draw n belongs to quad (i, j) = (n / 100, (n / 2) % 50), slot n % 2.
const TriangleDraw &quad_draw(int i, int j, int slot) {
    return TriangleDraws[(i * 50 + j) * 2 + slot];
}

// Even bands (s[5], 1, 1), odd bands (1, 1, s[5]): cyan and yellow in silence, white when loud.
TEST_F(StripedTorus, BandsAlternateCyanAndYellowAndWhitenWithBinFive) {
    FocalLength = 200.0f;
    for (float bin5 : {0.0f, 1.0f, 0.3f}) {
        SCOPED_TRACE(bin5);
        set_bin(5, bin5);
        reset_draws();
        PassDrawsOn = false;
        scene_striped_torus(160.0f);
        ASSERT_EQ(TriangleDrawCount, 5000);
        EXPECT_EQ(SphereDrawCount, 0);
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j)
                for (int slot = 0; slot < 2; ++slot) {
                    const TriangleDraw &d = quad_draw(i, j, slot);
                    ASSERT_EQ(d.index, slot);
                    ASSERT_EQ(d.r, i % 2 ? 1.0f : bin5) << "band " << i;
                    ASSERT_EQ(d.g, 1.0f) << "band " << i;
                    ASSERT_EQ(d.b, i % 2 ? bin5 : 1.0f) << "band " << i;
                }
    }
    EXPECT_EQ(LightPosition[0], 200.0f);
    EXPECT_EQ(LightPosition[1], 200.0f);
    EXPECT_EQ(LightPosition[2], 200.0f);
    EXPECT_EQ(FocalLength, 200.0f); // inherited, not set
}

// At t = 0 both rotations are the identity: every vertex lies on the torus of major radius 21 and tube
// radius 9 around the z axis, and the slots hold (P11, P00, P01) and (P11, P10, P00).
TEST_F(StripedTorus, AtTimeZeroLiesFlatAroundTheOrigin) {
    scene_striped_torus(0.0f);
    ASSERT_EQ(TriangleDrawCount, 5000);
    const auto local = [](int i, int j) {
        const double r = 3 * std::cos(angle(j)) + 7;
        return Point{3 * std::cos(angle(i)) * r, 3 * std::sin(angle(i)) * r, 9 * std::sin(angle(j))};
    };
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) {
            SCOPED_TRACE(::testing::Message() << "quad " << i << ", " << j);
            const Triangle &first = quad_draw(i, j, 0).triangle, &second = quad_draw(i, j, 1).triangle;
            EXPECT_LT(distance(local(i + 1, j + 1), first.v[0]), 1e-4);
            EXPECT_LT(distance(local(i, j), first.v[1]), 1e-4);
            EXPECT_LT(distance(local(i, j + 1), first.v[2]), 1e-4);
            EXPECT_TRUE(same_vertex(second.v[0], first.v[0]));
            EXPECT_LT(distance(local(i + 1, j), second.v[1]), 1e-4);
            EXPECT_TRUE(same_vertex(second.v[2], first.v[1]));
        }
}

// The spin about the torus axis comes first, then the tumble: P00 of the first quad, (-12, 0, 0) locally,
// is drawn at tumble · spin · (-12, 0, 0).
TEST_F(StripedTorus, SpinsAboutItsAxisBeforeTumbling) {
    for (float t : {0.7f, 158.0f}) {
        SCOPED_TRACE(t);
        reset_draws();
        PassDrawsOn = false;
        scene_striped_torus(t);
        ASSERT_EQ(TriangleDrawCount, 5000);
        const Point spun = rotate(rotation_matrix(0, 0, 3 * t), {-12, 0, 0});
        EXPECT_LT(distance(rotate(rotation_matrix(t, t, t), spun), TriangleDraws[0].triangle.v[1]), 1e-3);
    }
}

// A whole frame on black in silence: every drawn cell is a shade of cyan (0, 1, 1) or of yellow (1, 1, 0),
// both show in many cells, and the corners stay beyond the torus' reach.
TEST_F(StripedTorus, FrameShowsOnlyCyanAndYellowInSilence) {
    FocalLength = 200.0f;
    scene_striped_torus(160.0f);
    int cyan = 0, yellow = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            const float *c = cell(x, y);
            if (depth(x, y) == EMPTY_DEPTH) {
                ASSERT_EQ(c[0] + c[1] + c[2], 0.0f) << x << ", " << y;
                continue;
            }
            if (c[0] == 0.0f && c[1] == c[2] && c[1] > 0.0f)
                ++cyan;
            else if (c[2] == 0.0f && c[0] == c[1] && c[0] > 0.0f)
                ++yellow;
            else
                EXPECT_EQ(c[0] + c[1] + c[2], 0.0f) << x << ", " << y; // unlit: shade 0
        }
    EXPECT_GT(cyan, 300);
    EXPECT_GT(yellow, 300);
    for (int x : {0, 79})
        for (int y : {0, 49}) EXPECT_EQ(depth(x, y), EMPTY_DEPTH) << x << ", " << y;
}

} // namespace
} // namespace hovetra::test
