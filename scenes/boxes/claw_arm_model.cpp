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

// The cube corner (x, y, z) as a point of the box's frame: one unit short of the joint, along -x.
Triangle box_triangle(const Triangle &cube, const ArmBox &box) {
    Triangle out;
    for (int k = 0; k < 3; ++k) {
        Vector3 v = cube.v[k];
        out.v[k] = {box.sx * v.x - (box.sx + 1.0f), box.sy * v.y, box.sz * v.z};
    }
    return out;
}

void shift(Triangle &tri, Vector3 offset) {
    for (Vector3 &v : tri.v) v = add3(v, offset);
}

} // namespace

int32_t append_claw_arm(float shoulder, float elbow, float wrist, float spin, float knuckle, float tip,
                        const Matrix3 &placement, int32_t first) {
    if (first < 0 || first > TRIANGLE_CAPACITY - 120) return first; // the run would leave the list

    Matrix3 shoulder_turn = rotation_matrix(0.0f, 0.0f, shoulder);
    Matrix3 elbow_turn = rotation_matrix(0.0f, 0.0f, elbow);
    Matrix3 wrist_turn = rotation_matrix(0.0f, 0.0f, wrist);
    Matrix3 spin_turn = rotation_matrix(spin, 0.0f, 0.0f);
    Matrix3 quarter_turn = rotation_matrix(PI * 0.5f, 0.0f, 0.0f); // between neighbouring fingers
    Matrix3 knuckle_turn = rotation_matrix(0.0f, 0.0f, knuckle);
    Matrix3 tip_turn = rotation_matrix(0.0f, 0.0f, tip);

    int32_t slot = first;
    for (int j = 1; j <= 12; ++j)
        for (int box = 0; box < 10; ++box) {
            Triangle tri = box_triangle(TriangleList[j], arm_box(box));
            if (box < FOREARM_BOX) { // a finger segment, up to the hand frame
                int finger = box / 2;
                if (box % 2 == 0) { // outer segment hangs off the tip joint
                    tri = transform_triangle(tri, tip_turn);
                    shift(tri, {-140.0f, 0.0f, 0.0f});
                }
                tri = transform_triangle(tri, knuckle_turn);
                for (int q = 0; q < finger; ++q) tri = transform_triangle(tri, quarter_turn);
                tri = transform_triangle(tri, spin_turn);
                tri = transform_triangle(tri, wrist_turn); // hand into forearm
                shift(tri, {-300.0f, 0.0f, 0.0f});
            }
            if (box != UPPER_ARM_BOX) { // forearm into upper arm
                tri = transform_triangle(tri, elbow_turn);
                shift(tri, {-400.0f, 0.0f, 0.0f});
            }
            tri = transform_triangle(tri, shoulder_turn); // upper arm into the arm
            shift(tri, {0.0f, -460.0f, 0.0f});
            TriangleList[slot++] = transform_triangle(tri, placement);
        }
    return slot;
}

} // namespace hovetra
