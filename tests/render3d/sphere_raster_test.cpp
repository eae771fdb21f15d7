// The sphere renderer: the disc, its depth and shade, reversed ranges, the overlay blend.
#include "raster_fixture.h"

#include <cmath>
#include <limits>

namespace hovetra {
namespace {

using testing::painted;
using testing::painted_count;

void draw_work_sphere(const Sphere &s, float r, float g, float b) {
    SphereList[0] = s;
    draw_sphere(0, r, g, b);
}

void expect_disc(int column, int row, int radius) {
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y) {
            const int dx = x - column, dy = y - row;
            EXPECT_EQ(painted(x, y), dx * dx + dy * dy <= radius * radius) << x << "," << y;
        }
}

class SphereRaster : public testing::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        LightPosition[0] = 0;
        LightPosition[1] = 0;
        LightPosition[2] = 100;
    }
};

TEST_F(SphereRaster, DiscWithBulgeDepthAndShade) {
    draw_work_sphere({0, 0, 0, 10}, 1, 0.5f, 0.25f);
    expect_disc(40, 25, 10); // the rim is included
    EXPECT_EQ(DepthBuffer[depth_index(40, 25)], 10.0f);
    const float *centre = testing::colour_at(40, 25);
    EXPECT_NEAR(centre[0], 1.0f, 1e-6f); // facing the light straight on
    EXPECT_NEAR(centre[1], 0.5f, 1e-6f);
    EXPECT_NEAR(centre[2], 0.25f, 1e-6f);
    EXPECT_EQ(DepthBuffer[depth_index(46, 17)], 0.0f); // on the rim: (6, 8) from the centre
    // Cell (43, 21) is the point (3, 4) of the disc: normal (3, 4, sqrt 75) / 10, lit from (0, 0, 100).
    const float dz = std::sqrt(75.0f);
    EXPECT_NEAR(DepthBuffer[depth_index(43, 21)], dz, 1e-5f);
    const float lx = -3, ly = -4, lz = 100 - dz, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float cosine = (lx * 3 + ly * 4 + lz * dz) / (10 * ll);
    EXPECT_NEAR(testing::colour_at(43, 21)[0], cosine * cosine, 1e-5f);
    EXPECT_EQ(SphereList[0].radius, 10.0f); // the record is not changed
    // Off the centre the normal tilts away from the light: (N . L)^2 below 1.
    const float *side = testing::colour_at(48, 25);
    EXPECT_GT(side[0], 0.0f);
    EXPECT_LT(side[0], 0.9f);
}

TEST_F(SphereRaster, NegativeRadiusDrawsTheSameDisc) {
    draw_work_sphere({3, -2, 5, 7}, 1, 1, 1);
    float first[GRID_COLUMNS * GRID_ROWS * 3];
    std::copy(std::begin(FrameBuffer), std::end(FrameBuffer), first);
    const int cells = painted_count();
    testing::reset_render_state();
    LightPosition[0] = LightPosition[1] = 0;
    LightPosition[2] = 100;
    draw_work_sphere({3, -2, 5, -7}, 1, 1, 1);
    EXPECT_EQ(painted_count(), cells);
    EXPECT_TRUE(std::equal(std::begin(FrameBuffer), std::end(FrameBuffer), first));
}

TEST_F(SphereRaster, BehindTheEyeIsMirroredWithTheAbsoluteRadius) {
    // s = (z + F) / F = -2: centre (5, 3) projects to (-10, -6), radius 4 to -8.
    draw_work_sphere({5, 3, -300, 4}, 1, 1, 1);
    expect_disc(30, 31, 8);
    EXPECT_EQ(DepthBuffer[depth_index(30, 31)], -292.0f);
}

TEST_F(SphereRaster, ZeroRadiusDrawsAtMostTheCentreCell) {
    draw_work_sphere({2, 1, 0, 0}, 1, 1, 1);
    EXPECT_EQ(painted_count(), 1);
    EXPECT_TRUE(painted(42, 24));
    EXPECT_TRUE(std::isfinite(testing::colour_at(42, 24)[0]));
}

TEST_F(SphereRaster, OverlayTintsPaintedCellsAndFillsBlackOnes) {
    OverlayFlag = 1;
    for (int y = 0; y < SCREEN_ROWS; ++y) // a painted wall on the left half only
        for (int x = 0; x < 40; ++x) fill_background_cell(x, y, 0, 0, 1);
    draw_work_sphere({0, 0, 0, 10}, 1, 0, 0);
    const float *centre = testing::colour_at(40, 25); // black before: the full colour
    EXPECT_NEAR(centre[0], 1.0f, 1e-6f);
    EXPECT_EQ(centre[2], 0.0f);
    const float *left = testing::colour_at(39, 25); // over the wall: 30 % of the sphere's colour
    EXPECT_NEAR(left[2], 0.7f, 1e-6f);
    EXPECT_GT(left[0], 0.29f);
    EXPECT_LE(left[0], 0.3f);
}

TEST_F(SphereRaster, NearerSurfaceWins) {
    draw_work_sphere({0, 0, 0, 10}, 1, 0, 0);
    draw_work_sphere({0, 0, -5, 10}, 0, 1, 0); // the same disc, 5 behind
    EXPECT_EQ(testing::colour_at(40, 25)[1], 0.0f);
    EXPECT_EQ(DepthBuffer[depth_index(40, 25)], 10.0f);
}

TEST_F(SphereRaster, NonFiniteInputStaysInBounds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        Sphere s;
        float focal;
        bool draws; // an infinite radius covers the screen at infinite depth
    };
    const Case cases[] = {
        {"NaN x", {nan, 0, 0, 5}, 100, false},        {"NaN z", {0, 0, nan, 5}, 100, false},
        {"NaN radius", {0, 0, 0, nan}, 100, false},   {"+inf x", {inf, 0, 0, 5}, 100, false},
        {"-inf y", {0, -inf, 0, 5}, 100, false},      {"+inf z", {0, 0, inf, 5}, 100, false},
        {"-inf z", {0, 0, -inf, 5}, 100, false},      {"focal 0", {0, 0, 0, 5}, 0, false},
        {"focal NaN", {0, 0, 0, 5}, nan, false},      {"focal inf", {0, 0, 0, 5}, inf, false},
        {"+inf radius", {0, 0, 0, inf}, 100, true},   {"-inf radius", {0, 0, 0, -inf}, 100, true},
        {"huge radius", {0, 0, 0, 1e30f}, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::reset_render_state();
        FocalLength = c.focal;
        draw_work_sphere(c.s, 1, 1, 1);
        EXPECT_EQ(painted_count(), c.draws ? GRID_COLUMNS * GRID_ROWS : 0);
        EXPECT_TRUE(testing::depths_are_numbers());
    }
    testing::reset_render_state();
    draw_sphere(-1, 1, 1, 1); // records outside the list are ignored
    draw_sphere(SPHERE_CAPACITY, 1, 1, 1);
    EXPECT_EQ(painted_count(), 0);
}

} // namespace
} // namespace hovetra
