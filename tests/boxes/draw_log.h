// Records every draw_triangle and draw_sphere call the scenes make, then passes it on to the renderer.
#pragma once
#include "render3d/render3d.h"

namespace hovetra::test {

struct DrawCall {
    bool sphere;   // draw_sphere rather than draw_triangle
    Triangle tri;  // the work slot as the scene wrote it, before the renderer nudges it
    Sphere ball;   // the sphere record as the scene wrote it
    float r, g, b; // colour passed
};

constexpr int DRAW_LOG_CAPACITY = 8000;
extern DrawCall DrawLog[DRAW_LOG_CAPACITY];
extern int DrawCount;     // calls recorded (those past the capacity are counted, not stored)
extern int TriangleDraws; // draw_triangle calls
extern int SphereDraws;   // draw_sphere calls
extern bool ForwardDraws; // false: record only, the renderer is not called

void reset_draw_log();

// Shown cells to black and empty depth, as the conversion leaves them; shared settings to start-up values.
void reset_frame_state();

// FrameBuffer colour and DepthBuffer value of shown cell (x, y).
struct Cell {
    float r, g, b, depth;
};
Cell cell_at(int x, int y);

// Inverse of a rotation (its transpose), to take drawn points back to a scene's local frame.
Matrix3 transpose(const Matrix3 &m);

// Axis-aligned bounds of the vertices of DrawLog[first .. first + count - 1], after applying m.
struct Bounds {
    Vector3 lo, hi;
};
Bounds logged_bounds(int first, int count, const Matrix3 &m);

} // namespace hovetra::test
