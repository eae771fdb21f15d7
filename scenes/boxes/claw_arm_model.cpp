// The claw arm: upper arm, forearm and a spinning hand of four two-segment fingers, ten boxes on a joint
// chain.
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"

namespace hovetra {

namespace {

struct ArmBox {
    float sx, sy, sz; // half-sizes; the box runs from x = -(2 sx + 1) to -1 in its frame
};

// In the order the boxes are written: fingers 0..3 (outer segment, then inner), forearm, upper arm.
constexpr ArmBox FINGER_OUTER = {60.0f, 27.0f, 27.0f};
constexpr ArmBox FINGER_INNER = {70.0f, 30.0f, 30.0f};
constexpr ArmBox FOREARM = {150.0f, 70.0f, 70.0f};
constexpr ArmBox UPPER_ARM = {200.0f, 90.0f, 90.0f};
constexpr int FOREARM_BOX = 8, UPPER_ARM_BOX = 9;

const ArmBox &arm_box(int box) {
    if (box == FOREARM_BOX) return FOREARM;
    if (box == UPPER_ARM_BOX) return UPPER_ARM;
    return box % 2 == 0 ? FINGER_OUTER : FINGER_INNER;
}

// The joint turns of one arm.
struct ArmTurns {
    Matrix3 shoulder, elbow, wrist, spin, quarter, knuckle, tip;
};

// The cube corner v of box `box` as a point of the box's frame (one unit short of the joint, along -x),
// carried down the joint chain and placed.
Vector3 arm_point(Vector3 v, int box, const ArmTurns &turns, const Matrix3 &placement) {
    const ArmBox &size = arm_box(box);
    Vector3 p = {size.sx * v.x - (size.sx + 1.0f), size.sy * v.y, size.sz * v.z};
    if (box < FOREARM_BOX) { // a finger segment, up to the hand frame
        int finger = box / 2;
        if (box % 2 == 0) { // outer segment hangs off the tip joint
            p = transform_point(turns.tip, p);
            p = add3(p, {-140.0f, 0.0f, 0.0f});
        }
        p = transform_point(turns.knuckle, p);
        for (int q = 0; q < finger; ++q) p = transform_point(turns.quarter, p);
        p = transform_point(turns.spin, p);
        p = transform_point(turns.wrist, p); // hand into forearm
        p = add3(p, {-300.0f, 0.0f, 0.0f});
    }
    if (box != UPPER_ARM_BOX) { // forearm into upper arm
        p = transform_point(turns.elbow, p);
        p = add3(p, {-400.0f, 0.0f, 0.0f});
    }
    p = transform_point(turns.shoulder, p); // upper arm into the arm
    p = add3(p, {0.0f, -460.0f, 0.0f});
    return transform_point(placement, p);
}

} // namespace

int32_t append_claw_arm(float shoulder, float elbow, float wrist, float spin, float knuckle, float tip,
                        const Matrix3 &placement, int32_t first) {
    if (first < 0 || first > TRIANGLE_CAPACITY - 120) return first; // the run would leave the list

    const ArmTurns turns = {
        rotation_matrix(0.0f, 0.0f, shoulder),  rotation_matrix(0.0f, 0.0f, elbow),
        rotation_matrix(0.0f, 0.0f, wrist),     rotation_matrix(spin, 0.0f, 0.0f),
        rotation_matrix(PI * 0.5f, 0.0f, 0.0f), // between neighbouring fingers
        rotation_matrix(0.0f, 0.0f, knuckle),   rotation_matrix(0.0f, 0.0f, tip),
    };

    // Each box's eight corners carried down the chain once, shared by its twelve triangles.
    const CubeCornerNumbers numbers = number_cube_corners();
    Vector3 corners[10][8];
    for (int box = 0; box < 10; ++box)
        place_cube_corners([&](Vector3 v) { return arm_point(v, box, turns, placement); }, corners[box]);

    int32_t slot = first;
    for (int j = 1; j <= 12; ++j)
        for (int box = 0; box < 10; ++box) {
            Triangle &tri = TriangleList[slot++];
            for (int k = 0; k < 3; ++k) tri.v[k] = corners[box][numbers.of[j][k]];
        }
    return slot;
}

} // namespace hovetra
