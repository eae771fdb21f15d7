// Banner drum scene: the scroll count and its restart, the flat banner's row mapping, the drum's columns.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class BannerDrum : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

float bitmap(int r, int k) {
    return (k < 0 || k > 127) ? 1.0f : BannerBitmap[128 * r + k];
}

// Banner row shown on screen row y, or -1 for the paper above and below the banner.
int banner_row_of_screen_row(int y) {
    if (y >= 6 && y <= 12) return 0; // row 0 gets seven screen rows
    for (int r = 1; r <= 7; ++r)
        if (y >= 9 + 4 * r && y <= 12 + 4 * r) return r;
    return -1;
}

// Colour of drum box (F, Q), from the log: F outer, Q inner, twelve triangles each.
const test::DrawCall &drum_box(int F, int Q) {
    return test::DrawLog[((F - 1) * 8 + (Q - 1)) * 12];
}

TEST(BannerBitmapData, IsLetteringOfInkOnPaperUsingAllEightRows) {
    int ink = 0;
    bool row_has_ink[8] = {};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 128; ++k) {
            float e = BannerBitmap[128 * r + k];
            ASSERT_TRUE(e == 0.0f || e == 1.0f);
            if (e == 0.0f) ++ink, row_has_ink[r] = true;
        }
    for (bool has : row_has_ink) EXPECT_TRUE(has);
    EXPECT_GT(ink, 128);
    EXPECT_LT(ink, 8 * 128 / 2);
}

struct ScrollCase {
    int32_t base_before;
    float t;
    int32_t base_after;
    int s;
};

TEST_F(BannerDrum, ScrollCountRestartsWhenAPassReaches160) {
    const ScrollCase cases[] = {
        {0, 18.6f, 186, 0},      // first call: the pass starts at once
        {100, 20.0f, 100, 100},  // mid-pass
        {100, 25.95f, 100, 159}, // n - base = 159 keeps the base
        {100, 26.0f, 260, 0},    // 160 restarts
    };
    for (const ScrollCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "base " << c.base_before << " t " << c.t);
        test::reset_frame_state();
        BannerScrollBase = c.base_before;
        scene_banner_drum(c.t);
        EXPECT_EQ(BannerScrollBase, c.base_after);
        // Screen columns 0..3 show banner column s - 20; drum column 40 shows banner column s - 1.
        for (int y = 0; y < 50; ++y) {
            int r = banner_row_of_screen_row(y);
            float level = (r < 0 ? 1.0f : bitmap(r, c.s - 20)) * 0.5f + 0.5f;
            for (int x = 0; x < 4; ++x) {
                test::Cell cell = test::cell_at(x, y);
                if (cell.depth == BACKGROUND_DEPTH) {
                    ASSERT_EQ(cell.r, level) << x << "," << y;
                }
            }
        }
        for (int Q = 1; Q <= 8; ++Q) EXPECT_EQ(drum_box(40, Q).g, bitmap(8 - Q, c.s - 1)) << Q;
    }
}

// Screen row 6 shows banner row 0, row 5 is paper, row 40 shows banner row 7, row 41 is paper: checked on the
// whole wall against a banner column that is ink in every row.
TEST_F(BannerDrum, FlatBannerRowsAndColumnsMapAsFourByFourBlocks) {
    int k = -1;
    for (int c = 0; c < 128 && k < 0; ++c) {
        bool solid = true;
        for (int r = 0; r < 8; ++r) solid = solid && BannerBitmap[128 * r + c] == 0.0f;
        if (solid) k = c;
    }
    ASSERT_GE(k, 0) << "the lettering has a column of ink through all rows (a stem)";
    const int s = k + 20; // screen columns 0..3 show banner column k
    BannerScrollBase = 273 - s;
    scene_banner_drum(27.35f); // n = 273; the drum then leaves the left edge of the screen free
    ASSERT_EQ(BannerScrollBase, 273 - s);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            test::Cell cell = test::cell_at(x, y);
            if (cell.depth != BACKGROUND_DEPTH) continue; // the drum covers it
            int r = banner_row_of_screen_row(y);
            float level = (r < 0 ? 1.0f : bitmap(r, s + x / 4 - 20)) * 0.5f + 0.5f;
            ASSERT_EQ(cell.r, level) << x << "," << y;
            ASSERT_EQ(cell.g, level);
            ASSERT_EQ(cell.b, level);
        }
    // The wall's left edge is far enough out that the drum leaves it visible in every row.
    for (int y : {5, 6, 12, 13, 40, 41}) EXPECT_EQ(test::cell_at(0, y).depth, BACKGROUND_DEPTH) << y;
    EXPECT_EQ(test::cell_at(0, 5).r, 1.0f);
    EXPECT_EQ(test::cell_at(0, 6).r, 0.5f);
    EXPECT_EQ(test::cell_at(0, 40).r, 0.5f);
    EXPECT_EQ(test::cell_at(0, 41).r, 1.0f);
}

