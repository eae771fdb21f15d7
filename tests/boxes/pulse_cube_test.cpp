// Pulse cube scene: the body, the throbbing front and back boxes, the three bars, in their fixed order.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class PulseCube : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

Matrix3 unturn(float t) {
    return test::transpose(rotation_matrix(0.5f * std::cos(2.0f * t), t, 0.5f * std::cos(6.0f * t)));
}

// Bounds of box b (0 body, 1 front, 2 back, 3 lower bar, 4 upper front bar, 5 upper back bar), local frame.
test::Bounds box_bounds(int box, float t) {
    const Matrix3 back = unturn(t);
    test::Bounds b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int j = 0; j < 12; ++j)
        for (const Vector3 &v : test::DrawLog[6 * j + box].tri.v) {
            Vector3 p = transform_point(back, v);
            b.lo = {std::fmin(b.lo.x, p.x), std::fmin(b.lo.y, p.y), std::fmin(b.lo.z, p.z)};
            b.hi = {std::fmax(b.hi.x, p.x), std::fmax(b.hi.y, p.y), std::fmax(b.hi.z, p.z)};
        }
    return b;
}

void expect_box(const test::Bounds &b, Vector3 lo, Vector3 hi) {
    EXPECT_NEAR(b.lo.x, lo.x, 1e-3f);
    EXPECT_NEAR(b.lo.y, lo.y, 1e-3f);
    EXPECT_NEAR(b.lo.z, lo.z, 1e-3f);
    EXPECT_NEAR(b.hi.x, hi.x, 1e-3f);
    EXPECT_NEAR(b.hi.y, hi.y, 1e-3f);
    EXPECT_NEAR(b.hi.z, hi.z, 1e-3f);
}

TEST_F(PulseCube, SixBoxesPerCubeTriangleInTableOrder) {
    scene_pulse_cube(84.0f);
    ASSERT_EQ(test::TriangleDraws, 72);
    const float colours[6][3] = {{1, 1, 1},          {0, 1, 1},          {1, 0.2f, 0.2f},
                                 {0.1f, 0.3f, 0.1f}, {0.1f, 0.3f, 0.1f}, {0.1f, 0.3f, 0.1f}};
    for (int i = 0; i < 72; ++i) {
        ASSERT_EQ(test::DrawLog[i].r, colours[i % 6][0]) << i;
        ASSERT_EQ(test::DrawLog[i].g, colours[i % 6][1]) << i;
        ASSERT_EQ(test::DrawLog[i].b, colours[i % 6][2]) << i;
    }
    EXPECT_EQ(FocalLength, 100.0f);
    EXPECT_EQ(LightPosition[0], 200.0f);
}

// Silence: front and back boxes of half-size 8 E centred at z = +-24; the body 20; the bars 48 long.
TEST_F(PulseCube, BoxesAtSilence) {
    for (float t : {83.0f, 85.17f}) {
        test::reset_frame_state();
        scene_pulse_cube(t);
        double E = 1.25 * (std::cos(30.0 * t) + 10.0) / 11.0;
        ASSERT_GE(E, 1.25 * 9.0 / 11.0 - 1e-6);
        float h = static_cast<float>(8.0 * E);
        SCOPED_TRACE(t);
        expect_box(box_bounds(0, t), {-20, -20, -20}, {20, 20, 20});
        expect_box(box_bounds(1, t), {-h, -h, 24 - h}, {h, h, 24 + h});
        expect_box(box_bounds(2, t), {-h, -h, -24 - h}, {h, h, -24 + h});
        expect_box(box_bounds(3, t), {-24, -13, -17}, {24, -3, 17});
        expect_box(box_bounds(4, t), {-24, 3, 3}, {24, 13, 13});
        expect_box(box_bounds(5, t), {-24, 3, -13}, {24, 13, -3});
    }
}

// Bins 5, 6 and 7 swell the front and back boxes along x, y and z.
TEST_F(PulseCube, MusicSwellsTheFrontAndBackBoxes) {
    float bins[8] = {0, 0, 0, 0, 0, 1.0f, 0.5f, 2.0f};
    platform::offline::set_spectrum(bins, 8);
    const float t = 86.0f;
    scene_pulse_cube(t);
    double E = 1.25 * (std::cos(30.0 * t) + 10.0) / 11.0;
    float hx = static_cast<float>(9.0 * E), hy = static_cast<float>(8.5 * E),
          hz = static_cast<float>(10.0 * E);
    expect_box(box_bounds(1, t), {-hx, -hy, 30 - hz}, {hx, hy, 30 + hz});
    expect_box(box_bounds(2, t), {-hx, -hy, -30 - hz}, {hx, hy, -30 + hz});
    expect_box(box_bounds(0, t), {-20, -20, -20}, {20, 20, 20});
}

// The white body fills the middle of the screen, over the wall the pixel scene leaves at -900.
TEST_F(PulseCube, FrameShowsTheBodyInTheMiddle) {
    fill_background(0.0f, 0.0f, 0.4f);
    scene_pulse_cube(83.5f);
    test::Cell centre = test::cell_at(40, 25);
    EXPECT_GT(centre.depth, 0.0f);
    bool body = centre.r == centre.g && centre.g == centre.b; // white times the shade
    bool front = centre.r == 0.0f && centre.g == centre.b;    // cyan box in front of it
    bool bar = std::fabs(centre.r * 3.0f - centre.g) < 1e-5f && centre.r == centre.b; // green bar
    EXPECT_TRUE(body || front || bar);
    EXPECT_EQ(test::cell_at(0, 0).depth, BACKGROUND_DEPTH); // 48-wide bars end well inside the screen
    EXPECT_EQ(test::cell_at(0, 0).b, 0.4f);
}

} // namespace
} // namespace hovetra
