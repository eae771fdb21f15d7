// The stroke renderer: coverage profile, stroke shapes, off-screen strokes, compositing.
#include "shapes/shapes.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace hovetra {
namespace {

float mask(int x, int y) {
    return CoverageMask[depth_index(x, y)];
}

// Coverage at distance d from a stroke of width w.
float profile(float d, float w) {
    const float u = d / w;
    return 1.0f / (u * u * u * u * u * u + 1.0f);
}

class StrokeMask : public ::testing::Test {
  protected:
    void SetUp() override {
        std::fill(std::begin(CoverageMask), std::end(CoverageMask), 0.0f);
        std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
        ShapeOriginX = ShapeOriginY = 0.0f;
        ShapeScale = 1.0f;
        ShapeLineWidth = 1.0f;
    }
};

TEST_F(StrokeMask, PointStrokeIsADiscWithTheFalloffProfile) {
    draw_shape_line(20, 20, 20, 20);
    EXPECT_EQ(mask(20, 20), 1.0f);
    EXPECT_FLOAT_EQ(mask(21, 20), 0.5f); // at the width
    EXPECT_FLOAT_EQ(mask(20, 19), 0.5f);
    EXPECT_FLOAT_EQ(mask(21, 21), 1.0f / 9.0f);  // distance sqrt(2)
    EXPECT_FLOAT_EQ(mask(18, 20), 1.0f / 65.0f); // twice the width, where the scan stops
    EXPECT_EQ(mask(17, 20), 0.0f);
    EXPECT_EQ(mask(23, 20), 0.0f);
}

TEST_F(StrokeMask, HorizontalStrokeWithRoundedEnds) {
    draw_shape_line(10, 20, 30, 20);
    for (int x = 10; x <= 30; ++x) {
        EXPECT_EQ(mask(x, 20), 1.0f) << x;
        EXPECT_FLOAT_EQ(mask(x, 21), 0.5f) << x;
        EXPECT_FLOAT_EQ(mask(x, 18), 1.0f / 65.0f) << x;
    }
    EXPECT_FLOAT_EQ(mask(9, 20), 0.5f); // beyond the end: distance to the end point
    EXPECT_FLOAT_EQ(mask(31, 21), 1.0f / 9.0f);
}

TEST_F(StrokeMask, VerticalStrokeIsAStraightBar) {
    // Design units mapped by scale and origin: x = 2.5 -> column 15, y from 0 to 17.5 -> rows 5 to 40.
    ShapeScale = 2.0f;
    ShapeOriginX = 10.0f;
    ShapeOriginY = 5.0f;
    ShapeLineWidth = 0.8f;
    draw_shape_line(2.5f, 0.0f, 2.5f, 17.5f);
    const float beside = profile(1.0f, 0.8f);
    for (int y = 5; y <= 40; ++y) {
        EXPECT_EQ(mask(15, y), 1.0f) << y;
        EXPECT_NEAR(mask(16, y), beside, 1e-6f) << y; // every row alike: no smear along the bar
        EXPECT_NEAR(mask(14, y), beside, 1e-6f) << y;
    }
    EXPECT_NEAR(mask(15, 4), beside, 1e-6f); // rounded ends
    EXPECT_NEAR(mask(15, 41), beside, 1e-6f);
    EXPECT_NEAR(mask(16, 41), profile(std::sqrt(2.0f), 0.8f), 1e-6f);
    EXPECT_EQ(mask(15, 2), 0.0f);
}

TEST_F(StrokeMask, DiagonalStrokeMeasuresPerpendicularDistance) {
    draw_shape_line(10, 10, 30, 30);
    EXPECT_NEAR(mask(20, 20), 1.0f, 1e-6f);
    EXPECT_NEAR(mask(21, 20), profile(std::sqrt(0.5f), 1.0f), 1e-5f);
    EXPECT_NEAR(mask(22, 20), profile(std::sqrt(2.0f), 1.0f), 1e-5f);
    EXPECT_NEAR(mask(9, 9), profile(std::sqrt(2.0f), 1.0f), 1e-5f); // past the end point
}

TEST_F(StrokeMask, CrossingStrokesTakeTheMaximum) {
    draw_shape_line(20, 25, 60, 25);
    draw_shape_line(40, 5, 40, 45);
    EXPECT_EQ(mask(40, 25), 1.0f);
    EXPECT_FLOAT_EQ(mask(41, 26), 0.5f); // 0.5 from each stroke, not their sum
    EXPECT_FLOAT_EQ(mask(42, 27), 1.0f / 65.0f);
}

TEST_F(StrokeMask, StrokesOffTheTopOrLeftOnlyReachWithTheirFalloff) {
    draw_shape_line(-30, 10, -10, 10); // wholly left: the rectangle collapses to columns 0..2
    draw_shape_line(10, -20, 30, -20); // wholly above: rows 0..2
    float largest = *std::max_element(std::begin(CoverageMask), std::end(CoverageMask));
    EXPECT_GT(largest, 0.0f);
    EXPECT_LT(largest, 1e-5f);
    for (int y = 0; y < GRID_ROWS; ++y) EXPECT_EQ(mask(3, y), 0.0f) << y;

    draw_shape_line(10, -1, 30, -1); // one row above the screen: row 0 is at the width
    EXPECT_FLOAT_EQ(mask(20, 0), 0.5f);
}

TEST_F(StrokeMask, MarginCellsTakeCoverageAndKeepIt) {
    draw_shape_line(70, 45, 90, 55);
    EXPECT_GT(mask(80, 50), 0.9f);
    EXPECT_GT(mask(80, 48), 0.0f);
    EXPECT_GT(mask(77, 50), 0.0f);
    composite_shape_mask(1, 1, 1);
    EXPECT_GT(mask(80, 50), 0.9f); // never composited, never cleared
    EXPECT_GT(mask(80, 48), 0.0f);
    EXPECT_EQ(mask(79, 49), 0.0f);
    EXPECT_EQ(FrameBuffer[frame_index(80, 50)], 0.0f);
}

TEST_F(StrokeMask, CompositeBlendsByCoverageAndClearsTheMask) {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 1.0f); // a white picture
    draw_shape_line(20, 20, 20, 20);
    composite_shape_mask(1, 0, 0);
    const float *centre = FrameBuffer + frame_index(20, 20);
    EXPECT_EQ(centre[0], 1.0f); // full coverage: exactly the shape colour
    EXPECT_EQ(centre[1], 0.0f);
    EXPECT_EQ(centre[2], 0.0f);
    const float *edge = FrameBuffer + frame_index(21, 20);
    EXPECT_FLOAT_EQ(edge[0], 1.0f);
    EXPECT_FLOAT_EQ(edge[1], 0.5f); // a zero channel darkens the picture under the shape
    EXPECT_EQ(FrameBuffer[frame_index(30, 30) + 1], 1.0f);
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) ASSERT_EQ(mask(x, y), 0.0f);

    float before[GRID_COLUMNS * GRID_ROWS * 3];
    std::copy(std::begin(FrameBuffer), std::end(FrameBuffer), before);
    composite_shape_mask(0, 0, 1); // nothing drawn since: nothing changes
    EXPECT_TRUE(std::equal(std::begin(FrameBuffer), std::end(FrameBuffer), before));
}