// With the base at 100 and t = 20, drum column F shows banner column F + 59, red for ink and cyan for paper,
// the highest box (Q = 8) showing row 0; columns outside the picture are cyan.
TEST_F(BannerDrum, DrumColumnsShowTheBannerColumnsScrolledIn) {
    BannerScrollBase = 100;
    scene_banner_drum(20.0f);
    ASSERT_EQ(test::TriangleDraws, 3840);
    for (int F = 1; F <= 40; ++F)
        for (int Q = 1; Q <= 8; ++Q) {
            float e = bitmap(8 - Q, F + 59);
            for (int j = 0; j < 12; ++j) {
                const test::DrawCall &call = test::DrawLog[((F - 1) * 8 + (Q - 1)) * 12 + j];
                ASSERT_EQ(call.r, 1.0f - e) << F << "," << Q;
                ASSERT_EQ(call.g, e);
                ASSERT_EQ(call.b, e);
            }
        }
    test::reset_frame_state();
    BannerScrollBase = 0;
    scene_banner_drum(18.6f); // s = 0: every drum column is left of the picture
    for (int i = 0; i < 3840; ++i) ASSERT_EQ(test::DrawLog[i].r, 0.0f);
}

// Box (F, Q): spans 4 across and up, 4 d along the radius, centre 2 z0 from the axis at height 5 (Q - 4.5).
TEST_F(BannerDrum, BoxesPulseAroundTheDrumAxis) {
    const float t = 21.3f;
    BannerScrollBase = 200;
    scene_banner_drum(t);
    const float sway = std::cos(t / 5.0f);
    const Matrix3 back = test::transpose(rotation_matrix(sway, t * -0.5f, sway));
    for (int F : {1, 13, 40})
        for (int Q : {1, 8}) {
            SCOPED_TRACE(::testing::Message() << F << "," << Q);
            double theta = 2.0 * M_PI * F / 40.0;
            double d = std::cos(t * 5.0 + theta * 5.0) + 1.5, z0 = std::cos(theta * 5.0 - t * 5.0) + 15.0;
            // Back in the drum's frame, turned back by theta about the vertical axis.
            const Matrix3 column = test::transpose(rotation_matrix(0.0f, static_cast<float>(theta), 0.0f));
            test::Bounds b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
            int first = ((F - 1) * 8 + (Q - 1)) * 12;
            for (int i = first; i < first + 12; ++i)
                for (const Vector3 &v : test::DrawLog[i].tri.v) {
                    Vector3 p = transform_point(column, transform_point(back, v));
                    b.lo = {std::fmin(b.lo.x, p.x), std::fmin(b.lo.y, p.y), std::fmin(b.lo.z, p.z)};
                    b.hi = {std::fmax(b.hi.x, p.x), std::fmax(b.hi.y, p.y), std::fmax(b.hi.z, p.z)};
                }
            EXPECT_NEAR(b.hi.x - b.lo.x, 4.0, 1e-3);
            EXPECT_NEAR((b.lo.y + b.hi.y) * 0.5, 5.0 * (Q - 4.5), 1e-3);
            EXPECT_NEAR(b.hi.y - b.lo.y, 4.0, 1e-3);
            EXPECT_NEAR(b.hi.z - b.lo.z, 4.0 * d, 1e-3);
            EXPECT_NEAR((b.lo.z + b.hi.z) * 0.5, 2.0 * z0, 1e-3);
        }
}

TEST_F(BannerDrum, LightRunsUpAndDownTheVerticalAxis) {
    for (float t : {18.6f, 22.0f, 29.5f}) {
        scene_banner_drum(t);
        EXPECT_EQ(LightPosition[0], 0.0f);
        EXPECT_NEAR(LightPosition[1], 20.0 * std::cos(t), 1e-5);
        EXPECT_EQ(LightPosition[2], 0.0f);
        EXPECT_EQ(FocalLength, 45.0f);
    }
}

// First frame of a pass: the wall is all paper and every drum box cyan.
TEST_F(BannerDrum, FirstFrameShowsWhitePaperAndCyanBoxes) {
    scene_banner_drum(18.6f);
    int covered = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == BACKGROUND_DEPTH) {
                ASSERT_EQ(c.r, 1.0f);
                ASSERT_EQ(c.g, 1.0f);
                ASSERT_EQ(c.b, 1.0f);
            } else {
                ++covered;
                ASSERT_EQ(c.r, 0.0f) << x << "," << y;
                ASSERT_EQ(c.g, c.b);
            }
        }
    EXPECT_GT(covered, 500);
}

// Clock values whose tenth-second count leaves the int range pin the count at its ends (NaN counts as 0);
// the wall then shows paper and the frame is drawn without undefined behaviour.
TEST_F(BannerDrum, TimesOutsideTheIntegerRangeStayDefined) {
    const ScrollCase cases[] = {
        {0, 3e9f, INT32_MAX, 0},
        {0, INFINITY, INT32_MAX, 0},
        {INT32_MAX, -3e9f, INT32_MAX, -200}, // a clock running backwards: the pass is kept
        {INT32_MAX, NAN, INT32_MAX, -200},
        {INT32_MIN, 1.0f, 10, 0}, // the count difference itself would overflow an int
    };
    for (const ScrollCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "base " << c.base_before << " t " << c.t);
        test::reset_frame_state();
        BannerScrollBase = c.base_before;
        scene_banner_drum(c.t);
        EXPECT_EQ(BannerScrollBase, c.base_after);
        EXPECT_EQ(test::TriangleDraws, 3840);
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 50; ++y)
                if (test::cell_at(x, y).depth == BACKGROUND_DEPTH) {
                    ASSERT_EQ(test::cell_at(x, y).r, 1.0f);
                }
    }
}

} // namespace
} // namespace hovetra
