// Picture scroller: the stored picture's format, its sliding offset, depth rules and overlay blend.
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>

namespace hovetra {
namespace {

// The tests assume one picture row of COLUMNS values fills screen columns 12 to 66.
constexpr int COLUMNS = SCROLL_PICTURE_COLUMNS;

// The picture is stored as separate colour planes of SCROLL_PLANE_SIZE floats each, with rows of
// COLUMNS floats inside a plane. For example, plane 1, row 2, column 3 sits at SCROLL_PLANE_SIZE +
// 2 * COLUMNS + 3.
float picture(int plane, int row, int column) {
    return ScrollPicture[plane * SCROLL_PLANE_SIZE + row * COLUMNS + column];
}
// Red is plane 2 and blue is plane 0, so the planes are stored in blue, green, red order.
float red(int row, int column) {
    return picture(2, row, column);
}
float green(int row, int column) {
    return picture(1, row, column);
}
float blue(int row, int column) {
    return picture(0, row, column);
}

// Every cell of the full grid, including rows below the screen, starts black at EMPTY_DEPTH with
// the overlay off. A stray write or a depth test that is too lenient therefore shows up as a
// changed cell.
class PictureScroller : public ::testing::Test {
  protected:
    void SetUp() override {
        OverlayFlag = 0;
        for (int x = 0; x < GRID_COLUMNS; ++x)
            for (int y = 0; y < GRID_ROWS; ++y) {
                set_cell(x, y, 0.0f, 0.0f, 0.0f);
                depth(x, y) = EMPTY_DEPTH;
            }
    }
    // OverlayFlag is global and read by the scroller, so it is cleared after each test as well as
    // before it.
    void TearDown() override { OverlayFlag = 0; }
    // Each frame cell is three consecutive floats, red, green and blue, at offsets 0, 1 and 2.
    static float *cell(int x, int y) { return FrameBuffer + frame_index(x, y); }
    static float &depth(int x, int y) { return DepthBuffer[depth_index(x, y)]; }
    static void set_cell(int x, int y, float r, float g, float b) {
        cell(x, y)[0] = r;
        cell(x, y)[1] = g;
        cell(x, y)[2] = b;
    }
    // Every screen row y shows picture row off + y in columns 12..66.
    static void expect_rows_from(int off) {
        // Stored values run from 0 to 255 and the frame holds them divided by 255. The comparisons
        // are exact, and the depth check proves every cell was written rather than left over.
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int i = 0; i < COLUMNS; ++i) {
                const float *c = cell(12 + i, y);
                ASSERT_EQ(c[0], red(off + y, i) / 255.0f) << "row " << y << " column " << i;
                ASSERT_EQ(c[1], green(off + y, i) / 255.0f) << "row " << y << " column " << i;
                ASSERT_EQ(c[2], blue(off + y, i) / 255.0f) << "row " << y << " column " << i;
                ASSERT_EQ(depth(12 + i, y), PICTURE_DEPTH);
            }
    }
};

// Besides checking the colours, this checks that the floats after COLUMNS * SCROLL_PICTURE_ROWS in
// each plane are all zero padding.
TEST_F(PictureScroller, PictureHoldsWholeValuesIn26ColoursAndZeroPadding) {
    std::set<std::tuple<float, float, float>> colours;
    for (int row = 0; row < SCROLL_PICTURE_ROWS; ++row)
        for (int i = 0; i < COLUMNS; ++i) {
            for (int plane = 0; plane < 3; ++plane) {
                float v = picture(plane, row, i);
                ASSERT_TRUE(v >= 0.0f && v <= 255.0f && v == std::floor(v)) << v;
            }
            colours.insert({red(row, i), green(row, i), blue(row, i)});
        }
    EXPECT_EQ(colours.size(), 26u);
    for (int plane = 0; plane < 3; ++plane)
        for (int k = COLUMNS * SCROLL_PICTURE_ROWS; k < SCROLL_PLANE_SIZE; ++k)
            EXPECT_EQ(ScrollPicture[plane * SCROLL_PLANE_SIZE + k], 0.0f)
                << "plane " << plane << " float " << k;
}

struct OffsetCase {
    float t;
    int off;
};

// The offset is (cos 4t + 1) * 38.5 truncated, so it runs from 0 to 77. SetUp is called again for
// each case because the fixture runs it only once per test.
TEST_F(PictureScroller, SlidesWithCosineOfFourT) {
    const OffsetCase cases[] = {
        {0.0f, 77},               // cos 4t = 1: the last 50 rows, down to row 126
        {3.14159274f / 4.0f, 0},  // cos 4t = -1: the first 50 rows
        {3.14159274f / 8.0f, 38}, // cos 4t = 0: 38.5 truncated
        {1.0f, 13},               // (cos 4 + 1) * 38.5 = 13.33
    };
    for (const OffsetCase &c : cases) {
        SCOPED_TRACE(c.t);
        SetUp();
        draw_picture_scroller(c.t);
        expect_rows_from(c.off);
    }
}

// SetUp between the two draws keeps the infinity case from passing on the NaN draw's output.
TEST_F(PictureScroller, NonFiniteTimeShowsTheTop) {
    draw_picture_scroller(std::numeric_limits<float>::quiet_NaN());
    expect_rows_from(0);
    SetUp();
    draw_picture_scroller(std::numeric_limits<float>::infinity());
    expect_rows_from(0);
}

// Everything starts grey-blue at depth -3, so any cell outside columns 12 to 66 or below the
// screen rows that changes is caught. Both -3 and a depth equal to PICTURE_DEPTH are overwritten.
TEST_F(PictureScroller, LeavesSideColumnsAndNearerCellsAlone) {
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y) {
            set_cell(x, y, 0.25f, 0.5f, 0.75f);
            depth(x, y) = -3.0f;
        }
    depth(20, 10) = 1000.5f;       // nearer than the picture: kept
    depth(21, 10) = PICTURE_DEPTH; // equal: overwritten
    draw_picture_scroller(0.0f);
    for (int y = 0; y < GRID_ROWS; ++y)
        for (int x = 0; x < GRID_COLUMNS; ++x) {
            if (x >= 12 && x <= 66 && y < SCREEN_ROWS) continue;
            ASSERT_EQ(cell(x, y)[0], 0.25f) << x << "," << y;
            ASSERT_EQ(cell(x, y)[2], 0.75f) << x << "," << y;
            ASSERT_EQ(depth(x, y), -3.0f) << x << "," << y;
        }
    EXPECT_EQ(depth(20, 10), 1000.5f);
    EXPECT_EQ(cell(20, 10)[1], 0.5f);
    EXPECT_EQ(depth(21, 10), PICTURE_DEPTH);
    // At t = 0 the offset is 77, so screen row 10 shows picture row 87, and screen column 21 is
    // picture column 9.
    EXPECT_EQ(cell(21, 10)[0], red(77 + 10, 9) / 255.0f);
}