TEST_F(StrokeMask, NonFiniteInputStaysInBoundsAndLeavesNoNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        float x1, y1, x2, y2;
        float scale, width;
    };
    const Case cases[] = {
        {"NaN end", nan, 10, 30, 10, 1, 1},          {"NaN both", nan, nan, nan, nan, 1, 1},
        {"+inf x", 10, 10, inf, 10, 1, 1},           {"-inf y", 10, -inf, 10, 10, 1, 1},
        {"inf to -inf", -inf, -inf, inf, inf, 1, 1}, {"huge", -1e30f, 3, 1e30f, 4, 1, 1},
        {"scale NaN", 10, 10, 30, 20, nan, 1},       {"scale inf", 10, 10, 30, 20, inf, 1},
        {"width NaN", 10, 10, 30, 20, 1, nan},       {"width inf", 10, 10, 30, 20, 1, inf},
        {"width 0", 10, 10, 30, 20, 1, 0},           {"width -1", 10, 10, 30, 20, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(CoverageMask), std::end(CoverageMask), 0.0f);
        ShapeScale = c.scale;
        ShapeLineWidth = c.width;
        draw_shape_line(c.x1, c.y1, c.x2, c.y2);
        for (float a : CoverageMask) ASSERT_TRUE(a >= 0.0f && a <= 1.0f) << a;
    }
}

} // namespace
} // namespace hovetra
