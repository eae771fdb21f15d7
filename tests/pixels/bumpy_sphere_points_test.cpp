// Bumpy sphere of points: the turned light, the black backdrop, point colours by depth, margin landings.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

#include <cmath>

namespace hovetra {
namespace {

class BumpySpherePoints : public PixelScene {};

// The colour a point of depth N gets: (1, 1 - h, 0) with h = (N + 41) / 41 * 0.5, at most 1.
float green_at_depth(float N) {
    float h = (N + 41.0f) / 41.0f * 0.5f;
    return 1.0f - (h > 1.0f ? 1.0f : h);
}

TEST_F(BumpySpherePoints, SetsFocalLengthAndTurnsTheLight) {
    FocalLength = 100.0f;
    scene_bumpy_sphere_points(170.0f);
    EXPECT_EQ(FocalLength, 41.0f);
    EXPECT_NEAR(LightPosition[0], 26.12f, 0.01f);
    EXPECT_NEAR(LightPosition[1], 32.97f, 0.01f);
    EXPECT_NEAR(LightPosition[2], 27.03f, 0.01f);
}

TEST_F(BumpySpherePoints, PointsOverABlackBackdropColouredByDepth) {
    scene_bumpy_sphere_points(170.0f);
    int points = 0, backdrop = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            const float *c = cell(x, y);
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            if (depth(x, y) == BACKGROUND_DEPTH) {
                ASSERT_TRUE(c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f);
                ++backdrop;
                continue;
            }
            ASSERT_GE(depth(x, y), -40.0f); // the sphere's radius is at most 40
            ASSERT_LE(depth(x, y), 40.0f);
            ASSERT_EQ(c[0], 1.0f);
            ASSERT_EQ(c[1], green_at_depth(depth(x, y))); // the nearest point of the cell wins
            ASSERT_EQ(c[2], 0.0f);
            ++points;
        }
    EXPECT_GT(points, 300);
    EXPECT_GT(backdrop, 1000);
}

TEST_F(BumpySpherePoints, BackdropKeepsNearerCellsAndDimsLitOnesUnderOverlay) {
    set_cell(0, 0, 0.5f, 0.25f, 1.0f); // a lit cell the sphere does not reach
    set_cell(1, 0, 0.5f, 0.25f, 1.0f);
    depth(1, 0) = 50.0f; // nearer than the backdrop and than any point
    OverlayFlag = 1;
    scene_bumpy_sphere_points(170.0f);
    EXPECT_EQ(depth(0, 0), BACKGROUND_DEPTH);
    EXPECT_FLOAT_EQ(cell(0, 0)[0], 0.35f);
    EXPECT_FLOAT_EQ(cell(0, 0)[1], 0.175f);
    EXPECT_FLOAT_EQ(cell(0, 0)[2], 0.7f);
    EXPECT_EQ(depth(1, 0), 50.0f);
    EXPECT_EQ(cell(1, 0)[0], 0.5f);
}

TEST_F(BumpySpherePoints, OverlayBlendsPointsThatLandOnLitCells) {
    scene_bumpy_sphere_points(170.0f);
    float plain[SCREEN_COLUMNS][SCREEN_ROWS];
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) plain[x][y] = cell(x, y)[1];
    clear_frame();
    OverlayFlag = 1;
    scene_bumpy_sphere_points(170.0f);
    int blended = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            if (depth(x, y) == BACKGROUND_DEPTH) continue;
            ASSERT_FLOAT_EQ(cell(x, y)[0], 1.0f); // 0.3 + 0.7 of red 1
            blended += cell(x, y)[1] != plain[x][y];
        }
    EXPECT_GT(blended, 10); // cells hit by several points keep 70 % of the earlier ones
}

struct MarginCase {
    float t;
    int x, y;
};

TEST_F(BumpySpherePoints, PointsExactlyOnTheFarBoundsLandInTheMargin) {
    const MarginCase cases[] = {
        {12.637f, 33, SCREEN_ROWS},    // Q exactly 50
        {15.708f, SCREEN_COLUMNS, 25}, // P exactly 80
    };
    for (const MarginCase &c : cases) {
        SCOPED_TRACE(c.t);
        clear_frame();
        scene_bumpy_sphere_points(c.t);
        ASSERT_GT(depth(c.x, c.y), EMPTY_DEPTH);
        EXPECT_EQ(cell(c.x, c.y)[0], 1.0f);
        EXPECT_EQ(cell(c.x, c.y)[1], green_at_depth(depth(c.x, c.y)));
    }
}

} // namespace
} // namespace hovetra