TEST_F(PictureScroller, OverlayBlendsOverLitCellsOnly) {
    // Find a white picture cell in the rows shown at t = 0 (77..126).
    int wx = -1, wy = -1;
    // The `wx < 0` conditions stop both loops at the first white cell found.
    for (int y = 0; y < SCREEN_ROWS && wx < 0; ++y)
        for (int i = 0; i < COLUMNS && wx < 0; ++i)
            if (red(77 + y, i) == 255.0f && green(77 + y, i) == 255.0f && blue(77 + y, i) == 255.0f) {
                wx = 12 + i;
                wy = y;
            }
    ASSERT_GE(wx, 0) << "the lower half of the picture has a white cell";
    // A non-black cell under a white picture cell makes the blend visible. The expected values
    // match 0.7 * old + 0.3 * picture, for example blue 0.7 * 0.5 + 0.3 = 0.65.
    set_cell(wx, wy, 0.0f, 0.0f, 0.5f);
    OverlayFlag = 1;
    draw_picture_scroller(0.0f);
    EXPECT_FLOAT_EQ(cell(wx, wy)[0], 0.3f);
    EXPECT_FLOAT_EQ(cell(wx, wy)[1], 0.3f);
    EXPECT_FLOAT_EQ(cell(wx, wy)[2], 0.65f);
    // Black cells take the picture colour unchanged.
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int i = 0; i < COLUMNS; ++i) {
            if (12 + i == wx && y == wy) continue;
            ASSERT_EQ(cell(12 + i, y)[0], red(77 + y, i) / 255.0f);
        }
}

} // namespace
} // namespace hovetra
