// The hi-res renderer: doubling written back, the 2x2 product fold, the clear and the margin.
#include "raster_fixture.h"

#include <limits>

namespace hovetra {
namespace {

float *hires_cell(int x, int y) {
    return HiResFrame + (x * HIRES_ROWS + y) * 3;
}
bool hires_painted(int x, int y) {
    return HiResDepth[x * HIRES_ROWS + y] != EMPTY_DEPTH;
}

std::vector<int> hires_painted_columns(int y) {
    std::vector<int> columns;
    for (int x = 0; x < HIRES_COLUMNS; ++x)
        if (hires_painted(x, y)) columns.push_back(x);
    return columns;
}

int hires_painted_count() {
    int n = 0;
    for (int x = 0; x < HIRES_COLUMNS; ++x)
        for (int y = 0; y < HIRES_ROWS; ++y) n += hires_painted(x, y);
    return n;
}

using HiRes = testing::RenderTest;
using testing::column_range;

TEST_F(HiRes, BackgroundAloneFoldsToItsColour) {
    fill_background_hires(1, 1, 1);
    EXPECT_EQ(HiResDepth[0], BACKGROUND_DEPTH);
    resolve_hires();
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(testing::colour_at(x, y)[ch], 1.0f) << x << "," << y;
    for (int x = 0; x < 160; ++x) // cleared for the next frame
        for (int y = 0; y < 100; ++y) {
            ASSERT_EQ(HiResDepth[x * HIRES_ROWS + y], EMPTY_DEPTH);
            ASSERT_EQ(hires_cell(x, y)[0], 0.0f);
        }
}

TEST_F(HiRes, FoldIsTheProductOfTheFourSubCells) {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.5f); // overwritten whatever it held
    fill_background_hires(1, 1, 1);
    for (int dx = 0; dx < 2; ++dx) // block (10, 20): four sub-cells of (0, 0.5, 0.5)
        for (int dy = 0; dy < 2; ++dy) {
            float *cell = hires_cell(20 + dx, 40 + dy);
            cell[0] = 0.0f;
            cell[1] = cell[2] = 0.5f;
        }
    float *lone = hires_cell(31, 11); // block (15, 5): one empty sub-cell
    lone[0] = lone[1] = lone[2] = 0.0f;
    resolve_hires();
    EXPECT_EQ(testing::colour_at(10, 20)[0], 0.0f);
    EXPECT_EQ(testing::colour_at(10, 20)[1], 1.0f / 16.0f);
    EXPECT_EQ(testing::colour_at(10, 20)[2], 1.0f / 16.0f);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(testing::colour_at(15, 5)[ch], 0.0f);
    EXPECT_EQ(testing::colour_at(16, 5)[0], 1.0f);

