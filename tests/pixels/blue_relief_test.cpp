// Blue relief: the centre's upright normal, blue-only writes, and the shade range.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

#include <cmath>
#include <limits>

namespace hovetra {
namespace {

class BlueRelief : public PixelScene {};

TEST_F(BlueRelief, CentreNormalPointsStraightUp) {
    scene_blue_relief(0.0f); // silent: light at (0, 30) from the centre, height 5; the crest h = 1 there
    double lx = -0.0001, ly = 30.0 - 0.0001, lz = 5.0 - 1.0;
    double d = lz / std::sqrt(lx * lx + ly * ly + lz * lz); // normal (0, 0, sqrt 2) normalised to (0, 0, 1)
    EXPECT_NEAR(cell(40, 25)[2], (20.0 * d * d + 1.0) / 21.0, 1e-6);
}

TEST_F(BlueRelief, WritesOnlyBlueAndNoDepth) {
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y) {
            set_cell(x, y, 0.25f, 0.5f, 0.75f);
            depth(x, y) = -5.0f;
        }
    platform::offline::set_spectrum_all(0.4f);
    scene_blue_relief(120.0f);
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y) {
            ASSERT_EQ(cell(x, y)[0], 0.25f);
            ASSERT_EQ(cell(x, y)[1], 0.5f);
            ASSERT_EQ(depth(x, y), -5.0f);
            float blue = cell(x, y)[2];
            if (x == SCREEN_COLUMNS || y == SCREEN_ROWS) {
                ASSERT_EQ(blue, 0.75f); // margin untouched
                continue;
            }
            ASSERT_GE(blue, 1.0f / 21.0f);
            ASSERT_LE(blue, 1.0f);
        }
}

TEST_F(BlueRelief, NanSpectrumGivesTheDarkestBlue) {
    platform::offline::set_spectrum_all(std::numeric_limits<float>::quiet_NaN());
    scene_blue_relief(120.0f);
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) ASSERT_EQ(cell(x, y)[2], 1.0f / 21.0f);
}

} // namespace
} // namespace hovetra
