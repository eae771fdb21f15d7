// Spectrum stack scene: ten nested boxes as high as their bins, drawn as a 30 % overlay.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class SpectrumStack : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

Matrix3 untilt(float t) {
    Matrix3 M1 = rotation_matrix(0.0f, t / 10.0f, 0.0f), M2 = rotation_matrix(-0.5f, 0.0f, 0.0f);
    Matrix3 both; // M2 M1, then transposed
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            both.m[3 * i + j] =
                M2.m[3 * i] * M1.m[j] + M2.m[3 * i + 1] * M1.m[3 + j] + M2.m[3 * i + 2] * M1.m[6 + j];
    return test::transpose(both);
}

// Box k: half-width 3 k, half-height 3 (20 s[4 k] + 0.5); at silence 1.5 for all.
TEST_F(SpectrumStack, BoxHeightsFollowBinsFourToForty) {
    for (float loud : {0.0f, 1.0f}) {
        test::reset_frame_state();
        float bins[5] = {0, 0, 0, 0, loud};
        platform::offline::set_spectrum(bins, 5);
        const float t = 178.0f;
        scene_spectrum_stack(t);
        ASSERT_EQ(test::TriangleDraws, 120);
        for (int k = 1; k <= 10; ++k) {
            SCOPED_TRACE(::testing::Message() << "loud " << loud << " box " << k);
            test::Bounds b = test::logged_bounds(12 * (k - 1), 12, untilt(t));
            EXPECT_NEAR(b.hi.x, 3.0f * k, 1e-3f);
            EXPECT_NEAR(b.lo.z, -3.0f * k, 1e-3f);
            float half = (k == 1 && loud > 0.0f) ? 61.5f : 1.5f; // only bin 4 is loud
            EXPECT_NEAR(b.hi.y, half, 1e-3f);
            EXPECT_NEAR(b.lo.y, -half, 1e-3f);
        }
        for (int i = 0; i < 120; ++i) {
            ASSERT_EQ(test::DrawLog[i].r, 1.0f);
            ASSERT_EQ(test::DrawLog[i].g, 0.0f);
            ASSERT_EQ(test::DrawLog[i].b, 0.0f);
        }
        EXPECT_EQ(FocalLength, 100.0f);
        EXPECT_EQ(LightPosition[0], 0.0f);
        EXPECT_NEAR(LightPosition[1], 200.0 * std::cos(t), 1e-3);
        EXPECT_NEAR(LightPosition[2], 200.0 * std::sin(t), 1e-3);
    }
}

// With the overlay flag of its window: over black the slab is full red times the shade, over the grey
// left half it tints the grey (green and blue stay equal, red above them).
TEST_F(SpectrumStack, FrameLaysTheSlabOverThePicture) {
    OverlayFlag = 1;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) fill_background_cell(x, y, 0.5f, 0.5f, 0.5f);
    scene_spectrum_stack(180.0f);
    int over_black = 0, over_grey = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth <= BACKGROUND_DEPTH) continue;
            if (x >= 40) {
                ++over_black;
                ASSERT_GT(c.r, 0.0f) << x << "," << y;
                ASSERT_EQ(c.g, 0.0f);
                ASSERT_EQ(c.b, 0.0f);
            } else {
                ++over_grey;
                ASSERT_EQ(c.g, c.b);
                ASSERT_LT(c.g, 0.5f);
                ASSERT_GT(c.r, c.g);
            }
        }
    EXPECT_GT(over_black, 100);
    EXPECT_GT(over_grey, 100);
    EXPECT_GT(test::cell_at(40, 25).depth, BACKGROUND_DEPTH); // the slab crosses the middle
    EXPECT_EQ(test::cell_at(79, 0).depth, EMPTY_DEPTH);       // and leaves the corners
    EXPECT_EQ(test::cell_at(0, 0).r, 0.5f);
}

} // namespace
} // namespace hovetra
