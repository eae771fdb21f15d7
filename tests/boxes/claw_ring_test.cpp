// Claw ring scene: ten arms a second apart, leaning out 36 degrees apart, elbows bending one way, one colour.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class ClawRing : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

// Slot of box b (0 = finger 0 outer ... 8 = forearm, 9 = upper arm) of cube triangle j in arm i.
int arm_slot(int i, int j, int box) {
    return 13 + 120 * (i - 1) + 10 * (j - 1) + box;
}

// Outward axis of a box: from its face at the joint (cube x = +1, triangle 5) to its far face (x = -1, 7).
Vector3 box_axis(int i, int box) {
    Vector3 near = TriangleList[arm_slot(i, 5, box)].v[0], far = TriangleList[arm_slot(i, 7, box)].v[0];
    Vector3 d = {far.x - near.x, far.y - near.y, far.z - near.z};
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / len, d.y / len, d.z / len};
}

Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEST_F(ClawRing, ColourComesFromBinsThreeFortyAndFive) {
    struct Case {
        float bin3, bin40, bin5;
        float r, g, b;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, // silence: green
        {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // black arms over the rings
        {0.25f, 0.5f, 0.75f, 0.25f, 0.5f, 0.75f},
    };
    for (const Case &c : cases) {
        test::reset_frame_state();
        float bins[41] = {};
        bins[3] = c.bin3, bins[40] = c.bin40, bins[5] = c.bin5;
        platform::offline::set_spectrum(bins, 41);
        scene_claw_ring(52.0f);
        ASSERT_EQ(test::TriangleDraws, 1200);
        for (int i = 0; i < 1200; ++i) {
            ASSERT_EQ(test::DrawLog[i].r, c.r);
            ASSERT_EQ(test::DrawLog[i].g, c.g);
            ASSERT_EQ(test::DrawLog[i].b, c.b);
        }
        EXPECT_EQ(FocalLength, 35.0f);
        EXPECT_EQ(LightPosition[1], 1000.0f);
    }
}

// Arm i at t moves as arm 1 does at t + i - 1. The placements and the group turn are all about the vertical
// axis, so each vertex keeps its height and its distance from that axis.
TEST_F(ClawRing, EachArmIsOneSecondAheadOfThePrevious) {
    scene_claw_ring(2.0f);
    static test::DrawCall ring[1200];
    for (int i = 0; i < 1200; ++i) ring[i] = test::DrawLog[i];
    for (int i = 2; i <= 10; ++i) {
        test::reset_frame_state();
        scene_claw_ring(2.0f + (i - 1));
        for (int m = 0; m < 120; ++m)
            for (int k = 0; k < 3; ++k) {
                const Vector3 &a = ring[120 * (i - 1) + m].tri.v[k], &b = test::DrawLog[m].tri.v[k];
                ASSERT_NEAR(a.y, b.y, 1e-3f) << "arm " << i << " triangle " << m;
                ASSERT_NEAR(std::hypot(a.x, a.z), std::hypot(b.x, b.z), 1e-3f) << "arm " << i;
            }
    }
}

// Arm i leans out towards rotation_matrix(0, 36 degrees * i, 0) applied to +x; shoulders never go below pi/2
// and elbows bend one way only, whatever the sign of cos u.
TEST_F(ClawRing, ArmsLeanOutwardsAndElbowsBendOneWay) {
    for (float t : {49.7f, 50.5f, 51.3f, 52.9f, 55.0f}) {
        test::reset_frame_state();
        scene_claw_ring(t);
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(::testing::Message() << "t " << t << " arm " << i);
            double phi = 2.0 * M_PI / 10.0 * i;
            Vector3 upper = box_axis(i, 9), fore = box_axis(i, 8);
            double horizontal = std::hypot(upper.x, upper.z);
            ASSERT_GT(horizontal, 1e-3);
            EXPECT_NEAR(upper.x / horizontal, std::cos(phi), 1e-3);
            EXPECT_NEAR(upper.z / horizontal, -std::sin(phi), 1e-3);
            EXPECT_GT(upper.y, 0.0f); // the shoulder angle stays within pi/2 .. pi/2 + 0.8: upwards
            Vector3 bend = cross(upper, fore);
            float towards = bend.x * std::sin(phi) + bend.z * std::cos(phi); // along the arm frame's z
            EXPECT_LE(towards, 1e-4f);
        }
    }
}

TEST_F(ClawRing, BinFivePointSixStraightensEveryElbow) {
    float bins[6] = {0, 0, 0, 0, 0, 1.6f};
    platform::offline::set_spectrum(bins, 6);
    scene_claw_ring(53.0f);
    for (int i = 1; i <= 10; ++i) {
        Vector3 upper = box_axis(i, 9), fore = box_axis(i, 8);
        EXPECT_NEAR(upper.x * fore.x + upper.y * fore.y + upper.z * fore.z, 1.0f, 1e-5f) << i;
    }
}

// Arm 3 with a loud spectrum: u = (t + 3) + bin 20, spin (2 + bin 7) u, elbow |cos u (1.6 - bin 5)|.
TEST_F(ClawRing, ArmJointsFollowTheirBins) {
    float bins[21] = {};
    bins[5] = 0.3f, bins[7] = 0.6f, bins[20] = 0.45f;
    platform::offline::set_spectrum(bins, 21);
    const float t = 50.25f;
    scene_claw_ring(t);
    Triangle arm3[120];
    for (int m = 0; m < 120; ++m) arm3[m] = TriangleList[13 + 240 + m];

    float u = (t + 3.0f) + 0.45f;
    float c = fcos(u);
    append_claw_arm(std::fabs(c * 0.8f) + PI * 0.5f, std::fabs(c * (1.6f - 0.3f)), c, (2.0f + 0.6f) * u,
                    PI * -0.25f - fcos(u * 5.0f), fcos(u * 5.0f) + PI * 0.25f,
                    rotation_matrix(0.0f, (PI + PI) / 10.0f * 3.0f, 0.0f), 13);
    for (int m = 0; m < 120; ++m)
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(arm3[m].v[k].x, TriangleList[13 + m].v[k].x, 1e-3f) << m;
            ASSERT_NEAR(arm3[m].v[k].y, TriangleList[13 + m].v[k].y, 1e-3f) << m;
            ASSERT_NEAR(arm3[m].v[k].z, TriangleList[13 + m].v[k].z, 1e-3f) << m;
        }
}

// Bin 40 full and bins 3 and 5 silent: the arms show as black shapes; the rings stay elsewhere.
TEST_F(ClawRing, FrameShowsBlackArmsOverTheRings) {
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            float *c = FrameBuffer + frame_index(x, y);
            c[0] = 0.2f, c[1] = 0.4f, c[2] = 0.6f;
        }
    float bins[41] = {};
    bins[40] = 1.0f;
    platform::offline::set_spectrum(bins, 41);
    scene_claw_ring(50.0f);
    int covered = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == EMPTY_DEPTH) {
                ASSERT_EQ(c.g, 0.4f);
            } else {
                ++covered;
                ASSERT_EQ(c.r, 0.0f);
                ASSERT_EQ(c.g, 0.0f);
                ASSERT_EQ(c.b, 0.0f);
            }
        }
    EXPECT_GT(covered, 200);
    EXPECT_EQ(test::cell_at(0, 0).depth, EMPTY_DEPTH);
}

} // namespace
} // namespace hovetra
