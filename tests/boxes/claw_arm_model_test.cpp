// The claw arm figure: box spans with all joints at rest, the slot order, and the tip joint undoing the
// knuckle.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_log.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"

namespace hovetra {
namespace {

const Matrix3 IDENTITY = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
constexpr int FIRST = 13;

// Bounds of one box (0 = finger 0 outer segment ... 9 = upper arm) over its twelve triangles.
test::Bounds box_bounds(int first, int box) {
    test::Bounds b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int j = 0; j < 12; ++j)
        for (const Vector3 &v : TriangleList[first + 10 * j + box].v) {
            b.lo = {std::fmin(b.lo.x, v.x), std::fmin(b.lo.y, v.y), std::fmin(b.lo.z, v.z)};
            b.hi = {std::fmax(b.hi.x, v.x), std::fmax(b.hi.y, v.y), std::fmax(b.hi.z, v.z)};
        }
    return b;
}

void expect_bounds(const test::Bounds &b, Vector3 lo, Vector3 hi) {
    EXPECT_FLOAT_EQ(b.lo.x, lo.x);
    EXPECT_FLOAT_EQ(b.lo.y, lo.y);
    EXPECT_FLOAT_EQ(b.lo.z, lo.z);
    EXPECT_FLOAT_EQ(b.hi.x, hi.x);
    EXPECT_FLOAT_EQ(b.hi.y, hi.y);
    EXPECT_FLOAT_EQ(b.hi.z, hi.z);
}

TEST(ClawArmModel, SpansWithAllJointsAtRest) {
    load_unit_cube();
    EXPECT_EQ(append_claw_arm(0, 0, 0, 0, 0, 0, IDENTITY, FIRST), FIRST + 120);
    SCOPED_TRACE("upper arm");
    expect_bounds(box_bounds(FIRST, 9), {-401, -550, -90}, {-1, -370, 90});
    SCOPED_TRACE("forearm");
    expect_bounds(box_bounds(FIRST, 8), {-701, -530, -70}, {-401, -390, 70});
    SCOPED_TRACE("finger 0: inner segment from the knuckle at the hand's origin (-700, -460, 0)");
    expect_bounds(box_bounds(FIRST, 1), {-841, -490, -30}, {-701, -430, 30});
    SCOPED_TRACE("finger 0: outer segment from the tip joint 140 further on");
    expect_bounds(box_bounds(FIRST, 0), {-961, -487, -27}, {-841, -433, 27});
}

TEST(ClawArmModel, WritesBoxesInnerLoopCubeTrianglesOuterIntoItsOwnRun) {
    load_unit_cube();
    const Triangle sentinel = {{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
    TriangleList[FIRST - 1] = sentinel;
    TriangleList[FIRST + 120] = sentinel;
    TriangleCount = 5;
    append_claw_arm(0, 0, 0, 0, 0, 0, IDENTITY, FIRST);

    // Upper arm of cube triangle 1 at first + 9: its vertex (1, 1, 1) is the arm's corner (-1, -370, 90).
    const Vector3 upper = TriangleList[FIRST + 9].v[0];
    EXPECT_FLOAT_EQ(upper.x, -1.0f);
    EXPECT_FLOAT_EQ(upper.y, -370.0f);
    EXPECT_FLOAT_EQ(upper.z, 90.0f);
    // Finger 0 outer segment of cube triangle 2 at first + 10: vertex (-1, -1, 1) lands at the finger's end.
    const Vector3 finger = TriangleList[FIRST + 10].v[0];
    EXPECT_FLOAT_EQ(finger.x, -961.0f);
    EXPECT_FLOAT_EQ(finger.y, -487.0f);
    EXPECT_FLOAT_EQ(finger.z, 27.0f);

    EXPECT_EQ(TriangleList[FIRST - 1].v[0].x, 7.0f); // neighbours of the run untouched
    EXPECT_EQ(TriangleList[FIRST + 120].v[2].z, 7.0f);
    EXPECT_EQ(TriangleCount, 5);
    EXPECT_EQ(TriangleList[1].v[0].x, 1.0f); // the cube stays for the next arm
}

// With tip = -knuckle each outer segment keeps the orientation it has with both at 0: only its place moves.
TEST(ClawArmModel, TipUndoesKnuckleForOuterSegments) {
    load_unit_cube();
    const float spin = 0.7f, wrist = -0.4f;
    append_claw_arm(1.9f, 0.8f, wrist, spin, 0.0f, 0.0f, IDENTITY, FIRST);
    Triangle rest[120];
    for (int i = 0; i < 120; ++i) rest[i] = TriangleList[FIRST + i];

    for (float knuckle : {-1.785f, -0.3f, 0.9f}) {
        SCOPED_TRACE(knuckle);
        append_claw_arm(1.9f, 0.8f, wrist, spin, knuckle, -knuckle, IDENTITY, FIRST);
        float inner_moved = 0.0f;
        for (int i = 0; i < 120; ++i) {
            const Triangle &now = TriangleList[FIRST + i];
            int box = i % 10;
            if (box == 1)
                inner_moved = std::fmax(
                    inner_moved, std::fabs(now.v[1].x - now.v[0].x - (rest[i].v[1].x - rest[i].v[0].x)));
            if (box > 7 || box % 2 == 1) continue;
            for (int k = 1; k < 3; ++k) { // edges of an outer segment: same direction and length
                EXPECT_NEAR(now.v[k].x - now.v[0].x, rest[i].v[k].x - rest[i].v[0].x, 1e-3f);
                EXPECT_NEAR(now.v[k].y - now.v[0].y, rest[i].v[k].y - rest[i].v[0].y, 1e-3f);
                EXPECT_NEAR(now.v[k].z - now.v[0].z, rest[i].v[k].z - rest[i].v[0].z, 1e-3f);
            }
        }
        EXPECT_GT(inner_moved, 1.0f); // the inner segments do turn with the knuckle
    }
}

// The fingers stand a quarter turn apart about the hand's axis, and the spin turns them all about it: spun
// by a quarter turn, finger k lies where finger k + 1 lay; the forearm and upper arm do not move.
TEST(ClawArmModel, SpinTurnsTheFingersIntoEachOthersPlaces) {
    load_unit_cube();
    append_claw_arm(1.8f, 0.6f, 0.4f, 0.0f, -1.0f, 1.0f, IDENTITY, FIRST);
    Triangle still[120];
    for (int i = 0; i < 120; ++i) still[i] = TriangleList[FIRST + i];
    append_claw_arm(1.8f, 0.6f, 0.4f, PI * 0.5f, -1.0f, 1.0f, IDENTITY, FIRST);
    for (int j = 0; j < 12; ++j)
        for (int box = 0; box < 10; ++box) {
            // finger 3 moves on to where finger 0 lay: four quarter turns make a whole one
            int from = box < 8 ? (box + 2) % 8 : box;
            const Triangle &now = TriangleList[FIRST + 10 * j + box], &was = still[10 * j + from];
            for (int k = 0; k < 3; ++k) {
                ASSERT_NEAR(now.v[k].x, was.v[k].x, 1e-3f) << j << " " << box;
                ASSERT_NEAR(now.v[k].y, was.v[k].y, 1e-3f) << j << " " << box;
                ASSERT_NEAR(now.v[k].z, was.v[k].z, 1e-3f) << j << " " << box;
            }
        }
}

// The placement turns the finished arm: every point is P times the unplaced point.
TEST(ClawArmModel, PlacementIsAppliedLast) {
    load_unit_cube();
    append_claw_arm(1.7f, 0.5f, 0.3f, 2.0f, -1.2f, 1.2f, IDENTITY, FIRST);
    Triangle unplaced[120];
    for (int i = 0; i < 120; ++i) unplaced[i] = TriangleList[FIRST + i];
    const Matrix3 P = rotation_matrix(0.0f, 2.5132742f, 0.0f);
    append_claw_arm(1.7f, 0.5f, 0.3f, 2.0f, -1.2f, 1.2f, P, FIRST);
    for (int i = 0; i < 120; ++i)
        for (int k = 0; k < 3; ++k) {
            Vector3 want = transform_point(P, unplaced[i].v[k]);
            Vector3 got = TriangleList[FIRST + i].v[k];
            EXPECT_NEAR(got.x, want.x, 1e-3f);
            EXPECT_NEAR(got.y, want.y, 1e-3f);
            EXPECT_NEAR(got.z, want.z, 1e-3f);
        }
}

TEST(ClawArmModel, RunThatWouldLeaveTheListWritesNothing) {
    load_unit_cube();
    TriangleList[TRIANGLE_CAPACITY - 1].v[0].x = 3.0f;
    EXPECT_EQ(append_claw_arm(0, 0, 0, 0, 0, 0, IDENTITY, TRIANGLE_CAPACITY - 119), TRIANGLE_CAPACITY - 119);
    EXPECT_EQ(TriangleList[TRIANGLE_CAPACITY - 1].v[0].x, 3.0f);
    EXPECT_EQ(append_claw_arm(0, 0, 0, 0, 0, 0, IDENTITY, TRIANGLE_CAPACITY - 120), TRIANGLE_CAPACITY);
}

} // namespace
} // namespace hovetra
