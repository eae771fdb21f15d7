// Sphere orbit scene: the breathing ring and boxes, sphere colours and sides, the pole of B, the swirl wall.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class SphereOrbit : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

Matrix3 unturn(float t) {
    return test::transpose(rotation_matrix(t / 5.0f, 2.0f * t, t));
}

// Swirl wall colour of cell (x, y), worked in double straight from the formulas.
void swirl(double t, int x, int y, double out[3]) {
    double d = std::cos(3 * t) + 2, e = std::cos(5 * t) + 2, f = std::sin(7 * t) + 2;
    double g = std::sqrt(d * d + e * e + f * f);
    double hx = 10 * std::cos(2 * t), hy = 10 * std::sin(4 * t), w = std::cos(10 * t);
    double m = (x - 40) / 5.0, n = (y - 25) / 5.0;
    double r1 = std::hypot(m - hx, n - hy) / 5;
    double o = 1 / (r1 * r1 + 1) * (2 * w) + 1;
    double B1 = std::cos(m * o + 9 * t), ny = n * o, C1 = std::sin(3 * t + ny), mx = m * o;
    double r2 = std::hypot(mx, ny);
    double u = ((std::cos(1 / (r2 * r2 + 1)) + 1) * 0.5) * ((C1 * B1 + 1) * 0.5);
    double D1 = std::cos(mx * u), V1 = std::sin(ny * u);
    double r3 = std::hypot(mx - hx, ny - hy) / 10;
    double level = ((V1 * D1 + 1) * 0.5) / (r3 * r3 + 1);
    out[0] = d / g * level, out[1] = e / g * level, out[2] = f / g * level;
}

// At sin 2t = 0 the ring has radius 1, the spheres 0.2, and the boxes' centres sit 15.5 from the middle.
// Odd spheres are green at +20 sin t, even ones cyan at -20 sin t.
TEST_F(SphereOrbit, RingAndBoxesAtRest) {
    for (float t : {0.0f, static_cast<float>(M_PI / 2)}) {
        test::reset_frame_state();
        scene_sphere_orbit(t);
        ASSERT_EQ(test::SphereDraws, 10);
        ASSERT_EQ(test::TriangleDraws, 24);
        const Matrix3 back = unturn(t);
        for (int a = 1; a <= 10; ++a) {
            SCOPED_TRACE(::testing::Message() << "t " << t << " sphere " << a);
            const test::DrawCall &call = test::DrawLog[a - 1];
            ASSERT_TRUE(call.sphere);
            Vector3 p = transform_point(back, {call.ball.x, call.ball.y, call.ball.z});
            double phi = 3.0 * t + 2.0 * M_PI * a / 10.0;
            EXPECT_NEAR(p.x, std::cos(phi), 1e-4);
            EXPECT_NEAR(p.y, std::sin(phi), 1e-4);
            EXPECT_NEAR(p.z, (a % 2 ? 20.0 : -20.0) * std::sin(t), 1e-4);
            EXPECT_NEAR(call.ball.radius, 0.2f, 1e-5f);
            EXPECT_EQ(call.r, 0.0f);
            EXPECT_EQ(call.g, 1.0f);
            EXPECT_EQ(call.b, a % 2 ? 0.0f : 1.0f);
        }
        test::Bounds red = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}}, blue = red;
        for (int i = 10; i < 34; ++i) {
            const test::DrawCall &call = test::DrawLog[i];
            ASSERT_FALSE(call.sphere);
            bool is_red = (i - 10) % 2 == 0; // per cube triangle: red box, then blue box
            ASSERT_EQ(call.r, is_red ? 1.0f : 0.0f);
            ASSERT_EQ(call.b, is_red ? 0.0f : 1.0f);
            test::Bounds &b = is_red ? red : blue;
            for (const Vector3 &v : call.tri.v) {
                Vector3 p = transform_point(back, v);
                b.lo = {std::fmin(b.lo.x, p.x), std::fmin(b.lo.y, p.y), std::fmin(b.lo.z, p.z)};
                b.hi = {std::fmax(b.hi.x, p.x), std::fmax(b.hi.y, p.y), std::fmax(b.hi.z, p.z)};
            }
        }
        EXPECT_NEAR(red.lo.z, 0.5f, 1e-3f);
        EXPECT_NEAR(red.hi.z, 30.5f, 1e-3f);
        EXPECT_NEAR(red.hi.x, 10.0f, 1e-3f);
        EXPECT_NEAR(blue.lo.z, -30.5f, 1e-3f);
        EXPECT_NEAR(blue.hi.z, -0.5f, 1e-3f);
        EXPECT_EQ(FocalLength, 200.0f);
    }
}