    resolve_hires(); // nothing drawn, no background: every block folds to black
    EXPECT_EQ(testing::colour_at(16, 5)[0], 0.0f);
}

TEST_F(HiRes, TriangleIsDoubledBeforeProjection) {
    const Triangle corner = {{{-6, -4, 3}, {6, -4, 3}, {-6, 4, 3}}};
    FocalLength = 6; // doubled z = 6 gives the scale (6 + 6) / 6 = 2, so X = 4x and Y = 4y
    TriangleList[0] = corner;
    draw_triangle_hires(0, 1, 1, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(TriangleList[0].v[k].x, 2 * corner.v[k].x);
        EXPECT_EQ(TriangleList[0].v[k].y, 2 * corner.v[k].y);
        EXPECT_EQ(TriangleList[0].v[k].z, 6.0f);
    }
    EXPECT_EQ(hires_painted_columns(50), column_range(56, 80)); // Y = 0: X from -24 to 0
    EXPECT_EQ(hires_painted_columns(42), column_range(56, 68)); // Y = 8: X from -24 to -12
    EXPECT_EQ(HiResDepth[60 * HIRES_ROWS + 50], 6.0f);          // the doubled z
    EXPECT_EQ(testing::painted_count(), 0);                     // the normal grids are untouched
}

TEST_F(HiRes, SecondDrawOfAnUndoubledSlotIsTwiceAsLargeAgain) {
    TriangleList[0] = {{{-6, -4, 0}, {6, -4, 0}, {-6, 4, 0}}};
    draw_triangle_hires(0, 1, 1, 1);
    EXPECT_EQ(hires_painted_columns(50), column_range(68, 80)); // Y = 0: X from -12 to 0
    const int once = hires_painted_count();
    resolve_hires();
    draw_triangle_hires(0, 1, 1, 1);
    EXPECT_EQ(TriangleList[0].v[0].x, -24.0f);
    EXPECT_EQ(hires_painted_columns(50), column_range(56, 80)); // X from -24 to 0
    EXPECT_GT(hires_painted_count(), 3 * once);                 // four times the area
}

TEST_F(HiRes, OverlayFlagIsIgnored) {
    OverlayFlag = 1;
    LightPosition[0] = LightPosition[1] = 0;
    LightPosition[2] = 100;
    fill_background_hires(0, 0, 1);
    TriangleList[0] = {{{-6, -4, 0}, {6, -4, 0}, {-6, 4, 0}}};
    draw_triangle_hires(0, 1, 0, 0);
    const float *cell = hires_cell(78, 50);
    EXPECT_GT(cell[0], 0.99f); // the full colour, not 30 % of it over the background
    EXPECT_EQ(cell[2], 0.0f);
}

TEST_F(HiRes, SphereIsDoubledAndDrawnAtHalfCellScale) {
    LightPosition[0] = LightPosition[1] = 0;
    LightPosition[2] = 100;
    FocalLength = 5; // doubled z = 5 gives the scale 2: centre (4, -8), radius 20
    SphereList[0] = {1, -2, 2.5f, 5};
    draw_sphere_hires(0, 1, 1, 1);
    EXPECT_EQ(SphereList[0].x, 2.0f);
    EXPECT_EQ(SphereList[0].y, -4.0f);
    EXPECT_EQ(SphereList[0].z, 5.0f);
    EXPECT_EQ(SphereList[0].radius, 10.0f);
    for (int x = 0; x < HIRES_COLUMNS; ++x) // disc of radius 20 around hi-res column 84, row 58
        for (int y = 0; y < HIRES_ROWS; ++y) {
            const int dx = x - 84, dy = y - 58;
            ASSERT_EQ(hires_painted(x, y), dx * dx + dy * dy <= 400) << x << "," << y;
        }
    EXPECT_EQ(HiResDepth[84 * HIRES_ROWS + 58], 25.0f);
    // Lit from the hi-res point (4, -8, 25), not doubled: normal (0, 0, 1), light vector (-4, 8, 75).
    EXPECT_NEAR(hires_cell(84, 58)[0], 5625.0f / 5705.0f, 1e-6f);
    EXPECT_EQ(testing::painted_count(), 0);
}

TEST_F(HiRes, BackgroundFillsOnlyEmptyOrBackgroundCells) {
    TriangleList[0] = {{{-6, -4, 0}, {6, -4, 0}, {-6, 4, 0}}};
    draw_triangle_hires(0, 1, 0, 0);
    fill_background_hires(0, 0, 1);
    EXPECT_GT(hires_cell(70, 50)[0], 0.0f); // drawn: kept
    EXPECT_EQ(hires_cell(70, 50)[2], 0.0f);
    EXPECT_EQ(hires_cell(5, 5)[2], 1.0f);
    fill_background_hires(0, 1, 0); // a second fill repaints the wall left at -900
    EXPECT_EQ(hires_cell(5, 5)[1], 1.0f);
    EXPECT_EQ(hires_cell(70, 50)[1], 0.0f);
}

TEST_F(HiRes, MarginKeepsWhatWasDrawnAfterTheResolve) {
    TriangleList[0] = {{{30, -30, 0}, {45, -30, 0}, {45, -20, 0}}}; // doubled: reaches (80, -50)
    draw_triangle_hires(0, 1, 1, 1);
    EXPECT_TRUE(hires_painted(160, 100));
    EXPECT_TRUE(hires_painted(159, 99));
    resolve_hires();
    EXPECT_TRUE(hires_painted(160, 100));
    EXPECT_TRUE(hires_painted(160, 98));
    EXPECT_FALSE(hires_painted(159, 99));
    EXPECT_GT(hires_cell(160, 100)[0], 0.0f);
}

TEST_F(HiRes, NonFiniteInputStaysInBounds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Triangle triangles[] = {
        {{{nan, -10, 0}, {10, -10, 0}, {0, 10, 5}}},
        {{{-10, -10, 0}, {10, inf, 0}, {0, 10, 5}}},
        {{{-10, -10, 0}, {10, -10, 0}, {0, 10, -inf}}},
        {{{-2e38f, -2e38f, 0}, {2e38f, -2e38f, 0}, {0, 2e38f, 0}}}, // doubling overflows to infinity
    };
    for (const Triangle &t : triangles) {
        testing::reset_render_state();
        TriangleList[0] = t;
        draw_triangle_hires(0, 1, 1, 1);
        EXPECT_EQ(hires_painted_count(), 0);
        EXPECT_TRUE(testing::depths_are_numbers());
    }
    // Huge but finite after doubling: it covers the whole grid, margin included, and nothing beyond.
    testing::reset_render_state();
    TriangleList[0] = {{{-1e38f, -1e38f, 0}, {1e38f, -1e38f, 0}, {0, 1e38f, 0}}};
    draw_triangle_hires(0, 1, 1, 1);
    EXPECT_EQ(hires_painted_count(), HIRES_COLUMNS * HIRES_ROWS);
    EXPECT_TRUE(testing::depths_are_numbers());
    const Sphere spheres[] = {
        {nan, 0, 0, 5}, {0, -inf, 0, 5}, {0, 0, inf, 5}, {0, 0, 0, nan}, {3e38f, 0, 0, 5}};
    for (const Sphere &s : spheres) {
        testing::reset_render_state();
        SphereList[0] = s;
        draw_sphere_hires(0, 1, 1, 1);
        EXPECT_EQ(hires_painted_count(), 0);
        EXPECT_TRUE(testing::depths_are_numbers());
    }
    testing::reset_render_state();
    draw_triangle_hires(TRIANGLE_CAPACITY, 1, 1, 1); // outside the lists: ignored
    draw_sphere_hires(-1, 1, 1, 1);
    EXPECT_EQ(hires_painted_count(), 0);
}

} // namespace
} // namespace hovetra
