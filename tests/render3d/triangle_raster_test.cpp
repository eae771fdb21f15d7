// The triangle rasterizer: coverage, the nudge, depth ties, the overlay blend, windings and the margin.
#include "raster_fixture.h"

#include <cmath>
#include <limits>

namespace hovetra {
namespace {

using testing::column_range;
using testing::painted;
using testing::painted_columns;
using testing::painted_count;
using testing::RenderTest;

void draw_work_triangle(const Triangle &t, float r, float g, float b) {
    TriangleList[0] = t;
    draw_triangle(0, r, g, b);
}

const Triangle APEX_UP = {{{-10, -10, 0}, {10, -10, 0}, {0, 10, 5}}};

using TriangleRaster = RenderTest;

TEST_F(TriangleRaster, WorkedTriangleCoversTheExpectedCells) {
    draw_work_triangle(APEX_UP, 1, 1, 1);
    EXPECT_EQ(painted_columns(33), column_range(31, 49));
    EXPECT_EQ(painted_columns(34), column_range(31, 49));
    EXPECT_EQ(painted_columns(16), std::vector<int>{40});
    EXPECT_EQ(painted_columns(15), std::vector<int>{40});
    EXPECT_TRUE(painted_columns(14).empty()); // the apex projects to Y = 10.5
    // Depth interpolates the model z: 0 along the base, 5 at the apex.
    EXPECT_NEAR(DepthBuffer[depth_index(40, 15)], 5.0f * 20.0f / 20.5f, 0.01f);
    EXPECT_NEAR(DepthBuffer[depth_index(31, 34)], 5.0f * 1.0f / 20.5f, 0.01f); // projected (-9, -9)
}

TEST_F(TriangleRaster, EveryVertexOrderCoversTheSameCells) {
    // Starting at the apex puts vertex 0 on the centre column: its X is guarded from 0 to 0.0001.
    const Vector3 a = APEX_UP.v[0], b = APEX_UP.v[1], c = APEX_UP.v[2];
    const Triangle orders[] = {{{a, b, c}}, {{b, c, a}}, {{c, a, b}}, {{c, b, a}}};
    for (const Triangle &t : orders) {
        testing::reset_render_state();
        draw_work_triangle(t, 1, 1, 1);
        EXPECT_EQ(painted_columns(34), column_range(31, 49));
        EXPECT_EQ(painted_columns(24), column_range(36, 44));
        EXPECT_EQ(painted_columns(15), std::vector<int>{40});
    }
}

TEST_F(TriangleRaster, NudgeIsWrittenBackIntoTheRecord) {
    struct Case {
        Vector3 before, after;
    };
    const Case cases[] = {
        {{-10, -10, 0}, {-10, -9.999f, 0}}, // x = y
        {{3, 1, 3}, {3, 1, 3.002f}},        // x = z
        {{2, 2, 2}, {2, 2.001f, 2.002f}},   // both, each compared with the original x
        {{4, 5, 6}, {4, 5, 6}},             // nothing equal
    };
    for (const Case &c : cases) {
        TriangleList[0] = {{c.before, {20, 0, 1}, {0, 20, 1}}};
        draw_triangle(0, 1, 1, 1);
        const Vector3 v = TriangleList[0].v[0];
        EXPECT_EQ(v.x, c.after.x);
        EXPECT_EQ(v.y, c.after.y);
        EXPECT_EQ(v.z, c.after.z);
    }
    EXPECT_EQ(TriangleList[0].v[1].z, 1.0f); // other vertices only change where they are equal
}

TEST_F(TriangleRaster, ShadeIsTheSquaredCosineToTheLight) {
    LightPosition[0] = 0;
    LightPosition[1] = 0;
    LightPosition[2] = 100;
    draw_work_triangle({{{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}}}, 0.5f, 1, 0.25f);
    const float *centre = testing::colour_at(40, 25); // right under the light: cosine 1
    EXPECT_NEAR(centre[0], 0.5f, 1e-5f);
    EXPECT_NEAR(centre[1], 1.0f, 1e-5f);
    EXPECT_NEAR(centre[2], 0.25f, 1e-5f);
    // At projected (10, 0) the light arrives at cos = 100 / sqrt(100^2 + 10^2).
    const float cosine = 100.0f / std::sqrt(10100.0f);
    EXPECT_NEAR(testing::colour_at(50, 25)[1], cosine * cosine, 1e-5f);
}

TEST_F(TriangleRaster, EqualDepthTiesWithAndWithoutOverlay) {
    LightPosition[0] = 0;
    LightPosition[1] = 0;
    LightPosition[2] = 100;
    const Triangle flat = {{{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}}};
    draw_work_triangle(flat, 1, 0, 0);
    draw_work_triangle(flat, 0, 1, 0);
    EXPECT_NEAR(testing::colour_at(40, 25)[0], 0.0f, 1e-6f); // the later triangle wins the tie
    EXPECT_NEAR(testing::colour_at(40, 25)[1], 1.0f, 1e-5f);

    testing::reset_render_state();
    LightPosition[0] = 0;
    LightPosition[1] = 0;
    LightPosition[2] = 100;
    OverlayFlag = 1;
    draw_work_triangle(flat, 1, 0, 0);
    EXPECT_NEAR(testing::colour_at(40, 25)[0], 1.0f, 1e-5f); // black cell: the full colour
    draw_work_triangle(flat, 0, 1, 0);
    EXPECT_NEAR(testing::colour_at(40, 25)[0], 0.7f, 1e-5f); // painted cell: 30 % of the new colour
    EXPECT_NEAR(testing::colour_at(40, 25)[1], 0.3f, 1e-5f);
    EXPECT_NEAR(testing::colour_at(40, 25)[2], 0.0f, 1e-6f);
}

TEST_F(TriangleRaster, NearerWinsAndFartherIsHidden) {
    draw_work_triangle({{{-20, -20, 10}, {20, -20, 10}, {0, 20, 10}}}, 1, 0, 0);
    draw_work_triangle({{{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}}}, 0, 1, 0);
    EXPECT_EQ(testing::colour_at(40, 25)[1], 0.0f);
    EXPECT_EQ(DepthBuffer[depth_index(40, 25)], 10.0f);
}

TEST_F(TriangleRaster, OppositeWindingsShadeAlike) {
    const Triangle face = {{{-15, -5, 3}, {12, -14, -4}, {4, 18, 6}}};
    const Triangle reversed = {{face.v[0], face.v[2], face.v[1]}};
    draw_work_triangle(face, 1, 1, 1);
    float first[GRID_COLUMNS * GRID_ROWS * 3];
    std::copy(std::begin(FrameBuffer), std::end(FrameBuffer), first);
    const int cells = painted_count();
    testing::reset_render_state();
    draw_work_triangle(reversed, 1, 1, 1);
    EXPECT_EQ(painted_count(), cells);
    for (int i = 0; i < GRID_COLUMNS * GRID_ROWS * 3; ++i) ASSERT_NEAR(FrameBuffer[i], first[i], 1e-5f) << i;
    EXPECT_GT(cells, 100);
}

TEST_F(TriangleRaster, MarginColumnAndRowAreWritten) {
    draw_work_triangle({{{30, -30, 0}, {45, -30, 0}, {45, -20, 0}}}, 1, 1, 1);
    EXPECT_TRUE(painted(80, 50)); // projected (40, -25)
    EXPECT_TRUE(painted(79, 49));
}

TEST_F(TriangleRaster, OffScreenAndCollapsedTriangles) {
    draw_work_triangle({{{-60, 0, 0}, {-50, 0, 0}, {-55, 10, 0}}}, 1, 1, 1); // clamps to column 0
    EXPECT_EQ(painted_count(), 0);
    draw_work_triangle({{{-10, -10, -100}, {10, -10, -100}, {0, 10, -100}}}, 1, 1, 1); // z = -F: the centre
    EXPECT_LE(painted_count(), 1);
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y)
            if (x != 40 || y != 25) {
                EXPECT_FALSE(painted(x, y)) << x << "," << y;
            }
}

TEST_F(TriangleRaster, BehindTheEyeIsMirroredThroughTheCentre) {
    // s = (z + F) / F = -1 at z = -200: the apex-up triangle appears apex down.
    draw_work_triangle({{{-10, -10, -200}, {10, -10, -200}, {0, 10, -200}}}, 1, 1, 1);
    EXPECT_EQ(painted_columns(35), std::vector<int>{40}); // projected apex (0, -10)
    EXPECT_EQ(painted_columns(16), column_range(31, 49)); // just under the projected base at Y = 10
}

TEST_F(TriangleRaster, NonFiniteInputDrawsNothingAndStaysInBounds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        Triangle t;
        float focal;
    };
    // Each case projects at least one vertex to an infinite or NaN position.
    const Case cases[] = {
        {"NaN x", {{{nan, -10, 0}, {10, -10, 0}, {0, 10, 5}}}, 100},
        {"NaN y", {{{-10, -10, 0}, {10, nan, 0}, {0, 10, 5}}}, 100},
        {"NaN z", {{{-10, -10, 0}, {10, -10, 0}, {0, 10, nan}}}, 100},
        {"+inf x", {{{inf, -10, 0}, {10, -10, 0}, {0, 10, 5}}}, 100},
        {"-inf y", {{{-10, -10, 0}, {10, -inf, 0}, {0, 10, 5}}}, 100},
        {"+inf z", {{{-10, -10, 0}, {10, -10, 0}, {0, 10, inf}}}, 100},
        {"-inf z", {{{-10, -10, -inf}, {10, -10, 0}, {0, 10, 5}}}, 100},
        {"overflowing", {{{-1e30f, -1e30f, 1e30f}, {1e30f, -1e30f, 0}, {0, 1e30f, -1e30f}}}, 100},
        {"focal 0", {{{-10, -10, 0}, {10, -10, 0}, {0, 10, 5}}}, 0},
        {"focal NaN", {{{-10, -10, 0}, {10, -10, 0}, {0, 10, 5}}}, nan},
        {"focal inf", {{{-10, -10, 0}, {10, -10, 0}, {0, 10, 5}}}, inf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::reset_render_state();
        FocalLength = c.focal;
        draw_work_triangle(c.t, 1, 1, 1);
        EXPECT_EQ(painted_count(), 0);
        EXPECT_TRUE(testing::depths_are_numbers());
    }
    testing::reset_render_state();
    draw_triangle(-1, 1, 1, 1); // slots outside the list are ignored
    draw_triangle(TRIANGLE_CAPACITY, 1, 1, 1);
    EXPECT_EQ(painted_count(), 0);
}

TEST_F(TriangleRaster, HugeFiniteTriangleFillsEveryCellMarginIncluded) {
    draw_work_triangle({{{-1e6f, -1e6f, 0}, {1e6f, -1e6f, 0}, {0, 1e6f, 0}}}, 1, 1, 1);
    EXPECT_EQ(painted_count(), GRID_COLUMNS * GRID_ROWS);
}

// An edge pointing at the screen centre makes the set-up value D1 cancel out; the weights must still
// give exactly the cells inside the triangle (in single precision they scatter).
TEST_F(TriangleRaster, EdgePointingAtTheCentreStillFillsTheTriangle) {
    const float slope = 32.0f / 105.0f;  // no cell lies exactly on the radial edge
    draw_work_triangle({{{10.5f, 3.2f, 0}, {31.5f, 9.6f, 0}, {31.5f, 3.2f, 0}}}, 1, 1, 1);
    int expected = 0;
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y) {
            const double px = x - 40, py = 25 - y;
            const bool inside = px >= 10.5 && px <= 31.5 && py >= 3.2 && py <= px * slope;
            expected += inside;
            EXPECT_EQ(painted(x, y), inside) << "cell " << x << ", " << y;
        }
    EXPECT_EQ(painted_count(), expected);
    EXPECT_GT(expected, 50);
}

} // namespace
} // namespace hovetra