// Where 10 sin 2t + 1 lies between 0 and 20/21, B is negative: the radius B/5 is negative and the ring is
// mirrored through the middle.
TEST_F(SphereOrbit, NegativeBreathingMirrorsTheRing) {
    const float t = static_cast<float>((M_PI + std::asin(0.05)) / 2.0); // sin 2t = -0.05: B = 21 - 40
    scene_sphere_orbit(t);
    const double B = 21.0 - 20.0 / (10.0 * std::sin(2.0 * t) + 1.0);
    ASSERT_NEAR(B, -19.0, 1e-3);
    const test::DrawCall &first = test::DrawLog[0];
    EXPECT_NEAR(first.ball.radius, B / 5.0, 1e-3);
    Vector3 p = transform_point(unturn(t), {first.ball.x, first.ball.y, first.ball.z});
    double phi = 3.0 * t + 2.0 * M_PI / 10.0;
    EXPECT_NEAR(p.x, std::cos(phi) * B, 1e-2);
    EXPECT_NEAR(p.y, std::sin(phi) * B, 1e-2);
}

// Near the pole of B the ring and boxes fly far out and the spheres grow huge (radius B/5, either sign). The
// times below are those of the window whose divisor 10 sin 2t + 1 comes closest to 0 (about 1e-5, B up to
// 2e6); the frame is still drawn with finite coordinates.
TEST_F(SphereOrbit, NearThePoleEverythingStaysFinite) {
    for (float t : {97.3392868f, 99.0102539f, 100.480881f}) {
        SCOPED_TRACE(t);
        test::reset_frame_state();
        scene_sphere_orbit(t);
        ASSERT_EQ(test::DrawCount, 34);
        const double B = 21.0 - 20.0 / (10.0f * fsin(2.0f * t) + 1.0f);
        EXPECT_GT(std::fabs(B), 5e5);
        EXPECT_NEAR(test::DrawLog[0].ball.radius, B / 5.0, std::fabs(B) * 1e-6);
        for (int i = 0; i < 34; ++i) {
            const test::DrawCall &c = test::DrawLog[i];
            if (c.sphere) {
                ASSERT_TRUE(std::isfinite(c.ball.radius)) << i;
                ASSERT_TRUE(std::isfinite(c.ball.x) && std::isfinite(c.ball.y) && std::isfinite(c.ball.z))
                    << i;
            } else {
                for (const Vector3 &v : c.tri.v)
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
            }
        }
    }
}

// At t = 0 the light sits at (50, 0, 0); the centre cell shows the red box's front face at z = 30.5 with
// shade 30.5^2 / (50^2 + 30.5^2); uncovered corners show the swirl.
TEST_F(SphereOrbit, FrameAtTimeZero) {
    scene_sphere_orbit(0.0f);
    EXPECT_NEAR(LightPosition[0], 50.0f, 1e-5f);
    EXPECT_NEAR(LightPosition[1], 0.0f, 1e-5f);
    EXPECT_NEAR(LightPosition[2], 0.0f, 1e-5f);
    test::Cell centre = test::cell_at(40, 25);
    EXPECT_NEAR(centre.depth, 30.5f, 1e-3f);
    EXPECT_NEAR(centre.r, 930.25f / 3430.25f, 1e-4f);
    EXPECT_EQ(centre.g, 0.0f);
    EXPECT_EQ(centre.b, 0.0f);
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{79, 0}, std::pair{0, 49}, std::pair{79, 49}, std::pair{5, 30}}) {
        test::Cell c = test::cell_at(x, y);
        ASSERT_EQ(c.depth, BACKGROUND_DEPTH) << x << "," << y;
        double want[3];
        swirl(0.0, x, y, want);
        EXPECT_NEAR(c.r, want[0], 1e-4) << x << "," << y;
        EXPECT_NEAR(c.g, want[1], 1e-4);
        EXPECT_NEAR(c.b, want[2], 1e-4);
    }
}

TEST_F(SphereOrbit, SwirlWallFollowsTheClock) {
    const float t = 101.37f;
    scene_sphere_orbit(t);
    int checked = 0;
    for (int x = 0; x < 80; x += 3)
        for (int y = 0; y < 50; y += 3) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth != BACKGROUND_DEPTH) continue;
            double want[3];
            swirl(t, x, y, want);
            ASSERT_NEAR(c.r, want[0], 2e-3) << x << "," << y;
            ASSERT_NEAR(c.g, want[1], 2e-3);
            ASSERT_NEAR(c.b, want[2], 2e-3);
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

} // namespace
} // namespace hovetra
