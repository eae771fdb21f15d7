// Claw arm scene: the pose at u = 0, bin 5 as a time shift, a green arm over the rings.
#include <gtest/gtest.h>

#include "draw_log.h"
#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class ClawArm : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

TEST_F(ClawArm, PoseAtTimeZeroIsTheArmScaledByOneTwentieth) {
    scene_claw_arm(0.0f);
    ASSERT_EQ(test::TriangleDraws, 120);
    EXPECT_EQ(FocalLength, 35.0f);
    EXPECT_EQ(LightPosition[0], 1000.0f);
    EXPECT_EQ(LightPosition[1], 1000.0f);
    EXPECT_EQ(LightPosition[2], 1000.0f);

    // u = 0: shoulder 0.5 + pi/2, elbow 1.6, wrist 1, spin 0, knuckle -pi/4 - 1, tip pi/4 + 1; G the
    // identity.
    const Matrix3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    append_claw_arm(0.5f + PI * 0.5f, 1.6f, 1.0f, 0.0f, PI * -0.25f - 1.0f, 1.0f + PI * 0.25f, identity, 13);
    for (int i = 0; i < 120; ++i) {
        const test::DrawCall &call = test::DrawLog[i];
        ASSERT_EQ(call.r, 0.0f);
        ASSERT_EQ(call.g, 1.0f);
        ASSERT_EQ(call.b, 0.0f);
        for (int k = 0; k < 3; ++k) {
            const Vector3 &arm = TriangleList[13 + i].v[k];
            ASSERT_NEAR(call.tri.v[k].x, 0.05f * arm.x, 1e-5f) << i;
            ASSERT_NEAR(call.tri.v[k].y, 0.05f * arm.y, 1e-5f) << i;
            ASSERT_NEAR(call.tri.v[k].z, 0.05f * arm.z, 1e-5f) << i;
        }
    }
    // The shoulder joint (0, -460, 0) of the arm lands 23 cells below the centre.
    EXPECT_NEAR(test::DrawLog[9].tri.v[0].y, 0.05f * TriangleList[22].v[0].y, 1e-5f);
}

TEST_F(ClawArm, BinFiveShiftsTheMotionInTime) {
    float bins[6] = {0, 0, 0, 0, 0, 1.0f};
    platform::offline::set_spectrum(bins, 6);
    scene_claw_arm(40.0f);
    static test::DrawCall loud[120];
    for (int i = 0; i < 120; ++i) loud[i] = test::DrawLog[i];

    test::reset_frame_state(); // silence again
    scene_claw_arm(41.0f);
    for (int i = 0; i < 120; ++i)
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(loud[i].tri.v[k].x, test::DrawLog[i].tri.v[k].x) << i;
            ASSERT_EQ(loud[i].tri.v[k].y, test::DrawLog[i].tri.v[k].y) << i;
            ASSERT_EQ(loud[i].tri.v[k].z, test::DrawLog[i].tri.v[k].z) << i;
        }
}

// Over the rings (here a flat test colour at empty depth) the arm paints green and leaves every other cell.
TEST_F(ClawArm, FrameShowsAGreenArmOverTheRings) {
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            float *c = FrameBuffer + frame_index(x, y);
            c[0] = 0.2f, c[1] = 0.4f, c[2] = 0.6f;
        }
    platform::offline::set_spectrum_all(0.0f);
    scene_claw_arm(0.0f);
    int covered = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == EMPTY_DEPTH) {
                ASSERT_EQ(c.r, 0.2f);
                ASSERT_EQ(c.g, 0.4f);
                ASSERT_EQ(c.b, 0.6f);
            } else {
                ++covered;
                ASSERT_EQ(c.r, 0.0f);
                ASSERT_EQ(c.b, 0.0f);
            }
        }
    EXPECT_GT(covered, 100);
    // Three cells above the shoulder the upper arm (9 cells thick, leaning right) covers the middle column.
    test::Cell arm = test::cell_at(40, 45);
    EXPECT_GE(arm.depth, -4.5f);
    EXPECT_LE(arm.depth, 4.5f);
    EXPECT_GT(arm.g, 0.0f);
    EXPECT_EQ(test::cell_at(0, 0).depth, EMPTY_DEPTH);
}

} // namespace
} // namespace hovetra
